#pragma once

#include "app/tablecommands/TableCommandsInterfaces.h"

#include <QDialog>
#include <QPointer>

class QSpinBox;
class QPushButton;

/// The copies dialog: how many tags to print for the selected row, 2 to 100.
/// Enter in the number field closes it with OK.
class TCrMetka_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrMetka_(QWidget *parent = nullptr);
    int count() const;
    QSpinBox *countField() const { return m_count; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *closeButton() const { return m_close; }

private:
    QSpinBox *m_count;
    QPushButton *m_ok;
    QPushButton *m_close;
};

/// CopiesAsker shown as TCrMetka_, centred on the screen, over the given window.
class MetkaCopiesAsker : public CopiesAsker
{
public:
    explicit MetkaCopiesAsker(QWidget *owner = nullptr) : m_owner(owner) {}
    std::optional<int> askCopies() override;

private:
    QPointer<QWidget> m_owner;
};
