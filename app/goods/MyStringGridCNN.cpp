#include "MyStringGridCNN.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>

namespace {

// Stores every keystroke at once, so the row is recomputed while the user types.
class LiveEditDelegate : public QStyledItemDelegate
{
public:
    LiveEditDelegate(QObject *parent, std::function<void(QWidget *)> typed)
        : QStyledItemDelegate(parent), m_typed(std::move(typed))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            connect(line, &QLineEdit::textEdited, this, [this, line] { m_typed(line); });
        return editor;
    }

private:
    std::function<void(QWidget *)> m_typed;
};

// The header row: it cannot be selected, and it reports a release only after it has finished
// with it, so that a column moved by that release has already cleared the header-press flag.
class GridHeader : public QHeaderView
{
public:
    explicit GridHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        // A clickable header would select the whole column and move the current cell.
        setSectionsClickable(false);
    }

    std::function<void(QMouseEvent *)> released;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QHeaderView::mouseReleaseEvent(event);
        if (released)
            released(event);
    }
};

} // namespace

TMyStringGridCNN::TMyStringGridCNN(QWidget *parent)
    : QTableView(parent)
{
    auto *header = new GridHeader(this);
    header->released = [this](QMouseEvent *event) { headerReleased(event); };
    setHorizontalHeader(header);
    setItemDelegate(new LiveEditDelegate(this, [this](QWidget *editor) { commitKeystroke(editor); }));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->viewport()->installEventFilter(this);
    // The header row is the grid's fixed row, drawn silver.
    horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background-color: #c0c0c0; border: 0; border-right: 1px solid #808080;"
        " border-bottom: 1px solid #808080; padding: 1px 3px; }"));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setToolTip(QStringLiteral("Выберите строку нажатием кл. \"Insert\" или двойным нажантием мыши"));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TMyStringGridCNN::onSectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TMyStringGridCNN::onSectionResized);
    createMarksColumn();
}

void TMyStringGridCNN::createMarksColumn()
{
    // The marks stay in view when the table scrolls sideways, as a frozen first column does:
    // a second view of column 0 over the left edge, sharing the selection, taking no focus.
    // Sideways the table scrolls by pixels, so no column is ever hidden under it for good.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_marks = new QTableView(this);
    m_marks->setObjectName(QStringLiteral("marksColumn"));
    m_marks->setFocusPolicy(Qt::NoFocus);
    m_marks->setFrameShape(QFrame::NoFrame);
    m_marks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_marks->setSelectionMode(selectionMode());
    m_marks->setSelectionBehavior(selectionBehavior());
    m_marks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_marks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_marks->setContextMenuPolicy(Qt::NoContextMenu);
    m_marks->verticalHeader()->hide();
    m_marks->verticalHeader()->setMinimumSectionSize(10);
    m_marks->horizontalHeader()->setStyleSheet(horizontalHeader()->styleSheet());
    m_marks->horizontalHeader()->setSectionsClickable(false);
    m_marks->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_marks->setWordWrap(false);
    m_marks->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_marks->verticalScrollBar(), &QScrollBar::setValue);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TMyStringGridCNN::placeMarksColumn);
    connect(m_marks, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        emit cellDoubleClicked(index.column(), index.row() + 1);
    });
}

void TMyStringGridCNN::showOnlyTheMarks()
{
    if (!m_table)
        return;
    for (int col = 0; col < m_table->ColumnCount(); ++col)
        m_marks->setColumnHidden(col, col != 0);
    m_marks->setColumnWidth(0, columnWidth(0));
}

void TMyStringGridCNN::placeMarksColumn()
{
    const bool scrolled = m_table && horizontalScrollBar()->value() > 0;
    m_marks->setVisible(scrolled);
    if (!scrolled)
        return;
    m_marks->setFont(font());
    m_marks->setPalette(palette());
    m_marks->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_marks->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_marks->setColumnWidth(0, columnWidth(0));
    m_marks->setGeometry(viewport()->x(), horizontalHeader()->y(), columnWidth(0) + 1,
                         horizontalHeader()->height() + viewport()->height());
    m_marks->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_marks->raise();
}

