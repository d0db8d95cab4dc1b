#pragma once

#include "DesignerWindow.h"

class QPushButton;
class QToolButton;

/// The simple designer window of NewEditCen: a new template, the help, and the field list with
/// "+", which types the chosen field's placeholder at the cursor.
class TCrCNN_ : public DesignerWindow
{
    Q_OBJECT
public:
    explicit TCrCNN_(QWidget *parent = nullptr);

    QPushButton *newTemplateButton() const { return m_newTemplate; }
    QToolButton *addFieldButton() const { return m_addField; }

    /// "+": the placeholder at the cursor, wherever it is.
    void AddField();

private:
    QPushButton *m_newTemplate = nullptr;
    QToolButton *m_addField = nullptr;
};
