#pragma once

#include "app/goods/GoodsTable.h"

#include <QAbstractTableModel>

/// The item model the grid shows over a goods table: model row r is table row r + 1, and the
/// header row appears as the horizontal header. When the table is destroyed first (a window's
/// table member goes before its child grid), the model turns empty.
class GoodsTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit GoodsTableModel(GoodsTable &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void showCells(int left, int top, int right, int bottom);

    GoodsTable *m_table;
};
