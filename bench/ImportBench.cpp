#include "app/imports/ImportLibrary.h"
#include "app/imports/ImportRunner.h"
#include "app/mainwindow/CrMain.h"
#include "app/tablecommands/Snapshots.h"
#include "platform/shell/ProgramDir.h"
#include "shared/TableCallbacks.h"
#include "platform/codepage/CodePage.h"
#include "shared/importsettings/ImportSettingsKeys.h"
#include "shared/importwindow/ImportOptions.h"
#include "shared/prompts/Prompts.h"
#include "tagtools/textimport/TextPreview.h"

#include "BenchTables.h"
#include "bench/QtBenchMain.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Lines = 100000;
constexpr int Fields = 10;

QByteArray textFile()
{
    QString text;
    for (int r = 0; r < Lines; ++r) {
        for (int f = 1; f <= Fields; ++f) {
            if (f > 1)
                text += QLatin1Char(';');
            switch (f % 4) {
            case 1: text += QStringLiteral("\"Товар номер %1; «Пример»\"").arg(r); break;
            case 2: text += QStringLiteral("%1,%2").arg(r % 5000).arg(r % 100); break;
            case 3: text += QStringLiteral("шт."); break;
            default: text += QString::number(4600000000LL + r); break;
            }
        }
        text += QStringLiteral("\r\n");
    }
    return CodePage::toWindows1251(text);
}

// The whole refresh as the source list runs it: TagTools is bound by its path, its window reads
// the preview (100,000 lines of 10 fields, quoted names) and loads it with the saved settings into
// the goods table of a shown main window, with the undo pair around it.
void BM_TextImportRefreshShown(benchmark::State &state)
{
    QTemporaryDir dir;
    ProgramDir::setOverride(dir.path());
    ImportLibrary::setDirectory(QStringLiteral(PRICELLA_DIST));
    writeBenchFile(dir.filePath(QStringLiteral("db.cnn")), 3, Fields);
    const QString data = dir.filePath(QStringLiteral("goods.txt"));
    QFile file(data);
    file.open(QIODevice::WriteOnly);
    file.write(textFile());
    file.close();

    ImportOptions options;
    for (int f = 1; f <= Fields; ++f)
        options.fields.push_back({QStringLiteral("Поле %1").arg(f), true, f - 1});
    options.mode = LoadMode::Clear;
    options.modePanel = true;
    ImportSettingsFile settings(dir.filePath(QStringLiteral("TXTLOAD")));
    SaveImportSettings(settings, data, ImportKind::Text, options, 1, {{ImportKeys::separator(), QStringLiteral(";")}});

    auto window = std::make_unique<TCrMain_>();
    window->show();
    QApplication::processEvents();
    GoodsTable &table = window->table();
    Snapshots snapshots(table, dir.filePath(QStringLiteral("Stek")));
    ScriptedPrompts prompts;
    ImportRunner runner(table, prompts, [&] { snapshots.BeginChange(); }, [&] { snapshots.EndChange(); });
    for (auto _ : state) {
        runner.Tune(data, PRICELLA_TUNE_REFRESH);
        QApplication::processEvents();
        state.PauseTiming();
        if (table.RowCountWithHeader() != Lines + 2 || !prompts.messages.isEmpty())
            state.SkipWithError("not every line arrived");
        table.ClearTable();
        snapshots.DeleteSnapshots();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    window.reset();
    ProgramDir::setOverride(QString());
}
BENCHMARK(BM_TextImportRefreshShown)->Unit(benchmark::kMillisecond);

// The preview's share: decoding and splitting the same file.
void BM_TextPreviewParse(benchmark::State &state)
{
    const QByteArray bytes = textFile();
    for (auto _ : state) {
        TextPreview preview;
        preview.parse(bytes, QStringLiteral(";"));
        benchmark::DoNotOptimize(preview.lineCount());
    }
}
BENCHMARK(BM_TextPreviewParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks<QApplication>(argc, argv);
}
