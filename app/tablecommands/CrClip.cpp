#include "CrClip.h"

#include "app/goods/MyStringGridCNN.h"
#include "app/tablecommands/ClipboardImport.h"
#include "shared/prompts/AccessLetters.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TCrClip_::TCrClip_(GoodsTable &preview, QList<PreviewHeader> headers, QWidget *parent)
    : QDialog(parent)
    , m_preview(preview)
    , m_headers(std::move(headers))
    , m_grid(new TMyStringGridCNN(this))
    , m_instruction(new QLabel(InstructionText(), this))
    , m_paste(new QPushButton(QStringLiteral("Вставить"), this))
    , m_cancel(new QPushButton(QStringLiteral("Отменить"), this))
{
    setWindowTitle(QStringLiteral("Просмотр и настройка данных, копируемых через буфер объмена"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    m_grid->setFont(font);
    m_grid->setTable(&m_preview);
    // The grid moves the data with its header; the header list then puts every header text and
    // width back in its place, so dragging a column assigns its data to another field.
    connect(m_grid, &TMyStringGridCNN::columnMoved, this, &TCrClip_::restoreHeaders);
    // The grid keeps Esc for itself (putting back an edited text in the goods table); here the
    // grid always has the focus, so Esc would never reach "Отменить". An open cell editor
    // still takes Esc first and only closes.
    m_grid->installEventFilter(this);
    // Arrows walk the cells; Tab goes on to the buttons, as in the other import previews.
    m_grid->setTabKeyNavigation(false);

    // As tall as its wrapped lines need at the window's width, never cut.
    m_instruction->setWordWrap(true);
    m_instruction->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_instruction->setMargin(2);
    m_instruction->setAutoFillBackground(true);
    QPalette palette = m_instruction->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_instruction->setPalette(palette);
    m_instruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_instruction->setIndent(4);

    m_paste->setDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_paste, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_paste);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_instruction);
    layout->addLayout(buttons);
    resize(800, 500);
    setWindowState(windowState() | Qt::WindowMaximized);
    GiveAccessLetters(this);
}

QString TCrClip_::InstructionText()
{
    return QStringLiteral("Переместите данные соответственно заголовкам колонок таблицы по смыслу. ")
        + QLatin1Char('\n')
        + QStringLiteral("Для этого левой кн. мышки нажмите на заголовок выбранной колонки и, не "
                         "отпуская ее, переместите мышку и данные на новое место. Затем отпустите "
                         "левую кн. мыши.")
        + QLatin1Char('\n')
        + QStringLiteral("С клавиатуры: Ctrl+Shift+стрелка влево или вправо переносит данные колонки "
                         "с выделенной ячейкой на одно место.");
}

void TCrClip_::moveCurrentColumn(int step)
{
    const QModelIndex current = m_grid->currentIndex();
    const int from = current.column();
    const int to = from + step;
    // The marks column stays first, as when a header is dragged.
    if (!current.isValid() || from < 1 || to < 1 || to >= m_preview.ColumnCount())
        return;
    m_preview.MoveColumn(from, to);
    restoreHeaders();
    m_grid->setCurrentIndex(m_grid->model()->index(current.row(), to));
}

bool TCrClip_::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *press = static_cast<QKeyEvent *>(event);
        const int key = press->key();
        if ((key == Qt::Key_Left || key == Qt::Key_Right)
            && press->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
            moveCurrentColumn(key == Qt::Key_Left ? -1 : 1);
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Down on the last row would append a row as in the goods table, but only the copied
        // lines are written, so whatever the user typed there would be lost.
        if (key == Qt::Key_Down && m_grid->currentIndex().isValid()
            && m_grid->currentIndex().row() == m_grid->model()->rowCount() - 1)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TCrClip_::restoreHeaders()
{
    ClipboardImport::ApplyHeaders(m_preview, m_headers);
}

bool ClipboardPreviewWindow::show(GoodsTable &preview, const QList<PreviewHeader> &headers)
{
    TCrClip_ window(preview, headers, m_owner);
    return window.exec() == QDialog::Accepted;
}
