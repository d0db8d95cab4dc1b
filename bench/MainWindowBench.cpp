#include "BenchTables.h"

#include "app/mainwindow/CrMain.h"
#include "platform/shell/ProgramDir.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Creating, showing and painting the main window on a table of 100,000 rows by 10 fields.
void BM_OpenMainWindow(benchmark::State &state)
{
    QTemporaryDir dir;
    ProgramDir::setOverride(dir.path());
    writeBenchFile(dir.filePath(QStringLiteral("db.cnn")), 100000, 10);
    for (auto _ : state) {
        auto *window = new TCrMain_;
        window->show();
        window->grab();
        QApplication::processEvents();
        state.PauseTiming();
        window->hide();
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMainWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
