#pragma once

#include "app/pricelist/PriceListTemplates.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class GoodsTable;
class QCheckBox;
class QComboBox;
class QPushButton;
class QScrollArea;

/// "Настройка для прайс-листа": which fields become the columns of the price list, and the
/// editor. Opens with "Word" chosen and the fields offered for it checked (none unless
/// offerFields() was called); choosing the other editor checks the fields offered for that one.
class TCrExpd_ : public QDialog
{
    Q_OBJECT
public:
    /// editTemplate is called by "Редактировать шаблон" with the chosen editor.
    TCrExpd_(const GoodsTable &table, std::function<void(PriceListEditor)> editTemplate, QWidget *parent = nullptr);

    /// The names of the checked fields, in the order of the goods-table columns.
    QStringList fields() const;
    PriceListEditor editor() const;
    /// The fields to check when the editor is chosen (those of the last list made with it);
    /// names the table does not have are left out.
    void offerFields(PriceListEditor editor, const QStringList &fields);

    const QList<QCheckBox *> &fieldBoxes() const { return m_boxes; }
    QComboBox *editorList() const { return m_editor; }
    QPushButton *editTemplateButton() const { return m_editButton; }

private:
    void checkOffered();

    QList<QCheckBox *> m_boxes;
    QStringList m_offered[2];
    QComboBox *m_editor = nullptr;
    QPushButton *m_editButton = nullptr;
};
