#include "BenchTables.h"

#include "app/mainwindow/CrMain.h"
#include "app/tablecommands/ClipboardImport.h"
#include "platform/shell/ProgramDir.h"
#include "bench/QtBenchMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int BulkLines = 100000;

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

// Clipboard text of the given number of lines, each of `cells` cells.
QString clipboardLines(int lines, int cells)
{
    QString text;
    for (int r = 0; r < lines; ++r) {
        for (int c = 0; c < cells; ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += c == 0 ? QStringLiteral("Товар номер %1").arg(r) : QStringLiteral("%1,50").arg(r % 1000);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

// The shown main window on a small table: bulk writes land in a grid that is on the screen.
struct ShownWindow
{
    ShownWindow()
    {
        ProgramDir::setOverride(dir.path());
        writeBenchFile(dir.filePath(QStringLiteral("db.cnn")), 3, 3);
        window = std::make_unique<TCrMain_>();
        window->show();
        QApplication::processEvents();
    }
    void reset()
    {
        window->table().ClearTable();
        window->table().SelectCell(1, 1);
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    std::unique_ptr<TCrMain_> window;
};

// "Вставить из буфера объмена" with one column: 100,000 values straight down the grid.
void BM_ClipboardImportOneColumnShown(benchmark::State &state)
{
    ShownWindow shown;
    QApplication::clipboard()->setText(clipboardLines(BulkLines, 1));
    for (auto _ : state) {
        shown.window->action(MainCommand::ClipboardImport)->trigger();
        QApplication::processEvents();
        state.PauseTiming();
        if (shown.window->table().RowCountWithHeader() != BulkLines + 1)
            state.SkipWithError("not every line arrived");
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClipboardImportOneColumnShown)->Unit(benchmark::kMillisecond);

// The preview path after "Вставить": 100,000 lines of three cells written field by field.
void BM_ClipboardPreviewWriteShown(benchmark::State &state)
{
    ShownWindow shown;
    const QString text = clipboardLines(BulkLines, 3);
    for (auto _ : state) {
        ClipboardImport import(shown.dir.filePath(QStringLiteral("db.cnn")), shown.window->table());
        import.Parse(text);
        CodePage::StorageCheck check;
        import.WritePreview(shown.window->table(), check);
        QApplication::processEvents();
        state.PauseTiming();
        if (shown.window->table().RowCountWithHeader() != BulkLines + 1)
            state.SkipWithError("not every line arrived");
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClipboardPreviewWriteShown)->Unit(benchmark::kMillisecond);

// The context menu's "Вставить": 100,000 lines of three cells pasted at the selected cell.
void BM_PasteShown(benchmark::State &state)
{
    ShownWindow shown;
    QApplication::clipboard()->setText(clipboardLines(BulkLines, 3));
    for (auto _ : state) {
        shown.window->action(MainCommand::Paste)->trigger();
        QApplication::processEvents();
        state.PauseTiming();
        if (shown.window->table().RowCountWithHeader() != BulkLines + 1)
            state.SkipWithError("not every line arrived");
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteShown)->Unit(benchmark::kMillisecond);

// What an import does through its callbacks: clear, then per line SetFieldValue and NextRow,
// all under one bulk-update guard as its BeginChange and EndChange hold it.
void BM_ImportCallbacksShown(benchmark::State &state)
{
    ShownWindow shown;
    const QString name = QStringLiteral("Поле 1");
    const QString price = QStringLiteral("Поле 2");
    for (auto _ : state) {
        GoodsTable &table = shown.window->table();
        {
            const GoodsTable::BulkUpdate bulk(table);
            table.ClearTable();
            for (int r = 0; r < BulkLines; ++r) {
                table.SetFieldValue(name, QStringLiteral("Товар"));
                table.SetFieldValue(price, QStringLiteral("12,50"));
                if (r + 1 < BulkLines)
                    table.NextRow();
            }
        }
        QApplication::processEvents();
        state.PauseTiming();
        if (table.RowCountWithHeader() != BulkLines + 1)
            state.SkipWithError("not every line arrived");
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportCallbacksShown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks<QApplication>(argc, argv);
}