void TMyStringGridCNN::updateGeometries()
{
    QTableView::updateGeometries();
    if (m_marks)
        placeMarksColumn();
}

void TMyStringGridCNN::setTable(GoodsTable *table)
{
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    GoodsTableModel *old = m_model;
    m_table = table;
    // Before the model's own handler, which resets the model once the table is gone.
    connect(table, &QObject::destroyed, this, [this] { m_table = nullptr; });
    m_model = new GoodsTableModel(*table, this);
    setModel(m_model);
    m_marks->setModel(m_model);
    m_marks->setSelectionModel(selectionModel());
    delete old;
    showOnlyTheMarks();
    connect(m_model, &GoodsTableModel::modelReset, this, &TMyStringGridCNN::showOnlyTheMarks);
    connect(table, &GoodsTable::layoutReplaced, this, &TMyStringGridCNN::showOnlyTheMarks);
    connect(m_model, &GoodsTableModel::columnsInserted, this, &TMyStringGridCNN::showOnlyTheMarks);
    connect(table, &GoodsTable::currentCellRequested, this, &TMyStringGridCNN::moveToCell);
    connect(table, &GoodsTable::layoutReplaced, this, &TMyStringGridCNN::applyWidths);
    // A new column is as wide as its name, so the header does not read "Цена с на".
    connect(m_model, &GoodsTableModel::columnsInserted, this, [this](const QModelIndex &, int first, int last) {
        for (int col = first; col <= last; ++col)
            widenColumnToHeader(col);
    });
    connect(m_model, &GoodsTableModel::modelReset, this, [this] {
        // Sorting, undo or loading put other rows under the remembered cell: Esc must not
        // write the old text into one of them.
        m_hasRemembered = false;
        if (!m_table)
            return;
        applyWidths();
        moveToCell(m_table->SelectCol(), m_table->SelectRow());
    });
    connect(table, &GoodsTable::columnWidthChanged, this, [this](int col, int width) {
        m_syncing = true;
        horizontalHeader()->resizeSection(col, width);
        m_syncing = false;
    });
    applyWidths();
    moveToCell(table->SelectCol(), table->SelectRow());
}

void TMyStringGridCNN::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(std::max(18, fontMetrics().height() + 4));
}

int TMyStringGridCNN::headerTextWidth(int col) const
{
    // The header's padding of 3 px each side and its line.
    return horizontalHeader()->fontMetrics().horizontalAdvance(m_table->Cell(col, 0)) + 10;
}

void TMyStringGridCNN::widenColumnToHeader(int col)
{
    if (m_table && col > 0 && col < m_table->ColumnCount() && headerTextWidth(col) > m_table->ColumnWidth(col))
        m_table->SetColumnWidth(col, headerTextWidth(col));
}

void TMyStringGridCNN::widenColumnsToTexts()
{
    if (!m_table)
        return;
    // The first rows stand for the rest: measuring 100,000 rows would stall the window.
    constexpr int MeasuredRows = 2000;
    const QFontMetrics cells = fontMetrics();
    const int rows = std::min(m_table->RowCountWithHeader(), MeasuredRows);
    for (int col = 1; col < m_table->ColumnCount(); ++col) {
        // Cell texts have a margin of 3 px each side.
        int needed = headerTextWidth(col);
        for (int row = 1; row < rows; ++row)
            needed = std::max(needed, cells.horizontalAdvance(m_table->Cell(col, row)) + 8);
        if (needed > m_table->ColumnWidth(col))
            m_table->SetColumnWidth(col, needed);
    }
}

void TMyStringGridCNN::applyWidths()
{
    if (!m_table)
        return;
    m_syncing = true;
    for (int col = 0; col < m_table->ColumnCount(); ++col)
        horizontalHeader()->resizeSection(col, m_table->ColumnWidth(col));
    m_syncing = false;
}

