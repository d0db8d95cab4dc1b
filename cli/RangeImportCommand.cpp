#include "cli/RangeImportCommand.h"

#include "app/goods/DataFile.h"
#include "app/goods/GoodsTable.h"
#include "app/imports/GoodsCallbacks.h"
#include "platform/xlsx/XlsxWorkbook.h"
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

bool readOptions(const QStringList &args, RangeOptions &options, QTextStream &err)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == u"--dir" || arg == u"--range" || arg == u"--sheet") {
            if (i + 1 >= args.size()) {
                err << QStringLiteral("Параметру %1 не задано значение.").arg(arg) << Qt::endl;
                return false;
            }
            QString &value = arg == u"--dir" ? options.dir : arg == u"--range" ? options.range : options.sheet;
            value = args[++i];
        } else if (options.workbook.isEmpty() && !arg.startsWith(u"--")) {
            options.workbook = arg;
        } else {
            err << QStringLiteral("Лишнее слово в команде: %1").arg(arg) << Qt::endl;
            return false;
        }
    }
    if (options.dir.isEmpty() || options.workbook.isEmpty()) {
        err << QStringLiteral("Укажите папку и книгу: import --dir ПАПКА КНИГА --range A2:D10 [--sheet ЛИСТ]") << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int runRangeImportCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    RangeOptions options;
    if (!readOptions(args, options, err))
        return 2;
    if (!QFileInfo(options.dir).isDir()) {
        err << QStringLiteral("Папка \"%1\" не найдена.").arg(options.dir) << Qt::endl;
        return 2;
    }
    XlsxRange range;
    if (!XlsxAddress::parseRange(options.range.trimmed(), range)) {
        err << QStringLiteral("Неверный диапазон \"%1\": ожидается, например, A2:D10.").arg(options.range) << Qt::endl;
        return 2;
    }
    const QString bookName = QFileInfo(options.workbook).fileName();
    // A whole column or row is refused before anything is read, as the import window does.
    if (const QString refused = ExcelRangeImport::refusal(range.rows, range.columns); !refused.isEmpty()) {
        err << QStringLiteral("Книга \"%1\", диапазон %2: %3 Укажите ограниченный диапазон, например A2:D10.")
                   .arg(bookName, options.range.trimmed(), refused)
            << Qt::endl;
        return 2;
    }
    const QString tablePath = QDir(options.dir).filePath(QStringLiteral("db.cnn"));
    GoodsTable table;
    QString error;
    if (!QFileInfo(tablePath).isFile() || !DataFile::LoadFromFile(table, tablePath, &error)) {
        err << (error.isEmpty() ? QStringLiteral("Нет таблицы товаров \"%1\".").arg(tablePath) : error) << Qt::endl;
        return 1;
    }

    // The rows are read as the sheet part is inflated: a workbook of a million rows is never
    // built whole.
    XlsxWorkbook book;
    if (!book.openForRows(QFileInfo(options.workbook).absoluteFilePath())) {
        err << book.errorString() << Qt::endl;
        return 1;
    }
    int sheet = book.activeSheet();
    if (!options.sheet.isEmpty()) {
        sheet = book.sheetIndex(options.sheet);
        if (sheet < 0) {
            err << QStringLiteral("В книге \"%1\" нет листа \"%2\".").arg(bookName, options.sheet) << Qt::endl;
            return 2;
        }
    }

    // The copy ends with the row after the last one copied; sized once, the table's columns do
    // not grow row by row (a million rows would double them many times over).
    table.Resize(table.ColumnCount(), std::max(table.RowCountWithHeader(), range.rows + 2));
    table.SelectCell(1, 1);
    int copied = 0;
    {
        const GoodsCallbacks host(table, {}, {});
        ExcelRangeImport import(host.record());
        import.setRange(range);
        const QStringList letters = import.columnLetters();
        QStringList columns;
        QList<bool> ticked;
        for (qsizetype n = 0; n < import.fieldNames().size(); ++n) {
            columns.append(n < letters.size() ? letters[n] : QString());
            ticked.append(true);
        }
        NullProgress progress;
        copied = import.copyRows(book, sheet, columns, ticked, progress, error);
        if (copied < 0) {
            err << error << Qt::endl;
            return 1;
        }
        if (const QString lost = import.storageMessage(); !lost.isEmpty())
            err << lost << Qt::endl;
    }
    if (!DataFile::SaveToFile(table, tablePath, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    err << QStringLiteral("Загружено строк: %1").arg(copied) << Qt::endl;
    out << tablePath << Qt::endl;
    return 0;
}
