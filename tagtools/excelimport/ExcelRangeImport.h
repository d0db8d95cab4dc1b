#pragma once

#include "platform/xlsx/XlsxCellRef.h"
#include "shared/importwindow/CallbackTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class ProgressSink;
class XlsxWorkbook;

/// The Excel-range import without its window: the fields of the goods table, the selection read
/// from the spreadsheet layer's active workbook, and the copy of its rows through the callbacks.
class ExcelRangeImport
{
public:
    explicit ExcelRangeImport(const TableCallbacks *callbacks);

    QStringList fieldNames() const { return m_fields; }

    /// Reads the selection of the active workbook. Returns the message refusing a whole sheet,
    /// column or row, an empty text otherwise; after a refusal there are no columns.
    QString readSelection();
    /// The refusal for a selection of that size, or an empty text.
    static QString refusal(int rows, int columns);
    /// Takes range as the selection, as readSelection() takes the workbook's; the same refusal.
    QString setRange(const XlsxRange &range);
    /// The letters of the selected columns, left to right; empty before a selection was read.
    QStringList columnLetters() const { return m_letters; }
    QString topLeft() const { return m_address; }
    int rowCount() const { return m_rows; }
    /// The selection as a range; empty (no columns) before one was read.
    XlsxRange range() const;
    /// The shown texts of the selection's first row in the active workbook, one per column.
    QStringList headerTexts() const;
    /// For each field named like a text of the first row (HeaderKey), the pair (field index,
    /// column index); none for a selection of one row, which would leave nothing to copy.
    std::vector<std::pair<int, int>> headerMatches() const;
    /// Takes the first row as the header: the selection starts one row lower.
    void startBelowHeader();

    /// Copies every selected row into the goods table from its current row on: each field is
    /// emptied, then a ticked field with a column takes that cell's displayed text. columns[n]
    /// is field n's column letters (empty: none). Returns the number of rows copied; a workbook
    /// that disappears ends the copy.
    int copy(const QStringList &columns, const QList<bool> &ticked, ProgressSink &progress);
    /// The same copy from a sheet of book read row by row (XlsxWorkbook::readRows), for a
    /// workbook opened for rows. -1, with error, when the sheet turns out to be damaged; the
    /// rows copied before then are in the table, which the caller must then not keep.
    int copyRows(XlsxWorkbook &book, int sheet, const QStringList &columns, const QList<bool> &ticked,
                 ProgressSink &progress, QString &error);
    /// What the copied texts lose in the table's code page or length, in one message; empty
    /// when nothing.
    QString storageMessage() const { return m_table.storageMessage(); }

private:
    CallbackTable m_table;
    QStringList m_fields;
    QString m_address;
    int m_rows = 0;
    QStringList m_letters;
};