void TMyStringGridCNN::onSectionResized(int logical, int, int newSize)
{
    if (m_syncing)
        return;
    // Dragging a column's border is no click on its header.
    m_headerPressed = false;
    if (m_table)
        m_table->SetColumnWidth(logical, newSize);
}

void TMyStringGridCNN::onSectionMoved(int, int oldVisual, int newVisual)
{
    // The header only moved a picture of the column: put the picture back and move the data,
    // so display order, data order and the saved file stay one and the same.
    QHeaderView *header = horizontalHeader();
    m_syncing = true;
    {
        const QSignalBlocker blocker(header);
        header->moveSection(newVisual, oldVisual);
    }
    m_syncing = false;
    m_headerPressed = false;
    // The marks column stays first: it cannot be moved, and nothing can be moved before it.
    if (!m_table || oldVisual == 0 || newVisual == 0)
        return;
    const int selectCol = m_table->SelectCol();
    m_table->MoveColumn(oldVisual, newVisual);
    if (selectCol == oldVisual)
        m_table->SelectCell(newVisual, m_table->SelectRow());
    emit columnMoved();
}

void TMyStringGridCNN::moveToCell(int col, int row)
{
    if (!m_table || !model())
        return;
    const QModelIndex index = model()->index(row - 1, col);
    if (!index.isValid())
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    scrollTo(index);
    m_table->NoteSelection({col, row, col, row});
}

void TMyStringGridCNN::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_table || !current.isValid())
        return;
    const int col = current.column();
    const int row = current.row() + 1;
    if (!m_hasRemembered || m_rememberedCol != col || m_rememberedRow != row)
        m_hasRemembered = false;
    m_table->NoteCurrentCell(col, row);
    emit OnSelectCellEx(col, row);
}

void TMyStringGridCNN::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (!m_table || m_syncing)
        return;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty())
        return;
    CellRect rect{INT_MAX, INT_MAX, -1, -1};
    for (const QItemSelectionRange &range : selection) {
        rect.left = std::min(rect.left, range.left());
        rect.right = std::max(rect.right, range.right());
        rect.top = std::min(rect.top, range.top() + 1);
        rect.bottom = std::max(rect.bottom, range.bottom() + 1);
    }
    m_table->NoteSelection(rect);
}

void TMyStringGridCNN::setEditingOn(bool on)
{
    m_editingOn = on;
    setEditTriggers(on ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

void TMyStringGridCNN::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool sameCell = index.isValid() && index == m_previousClick;
    m_previousClick = index;
    setEditingOn(sameCell);
    QTableView::mousePressEvent(event);
    if (sameCell && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier)
        QAbstractItemView::edit(index);
}

void TMyStringGridCNN::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier)
        setEditingOn(false);
    QTableView::mouseMoveEvent(event);
}

void TMyStringGridCNN::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton)
        emit cellDoubleClicked(index.column(), index.row() + 1);
    event->accept();
}

void TMyStringGridCNN::keyPressEvent(QKeyEvent *event)
{
    // Shift+F10 opens the context menu as the Menu key does, at the current cell.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QRect cell = visualRect(currentIndex());
        const QPoint at = cell.isValid() ? cell.center() : QPoint(4, 4);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport(), &menu);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Shift) {
        setEditingOn(false);
        QTableView::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        restoreRememberedText();
        event->accept();
        return;
    }
    // Insert toggles a mark on release; it must not open the editor on press.
    if (event->key() == Qt::Key_Insert) {
        event->accept();
        return;
    }
    // Every key but Shift itself switches editing on: a capital letter or "+" typed with Shift
    // starts editing too. Shift with an arrow still extends the selection, since arrows never
    // open the editor.
    setEditingOn(true);
    if (event->key() == Qt::Key_Down && m_table && currentIndex().isValid()
        && currentIndex().row() + 1 == m_table->RowCountWithHeader() - 1) {
        m_table->AddRow();
    }
    QTableView::keyPressEvent(event);
}

