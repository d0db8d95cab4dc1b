#include "cli/RangeImportCommand.h"

#include "cli/CommandLine.h"

#include "app/goods/DataFile.h"
#include "app/goods/GoodsTable.h"
#include "app/imports/GoodsCallbacks.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "shared/excel/ExcelLayer.h"
#include "shared/progress/Progress.h"
#include "tagtools/excelimport/ExcelRangeImport.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct RangeOptions
{
    QString dir;
    QString range;
    QString sheet;
    QString workbook;
};

// Quits the spreadsheet layer however the command ends.
struct ExcelSession
{
    ~ExcelSession()
    {
        ExcelCloseWorkbook();
        ExcelQuit();
    }
};

} // namespace

int runRangeImportCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    CommandLine line(QStringLiteral("import"),
                     QStringLiteral("загрузить диапазон книги Excel с первой строки таблицы: поле n берёт n-й столбец диапазона"));
    line.addDir();
    line.addValue(QStringLiteral("range"), QStringLiteral("A2:D10"), QStringLiteral("диапазон книги"), true);
    line.addValue(QStringLiteral("sheet"), QStringLiteral("ЛИСТ"), QStringLiteral("лист книги (без него — активный)"));
    line.addWords(1, 1, QStringLiteral("КНИГА"));
    if (const std::optional<int> exit = line.parse(args, out, err))
        return *exit;
    const RangeOptions options{line.dir(), line.value(QStringLiteral("range")), line.value(QStringLiteral("sheet")),
                               line.words().constFirst()};
    XlsxRange range;
    if (!XlsxAddress::parseRange(options.range.trimmed(), range))
        return line.refuse(err, QStringLiteral("Неверный диапазон \"%1\": ожидается, например, A2:D10.").arg(options.range));
    const QString tablePath = QDir(options.dir).filePath(QStringLiteral("db.cnn"));
    GoodsTable table;
    QString error;
    if (!QFileInfo(tablePath).isFile() || !DataFile::LoadFromFile(table, tablePath, &error)) {
        err << (error.isEmpty() ? QStringLiteral("Нет таблицы товаров \"%1\".").arg(tablePath) : error) << Qt::endl;
        return 1;
    }

    ExcelStart();
    const ExcelSession session;
    if (!ExcelOpenWorkbook(QFileInfo(options.workbook).absoluteFilePath())) {
        err << ExcelLastError() << Qt::endl;
        return 1;
    }
    XlsxWorkbook *book = ExcelActiveWorkbook();
    if (!options.sheet.isEmpty()) {
        const int sheet = book->sheetIndex(options.sheet);
        if (sheet < 0) {
            err << QStringLiteral("В книге \"%1\" нет листа \"%2\".").arg(QFileInfo(options.workbook).fileName(), options.sheet)
                << Qt::endl;
            return 2;
        }
        ExcelSelectSheet(sheet + 1);
    }
    book->setSelection(book->activeSheet(), range, {range.row, range.column});

    table.SelectCell(1, 1);
    int copied = 0;
    {
        const GoodsCallbacks host(table, {}, {});
        ExcelRangeImport import(host.record());
        import.readSelection();
        const QStringList letters = import.columnLetters();
        QStringList columns;
        QList<bool> ticked;
        for (qsizetype n = 0; n < import.fieldNames().size(); ++n) {
            columns.append(n < letters.size() ? letters[n] : QString());
            ticked.append(true);
        }
        NullProgress progress;
        copied = import.copy(columns, ticked, progress);
    }
    if (!DataFile::SaveToFile(table, tablePath, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    err << QStringLiteral("Загружено строк: %1").arg(copied) << Qt::endl;
    out << tablePath << Qt::endl;
    return 0;
}
