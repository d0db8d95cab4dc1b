#pragma once

#include "platform/xlsx/XlsxCellRef.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

/// What a cell holds as stored: the value (a number, a text, a flag or an error code), the
/// index of its cell format and, for a formula, the cached result as the value.
struct XlsxCellValue
{
    enum class Type { Empty, Number, Text, Boolean, Error };
    Type type = Type::Empty;
    double number = 0;   // Number, Boolean (0 or 1)
    QString text;        // Text, Error ("#DIV/0!")
    int sharedString = -1; // index in the shared strings, resolved by the workbook
    int style = 0;
    bool isEmpty() const { return type == Type::Empty; }
};

/// One worksheet part: its cells indexed by row and column over the part's XML, which keeps
/// every element the engine does not change. Rows and columns are 1-based.
class XlsxSheet
{
public:
    XlsxSheet();
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet &) = delete;
    XlsxSheet &operator=(const XlsxSheet &) = delete;

    /// Reads the part. On failure returns false and sets error (without the file name); a cell
    /// whose value does not read, or that refers to a shared string past sharedStrings, fails it.
    bool load(const QByteArray &xml, const QString &partName, QString &error, int sharedStrings);
    /// An empty sheet, as a new workbook has.
    void createEmpty();
    QByteArray save() const;
    bool isModified() const;

    XlsxCellValue cell(int row, int column) const;
    /// Stores the text as a text cell (never converted to a number), keeping the cell's format.
    bool setText(int row, int column, const QString &text);
    bool setNumber(int row, int column, double number);
    int style(int row, int column) const;
    void setStyle(int row, int column, int style);

    /// Puts count empty rows at row and moves the rows from there on down, with their cell
    /// references, merged ranges, formulas and the selection. False past the last row.
    bool insertRows(int row, int count);

    /// Width in character units; the sheet's default when the column has none of its own.
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);

    /// The rectangle from the first to the last row and column holding a cell; an empty sheet
    /// gives A1 with rows 0.
    XlsxRange usedRange() const;
    /// Calls visit for every stored cell in row order, left to right, until it returns false.
    void forEachCell(const std::function<bool(int row, int column)> &visit) const;

    /// The selection and active cell the sheet was saved with (A1 when none is stored).
    XlsxRange selection() const;
    XlsxCellRef activeCell() const;
    void setSelection(const XlsxRange &range, const XlsxCellRef &active);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
