#pragma once

#include <QString>

#include <optional>

class XlsxWorkbook;

/// A font as ExcelSetRangeFont applies it; without a colour the cells keep the default text colour.
struct ExcelFont
{
    QString name;
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::optional<quint32> color; // 0xRRGGBB
    bool operator==(const ExcelFont &) const = default;
};

// The spreadsheet layer. Each deliverable that links it holds one connection to the in-process
// workbook engine with at most one open workbook, the active one. Sheets are 1-based, addresses
// are in A1 notation ("A2", "$C$5", "A2:C7"). Every operation reports success as a flag (or an
// empty text); none lets an error escape. The main program uses all operations except
// ExcelSetVisible, ExcelReadCellText, ExcelShiftColumn and ExcelShiftRow, which TagTools uses.

bool ExcelStart();
/// Records whether the workbook is to be shown; the sheet window reads it.
bool ExcelSetVisible(bool visible);
bool ExcelVisible();
bool ExcelQuit();

bool ExcelNewWorkbook();
/// Opens any workbook the engine reads (.xlsx content under any name, binary .xls, .ods).
bool ExcelOpenWorkbook(const QString &path);
/// Writes the Office Open XML format whatever the extension; an existing file is replaced
/// without a question, and a failed save keeps it.
bool ExcelSaveAs(const QString &path);
/// Closes the active workbook without saving it.
bool ExcelCloseWorkbook();

bool ExcelSelectSheet(int sheet);
/// Sets every cell of the range to the text, stored as text.
bool ExcelSetCellValue(int sheet, const QString &address, const QString &text);
/// Sets every cell of the range to the number, shown under the number format code ("0.00").
bool ExcelSetCellNumber(int sheet, const QString &address, double value, const QString &numberFormat);
/// Selects the first cell after the active cell whose shown text contains text (letter case
/// ignored). False, with the selection unchanged, when no cell does.
bool ExcelFindAndSelect(int sheet, const QString &text);
/// The absolute address of the selection's top-left cell ("$A$5") and its size.
void ExcelGetSelection(QString &address, int &rows, int &columns, bool &ok);
/// Selects row and inserts count empty rows there, one at a time, as the rows command does.
bool ExcelInsertRows(int sheet, int row, int count);
/// Width in character units.
bool ExcelSetColumnWidth(int sheet, int column, double width);
bool ExcelSetWrapText(int sheet, const QString &address, bool wrap);
bool ExcelSetRangeFont(int sheet, const QString &address, const ExcelFont &font);
/// The shown text of a cell of the active sheet; empty on failure.
QString ExcelReadCellText(const QString &address);

/// The message of the last failed operation, for the command-line tool and for tests.
QString ExcelLastError();
/// The active workbook, borrowed; null when none is open.
XlsxWorkbook *ExcelActiveWorkbook();

// Address functions; they never touch the workbook.

/// "A" for 1, "ZZ" for 702; empty text outside 1 to 702.
QString ExcelColumnLetters(int column);
/// The number the digits of the address make once every "$" is removed ("$AB$120" gives 120).
/// 0 (and *ok false) for an address without digits.
int ExcelRowOfAddress(const QString &address, bool *ok = nullptr);
/// The column letters of the address, as a number, plus offset, as letters ("AZ1", 1 gives "BA").
QString ExcelShiftColumn(const QString &address, int offset);
/// The digits of the address as a number plus offset, as text ("$C$7", 3 gives "10").
QString ExcelShiftRow(const QString &address, int offset);
