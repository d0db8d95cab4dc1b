// The print run end to end: N tags from the 3-by-2-cell basic template, one marked row per tag,
// every field formatted, saved. Run by hand: build/bench/PrintBench.
#include "app/formulas/FieldFormat.h"
#include "app/goods/GoodsTable.h"
#include "app/printing/PrintRun.h"
#include "shared/progress/Progress.h"
#include "shared/prompts/Prompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

void fillTable(GoodsTable &table, int tags, bool oneRowOfCopies)
{
    const int rows = oneRowOfCopies ? 1 : tags;
    table.Resize(5, rows + 1);
    const QString header[] = {QString(), QStringLiteral("Наименование"), QStringLiteral("Цена"),
                              QStringLiteral("Ед. изм."), QStringLiteral("Код")};
    for (int col = 0; col < 5; ++col)
        table.SetCell(col, 0, header[col]);
    for (int row = 1; row <= rows; ++row) {
        table.SetCell(0, row, oneRowOfCopies ? QString() : QStringLiteral("+"));
        table.SetCell(1, row, QStringLiteral("Товар номер %1").arg(row));
        table.SetCell(2, row, QStringLiteral("%1,%2").arg(row % 5000).arg(row % 100));
        table.SetCell(3, row, QStringLiteral("шт"));
        table.SetCell(4, row, QString::number(4600000000000LL + row));
    }
    if (oneRowOfCopies)
        table.SetCell(0, 1, QString::number(tags));
}

void printTags(benchmark::State &state, bool oneRowOfCopies)
{
    const int tags = int(state.range(0));
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("basic.doc"));
    QFile::copy(QStringLiteral(FIXTURES_DIR "/tag_basic.docx"), templatePath);
    GoodsTable table;
    fillTable(table, tags, oneRowOfCopies);
    const FieldFormats formats(QStringLiteral("<Цена> := [### ### ### ### руб.][ ][00 коп.];"), QLatin1Char(','));
    ScriptedPrompts prompts;
    NullProgress progress;

    PrintJob job;
    job.templatePath = templatePath;
    job.firmName = QStringLiteral("Моя Фирма");
    job.outputPath = dir.filePath(QStringLiteral("Ценники на товар Pricella.doc"));
    for (auto _ : state) {
        PrintRun run(table, formats, prompts, progress);
        const PrintStatus status = run.run(job);
        if (status != PrintStatus::Printed || run.tagCount() != tags) {
            const QByteArray why = (run.errorString() + QStringLiteral(" tags %1").arg(run.tagCount())).toUtf8();
            state.SkipWithError(why.constData());
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["output_MB"] = double(QFile(job.outputPath).size()) / (1024.0 * 1024.0);
}

void BM_PrintRowPerTag(benchmark::State &state)
{
    printTags(state, false);
}

void BM_PrintCopiesOfOneRow(benchmark::State &state)
{
    printTags(state, true);
}

} // namespace

BENCHMARK(BM_PrintRowPerTag)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrintCopiesOfOneRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
