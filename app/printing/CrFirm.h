#pragma once

#include <QDialog>

class QLineEdit;

/// Lets the user set the firm name printed on every tag.
class TCrFirm_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrFirm_(const QString &firmName, QWidget *parent = nullptr);
    /// The name as entered, without line breaks and at most FirmName::MaxLength characters.
    QString firmName() const;
    QLineEdit *nameEdit() const { return m_edit; }

private:
    QLineEdit *m_edit = nullptr;
};

/// The menu command: shows TCrFirm_ with the stored name and stores the new one on "OK"
/// (a failed write is shown in a message box). True when a name was stored.
bool EditFirmName(QWidget *parent = nullptr);
