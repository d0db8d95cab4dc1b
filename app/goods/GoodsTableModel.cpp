/*
 * Turns the table's change signals into the begin/end notifications Qt views need, and answers
 * reads straight from the table, keeping no copy of the cells. An edit passes through setData to
 * SetCell; setData announces nothing itself, so views hear of the change through the table's
 * signals and showCells. Because the counts are read live, each "about to" signal has to arrive
 * before the table changes its shape, and its pair afterwards.
 */
#include "GoodsTableModel.h"

#include <algorithm>

GoodsTableModel::GoodsTableModel(GoodsTable &table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(&table)
{
    // destroyed comes from the QObject destructor, when the table's own members are already gone.
    // The pointer is cleared before the reset so that views asking again get zero rows and columns
    // instead of reaching into it.
    connect(&table, &QObject::destroyed, this, [this] {
        m_table = nullptr;
        beginResetModel();
        endResetModel();
    });
    connect(&table, &GoodsTable::cellChanged, this, [this](int col, int row) { showCells(col, row, col, row); });
    connect(&table, &GoodsTable::cellsChanged, this, &GoodsTableModel::showCells);
    connect(&table, &GoodsTable::tableAboutToBeReset, this, &GoodsTableModel::beginResetModel);
    connect(&table, &GoodsTable::tableReset, this, &GoodsTableModel::endResetModel);
    // Table row 3 is announced as model row 2; columns below need no such shift.
    connect(&table, &GoodsTable::rowAboutToBeAdded, this,
            [this](int row) { beginInsertRows(QModelIndex(), row - 1, row - 1); });
    connect(&table, &GoodsTable::rowAdded, this, &GoodsTableModel::endInsertRows);
    connect(&table, &GoodsTable::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row - 1, row - 1); });
    connect(&table, &GoodsTable::rowRemoved, this, &GoodsTableModel::endRemoveRows);
    connect(&table, &GoodsTable::columnAboutToBeAdded, this,
            [this](int col) { beginInsertColumns(QModelIndex(), col, col); });
    connect(&table, &GoodsTable::columnAdded, this, &GoodsTableModel::endInsertColumns);
    connect(&table, &GoodsTable::columnAboutToBeRemoved, this,
            [this](int col) { beginRemoveColumns(QModelIndex(), col, col); });
    connect(&table, &GoodsTable::columnRemoved, this, &GoodsTableModel::endRemoveColumns);
}

// Table rows to model rows: the header row is the horizontal header.
void GoodsTableModel::showCells(int left, int top, int right, int bottom)
{
    if (top == 0)
        emit headerDataChanged(Qt::Horizontal, left, right);
    // Rows 0 to 3 give model rows 0 to 2; a change of the header row alone gives last = -1, so no
    // dataChanged goes out.
    const int first = std::max(top, 1) - 1;
    const int last = bottom - 1;
    if (last >= first)
        emit dataChanged(index(first, left), index(last, right), {Qt::DisplayRole, Qt::EditRole});
}

int GoodsTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() || !m_table ? 0 : m_table->RowCountWithHeader() - 1;
}

int GoodsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_table ? 0 : m_table->ColumnCount();
}

QVariant GoodsTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_table || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_table->Cell(index.column(), index.row() + 1);
}

bool GoodsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_table || !index.isValid() || role != Qt::EditRole)
        return false;
    m_table->SetCell(index.column(), index.row() + 1, value.toString());
    return true;
}

QVariant GoodsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_table || role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_table->FieldName(section);
    // The vertical header shows the table row number, so the first data row reads 1.
    return section + 1;
}

Qt::ItemFlags GoodsTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}
