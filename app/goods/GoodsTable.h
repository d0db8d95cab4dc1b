#pragma once

#include "CellColumn.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

/// The selected rectangle of cells in table coordinates (rows count from the header row 0).
struct CellRect
{
    int left = 1;
    int top = 1;
    int right = 1;
    int bottom = 1;
    bool operator==(const CellRect &) const = default;
};

/// The goods table: row 0 holds the field names, column 0 the marks, data rows start at 1 and at
/// least one always exists. Cells are kept column by column, as the data file stores them, each
/// column in one compact buffer (CellColumn).
///
/// The record walk (First, Eof, Next) and the selected cell live here too, so that every command
/// can be run and tested without a window. The grid shows it through a GoodsTableModel, which
/// follows the change signals below.
class GoodsTable : public QObject
{
    Q_OBJECT
public:
    static constexpr int MarksColumnWidth = 25;
    static constexpr int DefaultColumnWidth = 64;

    /// The design-time table: two columns and two rows, every cell empty.
    explicit GoodsTable(QObject *parent = nullptr);

    // Cells and shape.
    int ColumnCount() const { return int(m_columns.size()); }
    /// Table rows, the header row 0 included; GoodsTableModel::rowCount() counts data rows only.
    int RowCountWithHeader() const { return m_rowCount; }
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    int ColumnWidth(int col) const;
    void SetColumnWidth(int col, int width);
    /// Sets the size; new cells are empty, new columns get the default width.
    void Resize(int columns, int rows);

    // Field names.
    QString FieldName(int col) const;
    int FieldIndex(const QString &name) const;
    /// Refuses names with "<" or ">" and names some header already holds; then returns false
    /// and errorString() holds the message for the user.
    bool RenameField(int col, const QString &name);
    /// Refuses a name some header already holds, like RenameField.
    bool AddField(const QString &name);
    QString errorString() const { return m_error; }

    // Rows and columns.
    void DeleteColumn(int col);
    bool AddRow();
    void DeleteRow(int row);
    void ClearRow(int row);
    /// Moves a whole column, header and width included, from one display position to another.
    void MoveColumn(int from, int to);
    /// Deletes the given data rows (sorted ascending, no duplicates) in one linear pass, with the
    /// same result as DeleteRow on each from the bottom up.
    void DeleteRows(const std::vector<int> &rows);

    // The record walk.
    int Cursor() const { return m_cursor; }
    void SetCursor(int row) { m_cursor = row; }
    void First() { m_cursor = 1; }
    void Next();
    bool Eof() const { return m_cursor > m_rowCount - 1; }
    QString ValueAt(int col) const;
    void SetValueAt(int col, const QString &text);
    QString FieldValue(const QString &name) const;
    void SetFieldValue(const QString &name, const QString &text);

    // The selected cell and the selected rectangle.
    int SelectCol() const { return m_selectCol; }
    int SelectRow() const { return m_selectRow; }
    CellRect Selection() const { return m_selection; }
    /// Makes a cell current the way the grid does: Cursor, SelectCol and SelectRow follow, and
    /// the grid is told to move its selection there.
    void SelectCell(int col, int row);
    /// Called by the grid when the user moves the current cell or the selection.
    void NoteCurrentCell(int col, int row);
    void NoteSelection(const CellRect &rect);
    /// After the table changed shape, makes the nearest cell inside it current when the selected
    /// one is gone, so the next command addresses a cell that exists.
    void KeepSelectionInside();

    /// Holds back the grid's following of the current cell during a bulk change (a paste, a
    /// clipboard import, an import writing through its callbacks): without it a shown grid
    /// scrolls to every row that NextRow or SelectCell makes current, which makes 100,000 rows
    /// take seconds. The table itself changes as usual (Cursor, SelectRow, rows and cells);
    /// when the outermost guard ends, the grid moves once to the cell then current.
    /// Guards nest; keep one on the stack for the length of the change:
    ///
    ///     const GoodsTable::BulkUpdate bulk(table);
    ///     for (...) { table.SetFieldValue(name, value); table.NextRow(); }
    class BulkUpdate
    {
    public:
        explicit BulkUpdate(GoodsTable &table);
        ~BulkUpdate();
        BulkUpdate(const BulkUpdate &) = delete;
        BulkUpdate &operator=(const BulkUpdate &) = delete;

    private:
        GoodsTable &m_table;
    };
    bool InBulkUpdate() const { return m_bulkDepth > 0; }

    // Row operations of the main window: they act on the selected row and leave it, and Cursor,
    // on the row they make current, so writes after a record walk still reach the right row.
    /// The next row becomes current; on the last row an empty row is appended first.
    void NextRow();
    /// Appends an empty row and makes it current.
    void AppendRow();
    /// Empties every data cell and shrinks the table to one empty data row, which becomes current.
    void ClearTable();

    // Marks.
    static bool IsWholeNumber(const QString &text);
    /// A mark that is neither empty, "+", nor a whole number becomes "+".
    void TidyMark(int row);
    /// The mark becomes "+" unless it is "+", then empty.
    void ToggleMark(int row);

    /// Replaces every cell, width and the size at once (loading, snapshots, sorting).
    void Assign(std::vector<CellColumn> columns, std::vector<int> widths, int rowCount);
    void Assign(const std::vector<QStringList> &columns, std::vector<int> widths, int rowCount);
    /// A column for code that walks every cell of it (saving, sorting).
    const CellColumn &Column(int col) const { return m_columns[col]; }
    /// A copy of every cell, for checks and tests: it builds a QString per cell.
    std::vector<QStringList> Columns() const;
    const std::vector<int> &Widths() const { return m_widths; }
    /// Empties the marks header and sets the marks column to its width, as every load does.
    void resetMarksColumn();

signals:
    // Changes, in table rows (the header row is 0), for the model that shows the table. Each
    // "about to" signal is followed by its pair once the change is made.
    void cellChanged(int col, int row);
    /// Every cell of the rows from first to last, and of the columns from left to right, changed.
    void cellsChanged(int left, int top, int right, int bottom);
    void tableAboutToBeReset();
    void tableReset();
    void rowAboutToBeAdded(int row);
    void rowAdded();
    void rowAboutToBeRemoved(int row);
    void rowRemoved();
    void columnAboutToBeAdded(int col);
    void columnAdded();
    void columnAboutToBeRemoved(int col);
    void columnRemoved();

    /// Code made a cell current; the grid moves its selection there.
    void currentCellRequested(int col, int row);
    /// A column width changed in the table; the grid resizes its section.
    void columnWidthChanged(int col, int width);
    /// The table was replaced or reshaped; the grid re-reads widths.
    void layoutReplaced();

private:
    void shrinkToOneEmptyRow();
    void notifyRowChanged(int row);

    std::vector<CellColumn> m_columns;
    std::vector<int> m_widths;
    int m_rowCount = 2;
    int m_cursor = 1;
    int m_selectCol = 1;
    int m_selectRow = 1;
    CellRect m_selection;
    QString m_error;
    int m_bulkDepth = 0;
    bool m_bulkMovedCell = false;
};
