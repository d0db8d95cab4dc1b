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
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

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

// Field n from column n, ";" between fields, the table cleared first.
void saveBenchSettings(const QString &dir, const QString &data)
{
    ImportOptions options;
    for (int f = 1; f <= Fields; ++f)
        options.fields.push_back({QStringLiteral("Поле %1").arg(f), true, f - 1});
    options.mode = LoadMode::Clear;
    options.modePanel = true;
    ImportSettingsFile settings(dir + QStringLiteral("/TXTLOAD"));
    SaveImportSettings(settings, data, ImportKind::Text, options, 1, {{ImportKeys::separator(), QStringLiteral(";")}});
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

    saveBenchSettings(dir.path(), data);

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

// Peak memory of a text import against the size of its file, as pricella-cli import runs it: the
// library's hidden refresh into a goods table that is not shown. The peak is reset before each
// run (/proc/self/clear_refs), so each case is measured alone:
//   0: a 5 MB line of separators (refused: more than 1,000 fields),
//   1: a 200 MB single line of one field (its cell is cut to the table's 255 characters),
//   2: 1,000,000 ordinary lines of 10 fields (about 78 MB).
qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void writeCaseFile(const QString &path, int kind)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    if (kind == 0) {
        file.write(QByteArray(5 * 1024 * 1024, ';'));
    } else if (kind == 1) {
        const QByteArray chunk(1024 * 1024, 'x');
        for (int i = 0; i < 200; ++i)
            file.write(chunk);
    } else {
        QByteArray block;
        for (int r = 0; r < 1000000; ++r) {
            block += "Товар номер " + QByteArray::number(r) + ";" + QByteArray::number(r % 5000) + ","
                     + QByteArray::number(r % 100) + ";шт.;" + QByteArray::number(4600000000LL + r)
                     + ";Молоко;12,50;кг;" + QByteArray::number(r % 977) + ";Склад 3;Примечание\r\n";
            if (block.size() > (1 << 20)) {
                file.write(CodePage::toWindows1251(QString::fromUtf8(block)));
                block.clear();
            }
        }
        file.write(CodePage::toWindows1251(QString::fromUtf8(block)));
    }
}

void BM_TextImportPeakMemory(benchmark::State &state)
{
    const int kind = int(state.range(0));
    QTemporaryDir dir;
    ProgramDir::setOverride(dir.path());
    ImportLibrary::setDirectory(QStringLiteral(PRICELLA_DIST));
    const QString data = dir.filePath(QStringLiteral("goods.txt"));
    writeCaseFile(data, kind);
    saveBenchSettings(dir.path(), data);
    qApp->setProperty("pricellaBatch", true);
    const double fileMb = double(QFileInfo(data).size()) / (1 << 20);
    double peakMb = 0;
    double baseMb = 0;
    double tableMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<GoodsTable>();
        fillBenchTable(*table, 1, Fields);
        ScriptedPrompts prompts;
        ImportRunner runner(*table, prompts, {}, {});
        baseMb = double(statusKb("VmRSS:")) / 1024;
        resetPeak();
        state.ResumeTiming();
        runner.Tune(data, PRICELLA_TUNE_REFRESH);
        state.PauseTiming();
        peakMb = double(statusKb("VmHWM:")) / 1024;
        tableMb = double(statusKb("VmRSS:")) / 1024 - baseMb;
        if (kind == 2 && table->RowCountWithHeader() != 1000000 + 2)
            state.SkipWithError("not every line arrived");
        table.reset();
        state.ResumeTiming();
    }
    qApp->setProperty("pricellaBatch", false);
    ProgramDir::setOverride(QString());
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb - baseMb;
    // What stays after the import: the goods table's own cells.
    state.counters["table_MB"] = tableMb;
    state.counters["peak_per_file"] = (peakMb - baseMb) / fileMb;
}
BENCHMARK(BM_TextImportPeakMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks<QApplication>(argc, argv);
}
