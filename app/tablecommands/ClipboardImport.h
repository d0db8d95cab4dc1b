#pragma once

#include "app/goods/GoodsTable.h"
#include "app/tablecommands/TableCommandsInterfaces.h"
#include "platform/codepage/CodePage.h"

#include <QList>
#include <QString>

/// The clipboard import without its window: the preview table laid out as the goods table was
/// last saved, the clipboard text split into it, and the two ways of writing it into the goods
/// table (one column straight down the selected column, or each preview column into the field
/// its header names).
class ClipboardImport
{
public:
    static constexpr int ExtraColumnWidth = 100;

    /// Lays the preview out from the data file (field names, order and widths as last saved,
    /// one empty data row). When that file is missing or damaged, the layout of current is taken
    /// instead, so that a first paste before any save still offers the fields.
    ClipboardImport(const QString &dataFilePath, const GoodsTable &current);
    ClipboardImport(const ClipboardImport &) = delete;
    ClipboardImport &operator=(const ClipboardImport &) = delete;

    /// Splits the text into the preview: cells at tabs, rows at carriage return plus line feed.
    /// Other carriage returns and line feeds are dropped, and so is text after the last line end.
    void Parse(const QString &text);

    /// The text had one cell per line (the preview has only the marks column and column 1).
    bool IsSingleColumn() const { return m_singleColumn; }
    /// The number of lines ended by a line end; the preview's rows past them are not data.
    int DataRows() const { return m_dataRows; }
    /// The number of columns of the saved goods table, the marks column included.
    int ExpectedColumnCount() const { return m_expectedColumns; }
    GoodsTable &Preview() { return m_preview; }
    const GoodsTable &Preview() const { return m_preview; }
    /// One entry per preview column from column 1: the saved field names, then "Столбец<n>".
    const QList<PreviewHeader> &Headers() const { return m_headers; }

    /// Writes preview column 1 into the goods table's selected column from the selected row
    /// down, moving on with NextRow (which appends rows at the end). Every text goes through
    /// check, which notes what saving will change.
    void WriteSingleColumn(GoodsTable &goods, CodePage::StorageCheck &check) const;
    /// Writes every preview column whose header names a goods field into that field, from the
    /// selected row down, moving on with NextRow. Columns with other headers are skipped.
    void WritePreview(GoodsTable &goods, CodePage::StorageCheck &check) const;

    /// Gives column k (from 1) of the preview the text and width of entry k - 1, for every
    /// column that exists; used again after the user moves a column.
    static void ApplyHeaders(GoodsTable &preview, const QList<PreviewHeader> &headers);

private:
    /// The preview's cell into text, reusing its buffer: a text per cell costs an allocation.
    void readPreviewCell(int col, int row, QString &text) const;

    GoodsTable m_preview;
    QList<PreviewHeader> m_headers;
    int m_expectedColumns = 2;
    int m_dataRows = 0;
    bool m_singleColumn = false;
};
