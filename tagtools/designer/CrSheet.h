#pragma once

#include <QDialog>

#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;
struct LabelSheet;

/// "По листу этикеток…": the catalogue's sheets in a table (name, labels on the sheet, label
/// size, across by down) with a search line above it; the chosen sheet's name after OK.
class TCrSheet_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrSheet_(const std::vector<LabelSheet> &sheets, QWidget *parent = nullptr);

    /// The chosen sheet's name; empty while none is chosen.
    QString sheetName() const;
    QLineEdit *searchEdit() const { return m_search; }
    QTableWidget *sheetTable() const { return m_table; }
    QPushButton *okButton() const { return m_ok; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filter(const QString &text);
    void updateOkButton();

    QLineEdit *m_search = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_ok = nullptr;
};