void TMyStringGridCNN::keyboardSearch(const QString &)
{
    // A typed character belongs to the cell editor; jumping to a row that starts with it would
    // send the rest of the typing into another row.
}

void TMyStringGridCNN::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Insert && !event->isAutoRepeat()) {
        emit insertReleased();
        event->accept();
        return;
    }
    QTableView::keyReleaseEvent(event);
}

bool TMyStringGridCNN::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger != QAbstractItemView::AllEditTriggers && trigger != QAbstractItemView::SelectedClicked
        && !m_editingOn)
        return false;
    // The key that opens the editor is typed into it before the base class returns, so the text
    // to put back is taken first.
    const QString before = m_table && index.isValid() ? m_table->Cell(index.column(), index.row() + 1) : QString();
    const bool wasEditing = state() == QAbstractItemView::EditingState;
    // Known before the base class opens the editor: the key that opens it is its first keystroke.
    if (!wasEditing && index.isValid()) {
        m_editCol = index.column();
        m_editRow = index.row() + 1;
    }
    const bool opened = QTableView::edit(index, trigger, event);
    if (!wasEditing && !(opened && state() == QAbstractItemView::EditingState))
        m_editCol = m_editRow = -1;
    if (opened && m_table && !wasEditing && state() == QAbstractItemView::EditingState) {
        // A double click whose first click opened the editor still marks the row.
        if (QWidget *editor = indexWidget(index))
            editor->installEventFilter(this);
        m_hasRemembered = true;
        m_rememberedCol = index.column();
        m_rememberedRow = index.row() + 1;
        m_rememberedText = before;
    }
    return opened;
}

// A keystroke is one reported edit; the commit that comes with closing the editor is not, the
// closing itself is. So "10" typed and Enter run the row's formulas three times.
void TMyStringGridCNN::commitKeystroke(QWidget *editor)
{
    QTableView::commitData(editor);
    if (m_editCol >= 0)
        emit cellEdited(m_editCol, m_editRow);
}

void TMyStringGridCNN::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool escaped = hint == QAbstractItemDelegate::RevertModelCache;
    // The editor's own cell: when a click moves to another cell, that one is current already.
    const int col = m_editCol;
    const int row = m_editRow;
    m_editCol = m_editRow = -1;
    QTableView::closeEditor(editor, hint);
    if (escaped) {
        restoreRememberedText();
    } else if (col >= 0) {
        emit cellEdited(col, row);
        emit editFinished(col, row);
    }
}

void TMyStringGridCNN::restoreRememberedText()
{
    if (!m_table || !m_hasRemembered)
        return;
    const QModelIndex index = currentIndex();
    if (!index.isValid() || index.column() != m_rememberedCol || index.row() + 1 != m_rememberedRow)
        return;
    if (!m_rememberedText.isEmpty()) {
        m_table->SetCell(m_rememberedCol, m_rememberedRow, m_rememberedText);
        emit cellEdited(m_rememberedCol, m_rememberedRow);
    }
    setEditingOn(true);
}

void TMyStringGridCNN::headerReleased(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A column moved by this drag has cleared the flag already.
    const QPoint pos = event->position().toPoint();
    const bool inHeader = pos.y() >= 0 && pos.y() <= horizontalHeader()->height();
    const int col = horizontalHeader()->logicalIndexAt(pos.x());
    const bool pressed = m_headerPressed;
    m_headerPressed = false;
    if (pressed && inHeader && col >= 0)
        emit headerClicked(col);
}

bool TMyStringGridCNN::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched != horizontalHeader()->viewport()
        && watched != viewport() && currentIndex().isValid()) {
        const QModelIndex index = currentIndex();
        emit cellDoubleClicked(index.column(), index.row() + 1);
        return true;
    }
    // The second press of a double click comes as a double-click event; it is a press all the same.
    if (watched == horizontalHeader()->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_headerPressed = mouse->position().y() <= horizontalHeader()->height();
    }
    return QTableView::eventFilter(watched, event);
}
