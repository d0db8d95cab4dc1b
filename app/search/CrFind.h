#pragma once

#include "TableFinder.h"

#include <QDialog>

class GoodsTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The find dialog "Поиск в таблице": searches the column selected when it opens and moves the
/// current row of the goods table as the user types or presses "Найти далее".
class TCrFind_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrFind_(GoodsTable &table, QWidget *parent = nullptr);

    TableFinder &finder() { return m_finder; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void findNext();

    TableFinder m_finder;
    QLabel *m_columnName = nullptr;
    QLineEdit *m_text = nullptr;
    QCheckBox *m_caseSensitive = nullptr;
    QRadioButton *m_up = nullptr;
    QRadioButton *m_down = nullptr;
    QPushButton *m_findNext = nullptr;
    QPushButton *m_ok = nullptr;
};

/// The find command ("Поиск", Ctrl+F, the find button): shows the dialog modally. OK keeps the
/// row the search reached; Esc or the close box puts the current row back where it was.
void RunFindCommand(GoodsTable &table, QWidget *parent);
