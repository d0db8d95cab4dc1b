#pragma once

#include "platform/xlsx/XlsxCellRef.h"
#include "platform/xlsx/XlsxSheet.h"
#include "platform/xlsx/XlsxStyles.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

/// A spreadsheet workbook (Office Open XML content, any file extension) as the Excel layer
/// drives it: worksheets, cells, displayed texts, cell formats, column widths, row insertion,
/// find and the saved selection. Sheets are 0-based here; rows and columns 1-based.
///
/// open() also reads a binary Excel 97-2003 (or 5.0/95) file, an Excel 2.x-4.0 worksheet and an
/// OpenDocument spreadsheet: through LibreOffice when it is installed (once, at opening, held to
/// the file's own import filter; the workbook is saved as Office Open XML afterwards), a binary
/// file otherwise through freexl (values only, no formats). A compound file without a workbook
/// stream, and a cell whose value does not read (or refers to a shared string the workbook does
/// not have), refuse the whole file. Every part and element the engine does not touch is saved
/// as read.
///
/// For fuzzing and tests, openData() reads a package from memory; it never starts a process.
class XlsxWorkbook
{
public:
    /// Limits that keep a hostile file from exhausting memory (the zip limits are the package's).
    static constexpr int MaxSheets = 1000;

    XlsxWorkbook();
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    /// A new workbook with one empty sheet "Лист1".
    void createNew();
    /// On failure returns false and sets errorString() (Russian, naming the file and the part).
    bool open(const QString &path);
    /// Reads an Office Open XML package held in data; displayName names it in messages.
    bool openData(const QByteArray &data, const QString &displayName);
    /// Opens the workbook as open() does but builds no sheet: only readRows() gives its cells,
    /// from each sheet part read as it is inflated, so that a sheet of a million rows needs
    /// little memory. Every other reading accessor sees empty sheets.
    bool openForRows(const QString &path);
    bool openDataForRows(const QByteArray &data, const QString &displayName);
    /// Calls visit in row order for the rows of range that hold a cell, with the displayed texts
    /// (as displayedText() gives them) of the range's columns; rows not visited are empty.
    /// Returning false from visit ends the reading. A sheet not built is read from its part,
    /// and every other such sheet is checked too, so that a damaged workbook is refused as
    /// open() refuses it: false, with errorString().
    bool readRows(int sheet, const XlsxRange &range, const std::function<bool(int row, const QStringList &texts)> &visit,
                  const QLocale &locale = QLocale());
    /// Reads a binary Excel 97-2003 file through freexl: values of every sheet, no formats.
    bool openLegacyValues(const QString &path);
    /// Writes the Office Open XML format whatever the extension, through a temporary file
    /// beside the target, so a failed save keeps the old file.
    bool saveAs(const QString &path);
    /// The workbook as the bytes of a package; empty (and errorString()) on failure.
    QByteArray toBytes();
    QString path() const;
    QString errorString() const;

    int sheetCount() const;
    QString sheetName(int sheet) const;
    /// -1 when no sheet has the name (letter case ignored).
    int sheetIndex(const QString &name) const;
    int activeSheet() const;
    void setActiveSheet(int sheet);

    XlsxCellValue cell(int sheet, int row, int column) const;
    /// The text of a text cell, or the number in plain digits with "." ("89.9"); empty for none.
    QString cellText(int sheet, int row, int column) const;
    /// What the spreadsheet shows: numbers and dates under the cell's number format in locale.
    QString displayedText(int sheet, int row, int column, const QLocale &locale = QLocale()) const;
    bool setCellText(int sheet, int row, int column, const QString &text);
    /// Stores a number cell shown under the number format code ("0.00"), keeping the rest of
    /// the cell's format.
    bool setCellNumber(int sheet, int row, int column, double value, const QString &formatCode);
    bool insertRows(int sheet, int row, int count);
    double columnWidth(int sheet, int column) const;
    bool setColumnWidth(int sheet, int column, double width);
    bool wrapText(int sheet, int row, int column) const;
    bool setWrapText(int sheet, int row, int column, bool wrap);
    XlsxFont font(int sheet, int row, int column) const;
    bool setFont(int sheet, int row, int column, const XlsxFont &font);
    XlsxRange usedRange(int sheet) const;

    /// The first cell after the active cell, row by row and wrapping round, whose displayed
    /// text contains text (letter case ignored). An invalid ref when none does.
    XlsxCellRef find(int sheet, const QString &text, const QLocale &locale = QLocale()) const;
    XlsxRange selection(int sheet) const;
    XlsxCellRef activeCell(int sheet) const;
    bool setSelection(int sheet, const XlsxRange &range, const XlsxCellRef &active);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
