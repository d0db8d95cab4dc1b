// The workbook engine: a workbook read, its cells shown as the import and the price list show
// them, changed as the price list changes it, saved and read again.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "platform/docx/DocxPackage.h"
#include "platform/xlsx/XlsxLegacyReader.h"
#include "platform/xlsx/XlsxWorkbook.h"

#include <QList>
#include <QLocale>

#include <algorithm>

using namespace FuzzSupport;

namespace {

// Enough to reach every code path without making one input slow.
constexpr int MaxSheetsVisited = 4;
constexpr int MaxCellsVisited = 400;

void readAll(const XlsxWorkbook &book)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const int sheets = std::min(book.sheetCount(), MaxSheetsVisited);
    for (int sheet = 0; sheet < sheets; ++sheet) {
        book.sheetIndex(book.sheetName(sheet));
        const XlsxRange used = book.usedRange(sheet);
        int visited = 0;
        for (int row = used.row; row <= used.lastRow() && visited < MaxCellsVisited; ++row) {
            for (int column = used.column; column <= used.lastColumn() && visited < MaxCellsVisited; ++column, ++visited) {
                book.cell(sheet, row, column);
                book.cellText(sheet, row, column);
                book.displayedText(sheet, row, column, russian);
                book.wrapText(sheet, row, column);
                book.font(sheet, row, column);
            }
        }
        book.columnWidth(sheet, used.column);
        book.find(sheet, QStringLiteral("Цена"), russian);
        book.selection(sheet);
        book.activeCell(sheet);
    }
}

void change(XlsxWorkbook &book)
{
    if (book.sheetCount() == 0)
        return;
    const int sheet = book.activeSheet();
    book.insertRows(sheet, 2, 2);
    book.setCellText(sheet, 2, 1, QStringLiteral("Хлеб \"Бородинский\""));
    book.setCellText(sheet, 3, 2, QStringLiteral("45,50"));
    book.setColumnWidth(sheet, 1, 30);
    book.setWrapText(sheet, 2, 1, true);
    XlsxFont font = book.font(sheet, 2, 1);
    font.bold = true;
    book.setFont(sheet, 2, 1, font);
    book.setSelection(sheet, XlsxRange{2, 1, 2, 2}, XlsxCellRef{2, 1});
}

void saveAndReread(XlsxWorkbook &book)
{
    const QByteArray saved = book.toBytes();
    if (saved.isEmpty()) {
        check(!book.errorString().isEmpty(), "a failed save says why");
        return;
    }
    XlsxWorkbook again;
    check(again.openData(saved, QStringLiteral("saved.xlsx")), "a workbook we saved opens again");
    check(again.sheetCount() == book.sheetCount(), "a saved workbook keeps its sheets");
    readAll(again);
}

// The same package read row by row as the range import reads it: every row the built first sheet
// shows, and only those, with the same texts; a refusal there says why.
void readStreamed(const QByteArray &input, const XlsxWorkbook *built)
{
    XlsxWorkbook streamed;
    if (!streamed.openDataForRows(input, QStringLiteral("goods.xlsx"))) {
        check(!built, "a workbook opens for rows when it opens whole");
        return;
    }
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const XlsxRange range{1, 1, 200, 8};
    QList<QPair<int, QStringList>> rows;
    const bool read = streamed.readRows(0, range, [&](int row, const QStringList &texts) {
        rows.append({row, texts});
        return true;
    }, russian);
    if (!built) {
        check(!read, "a workbook refused whole is refused row by row");
        check(!streamed.errorString().isEmpty(), "a refused row reading says why");
        return;
    }
    check(read, "a workbook read whole reads row by row");
    for (const auto &[row, texts] : rows) {
        for (int c = 0; c < range.columns; ++c)
            check(texts[c] == built->displayedText(0, row, range.column + c, russian), "a streamed cell shows as the built one");
    }
}

void exercise(XlsxWorkbook &book)
{
    readAll(book);
    change(book);
    saveAndReread(book);
}

} // namespace

int FuzzEntries::workbook(const uint8_t *data, size_t size)
{
    const QByteArray input = bytes(data, size);
    // Binary workbooks go to freexl, in a child process that contains its faults (see
    // XlsxWorkbookTest); fuzzing freexl itself only fills the crash folder with its children.
    if (XlsxLegacyReader::isCompoundFile(input))
        return 0;
    XlsxWorkbook book;
    if (!book.openData(input, QStringLiteral("goods.xlsx"))) {
        check(!book.errorString().isEmpty(), "a refused workbook says why");
        readStreamed(input, nullptr);
        return 0;
    }
    readStreamed(input, &book);
    exercise(book);
    return 0;
}

int FuzzEntries::workbookParts(const uint8_t *data, size_t size)
{
    // The input is the XML of the first sheet, the shared strings, the styles and the workbook
    // part, separated by NUL bytes; the rest of the package is a new workbook's.
    static const QByteArray base = [] {
        XlsxWorkbook blank;
        blank.createNew();
        return blank.toBytes();
    }();
    const QList<QByteArray> xml = bytes(data, size).split('\0');
    DocxPackage package;
    check(package.openData(base, QStringLiteral("base.xlsx")), "the base package opens");
    static const char *const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                        "xl/workbook.xml"};
    for (qsizetype i = 0; i < std::min<qsizetype>(xml.size(), 4); ++i)
        package.write(QString::fromLatin1(names[i]), xml[i]);
    const std::optional<QByteArray> built = package.serialize();
    check(built.has_value(), "the package is built");
    XlsxWorkbook book;
    if (!book.openData(*built, QStringLiteral("parts.xlsx"))) {
        check(!book.errorString().isEmpty(), "a refused workbook says why");
        readStreamed(*built, nullptr);
        return 0;
    }
    readStreamed(*built, &book);
    exercise(book);
    return 0;
}
