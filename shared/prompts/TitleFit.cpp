#include "TitleFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace {

int titleWidth(const QWidget *window)
{
    // Title bars draw in a bold face of about the application's size; room is left for the
    // icon and the window buttons.
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) * 11 / 10 + 140;
}

} // namespace

void FitWidthToTitle(QWidget *window)
{
    const int wanted = titleWidth(window);
    // A window of fixed size is widened too.
    if (window->maximumWidth() < wanted)
        window->setMaximumWidth(wanted);
    if (window->minimumWidth() < wanted)
        window->setMinimumWidth(wanted);
    if (window->width() < wanted)
        window->resize(wanted, window->height());
}

MessageBoxTitleFit::MessageBoxTitleFit(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool MessageBoxTitleFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *box = qobject_cast<QMessageBox *>(watched)) {
            // The box fixes its size to its contents whenever they change, so its text gets
            // the room the caption needs.
            QPointer<QMessageBox> shown(box);
            QMetaObject::invokeMethod(
                this,
                [shown] {
                    auto *label = shown ? shown->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")) : nullptr;
                    const int missing = shown ? titleWidth(shown) - shown->width() : 0;
                    if (label && missing > 0)
                        label->setMinimumWidth(label->width() + missing);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}
