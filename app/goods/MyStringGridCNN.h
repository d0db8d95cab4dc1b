#pragma once

#include "app/goods/GoodsTable.h"
#include "app/goods/GoodsTableModel.h"

#include <QPoint>
#include <QTableView>

/// The grid that shows a goods table: a view over the table's model, the field names as its
/// header, the marks column fixed in place at the left.
///
/// The grid keeps the table's current cell and selection in step with its own, moves whole
/// columns when a header is dragged, and implements the editing gestures of the goods table:
/// a second click on the same cell opens the editor, typing starts editing, Shift and dragging
/// select instead, Down on the last row appends a row, Esc puts back the text the cell had.
class TMyStringGridCNN : public QTableView
{
    Q_OBJECT
public:
    explicit TMyStringGridCNN(QWidget *parent = nullptr);

    void setTable(GoodsTable *table);
    GoodsTable *table() const { return m_table; }

    /// Whether the in-place editor may open (switched by clicks and keys as the gestures say).
    bool editingOn() const { return m_editingOn; }
    /// Widens the columns whose header or cells (the first rows) the grid's font cuts; never narrows.
    void widenColumnsToTexts();
    /// The copy of the marks column shown over the left edge while the table is scrolled sideways.
    const QTableView *marksColumn() const { return m_marks; }

signals:
    /// A cell became current, by the user or by code (table coordinates).
    void OnSelectCellEx(int col, int row);
    /// The Insert key was released.
    void insertReleased();
    /// A cell was double-clicked (table coordinates).
    void cellDoubleClicked(int col, int row);
    /// The edited text changed (each keystroke and the closing of the editor).
    void cellEdited(int col, int row);
    /// The editor closed with its text kept (not with Esc).
    void editFinished(int col, int row);
    /// A header was clicked and released without dragging: sort by that column.
    void headerClicked(int col);
    /// A column was moved by dragging its header.
    void columnMoved();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// Rows follow the font's height.
    void changeEvent(QEvent *event) override;
    void updateGeometries() override;

private:
    void setEditingOn(bool on);
    int headerTextWidth(int col) const;
    void createMarksColumn();
    /// Shows the marks column over the left edge while column 0 is scrolled out of view.
    void placeMarksColumn();
    void showOnlyTheMarks();
    void widenColumnToHeader(int col);
    void applyWidths();
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void onSectionResized(int logical, int oldSize, int newSize);
    void moveToCell(int col, int row);
    void restoreRememberedText();
    void commitKeystroke(QWidget *editor);
    void headerReleased(QMouseEvent *event);

    GoodsTable *m_table = nullptr;
    GoodsTableModel *m_model = nullptr;
    QTableView *m_marks = nullptr;
    bool m_editingOn = false;
    bool m_syncing = false;
    QModelIndex m_previousClick;
    // The text a cell had when its editor opened, for Esc.
    bool m_hasRemembered = false;
    int m_rememberedCol = 0;
    int m_rememberedRow = 0;
    QString m_rememberedText;
    // The cell whose editor is open (-1 for none).
    int m_editCol = -1;
    int m_editRow = -1;
    // Header-press flag for sorting by a click on a header.
    bool m_headerPressed = false;
};
