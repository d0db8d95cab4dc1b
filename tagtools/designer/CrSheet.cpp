/*
 * Lets the user pick one label sheet from a table that a search line narrows down. The constructor
 * fills a row for each sheet and stores a search key without spaces in its cells; typing hides the
 * rows whose key does not match. The table's selection is the only record of the choice:
 * sheetName() reads it back and counts a selected but hidden row as no choice. The filter, the
 * double click and the OK button all rely on that one test.
 */
#include "CrSheet.h"

#include "shared/labelsheets/LabelSheets.h"
#include "shared/prompts/AccessLetters.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Six significant digits without trailing zeros: 70.0 gives "70". The decimal sign follows the
// default locale, so 63.5 may read "63,5", which is why filter() accepts both signs.
QString millimetres(double value)
{
    return QLocale().toString(value, 'g', 6);
}

} // namespace

TCrSheet_::TCrSheet_(const std::vector<LabelSheet> &sheets, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Шаблон по листу этикеток"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *searchLabel = new QLabel(QStringLiteral("&Найти лист:"), this);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("имя или размер, например L7160 или 70x37"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    // Lets eventFilter() see the key presses before the line edit handles them.
    m_search->installEventFilter(this);

    m_table = new QTableWidget(int(sheets.size()), 4, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Лист"), QStringLiteral("Этикеток"),
                                        QStringLiteral("Размер этикетки, мм"), QStringLiteral("Ряды")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // Tab then moves on to the next control instead of walking through the cells.
    m_table->setTabKeyNavigation(false);
    for (int row = 0; row < int(sheets.size()); ++row) {
        const LabelSheet &sheet = sheets[size_t(row)];
        const QString cells[] = {sheet.name, QString::number(sheet.across * sheet.down),
                                 QStringLiteral("%1 x %2").arg(millimetres(sheet.width), millimetres(sheet.height)),
                                 QStringLiteral("%1 x %2").arg(sheet.across).arg(sheet.down)};
        // The four cells of a row carry the same key, name then size: "L7160" with "63,5 x 38,1"
        // is stored as "L716063,5x38,1". filter() reads it from column 0.
        for (int col = 0; col < 4; ++col) {
            auto *item = new QTableWidgetItem(cells[col]);
            if (col > 0)
                item->setTextAlignment(Qt::AlignCenter);
            // Searching "70x37" finds the size however it is written.
            item->setData(Qt::UserRole, QString(cells[0] + QLatin1Char(' ') + cells[2]).remove(QLatin1Char(' ')));
            m_table->setItem(row, col, item);
        }
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("Создать шаблон"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("Рамка ценника получит размер этикетки, а поля страницы и промежутки - "
                                           "размеры листа, так что каждый ценник ляжет на свою этикетку."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    layout->addLayout(searchRow);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(560, 440);

    connect(m_search, &QLineEdit::textChanged, this, &TCrSheet_::filter);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &TCrSheet_::updateOkButton);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!sheetName().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With a row selected from the start, Enter accepts at once. An empty list selects nothing and
    // sends no signal, so the button's state is set by hand below.
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
    updateOkButton();
    m_search->setFocus();
    GiveAccessLetters(this);
}

QString TCrSheet_::sheetName() const
{
    // Whole-row, single selection means that all the selected items share one row, so the first is
    // enough. Hiding a row does not deselect it, hence the second test.
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    if (selected.isEmpty() || m_table->isRowHidden(selected.first()->row()))
        return {};
    return m_table->item(selected.first()->row(), 0)->text();
}

bool TCrSheet_::eventFilter(QObject *watched, QEvent *event)
{
    // Up and down in the search line move through the table, so the keyboard never leaves it.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            // The copy carries no modifiers, so the table sees a plain arrow or page key even with
            // Shift held. Returning true keeps the line edit from handling the key as well.
            QKeyEvent copy(QEvent::KeyPress, key, Qt::NoModifier);
            m_table->setFocus();
            QCoreApplication::sendEvent(m_table, &copy);
            m_search->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCrSheet_::filter(const QString &text)
{
    // Brings the typed text to the form of the stored key: "70 × 37" becomes "70x37".
    const QString wanted = QString(text).remove(QLatin1Char(' ')).replace(QChar(0xd7), QLatin1Char('x'));
    int first = -1;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QString haystack = m_table->item(row, 0)->data(Qt::UserRole).toString();
        // An empty search shows every row. Otherwise the text is tried as typed, with commas for
        // points and with points for commas, so "63.5" finds "63,5".
        const bool shown = wanted.isEmpty() || haystack.contains(wanted, Qt::CaseInsensitive)
            || haystack.contains(QString(wanted).replace(QLatin1Char('.'), QLatin1Char(',')), Qt::CaseInsensitive)
            || haystack.contains(QString(wanted).replace(QLatin1Char(','), QLatin1Char('.')), Qt::CaseInsensitive);
        m_table->setRowHidden(row, !shown);
        if (shown && first < 0)
            first = row;
    }
    // A choice that is still visible stays. If nothing matches, the hidden row remains selected
    // and counts again once the search shows it.
    if (sheetName().isEmpty() && first >= 0)
        m_table->selectRow(first);
    // Hiding or showing the selected row changes sheetName() without a selection signal, so the
    // button is updated here too.
    updateOkButton();
}

void TCrSheet_::updateOkButton()
{
    m_ok->setEnabled(!sheetName().isEmpty());
}
