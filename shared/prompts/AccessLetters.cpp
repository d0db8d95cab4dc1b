#include "AccessLetters.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

// The marked letter of a caption, upper case; a null QChar when it has none ("&&" is a plain &).
QChar marked(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        ++i;
    }
    return {};
}

// Where the letter goes: the start of a word first, then anywhere; -1 when every letter is taken
// or the caption has none (a format sample such as "[00]").
qsizetype freeLetter(const QString &caption, const QList<QChar> &taken)
{
    for (int wordStartsOnly = 1; wordStartsOnly >= 0; --wordStartsOnly) {
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar c = caption[i];
            if (!c.isLetter() || taken.contains(c.toUpper()))
                continue;
            const bool wordStart = i == 0 || !caption[i - 1].isLetterOrNumber();
            if (wordStart || !wordStartsOnly)
                return i;
        }
    }
    return -1;
}

bool ownedBy(const QWidget *control, const QWidget *window) { return control->window() == window; }

// The labels of a form layout name their fields; the field becomes the label's buddy.
void giveFormLabelsBuddies(QWidget *window)
{
    for (QFormLayout *form : window->findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *labelItem = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem *fieldItem = form->itemAt(row, QFormLayout::FieldRole);
            auto *label = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
            QWidget *field = fieldItem ? fieldItem->widget() : nullptr;
            if (label && field && !label->buddy() && field->focusPolicy() != Qt::NoFocus)
                label->setBuddy(field);
        }
    }
}

void assign(QWidget *window)
{
    giveFormLabelsBuddies(window);
    // A caption and the means to change it, in the window's order of creation.
    struct Control
    {
        QString text;
        std::function<void(const QString &)> setText;
    };
    std::vector<Control> controls;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!ownedBy(button, window) || button->text().isEmpty())
            continue;
        // A tool button showing only its icon has no caption to underline.
        if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            continue;
        controls.push_back({button->text(), [button](const QString &text) { button->setText(text); }});
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (ownedBy(label, window) && label->buddy() && !label->text().isEmpty() && label->textFormat() != Qt::RichText)
            controls.push_back({label->text(), [label](const QString &text) { label->setText(text); }});
    }
    QList<QChar> taken;
    for (const Control &control : controls) {
        if (const QChar letter = marked(control.text); !letter.isNull())
            taken << letter;
    }
    // The menus and tabs of the window answer to Alt and a letter too.
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        for (const QAction *action : bar->actions()) {
            if (const QChar letter = marked(action->text()); !letter.isNull())
                taken << letter;
        }
    }
    for (QTabBar *tabs : window->findChildren<QTabBar *>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (const QChar letter = marked(tabs->tabText(i)); !letter.isNull())
                taken << letter;
        }
    }
    for (const Control &control : controls) {
        if (!marked(control.text).isNull())
            continue;
        QString text = control.text;
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const qsizetype at = freeLetter(text, taken);
        if (at < 0)
            continue;
        taken << text[at].toUpper();
        text.insert(at, QLatin1Char('&'));
        control.setText(text);
    }
}

class ShowWatch : public QObject
{
public:
    explicit ShowWatch(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            assign(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void GiveAccessLetters(QWidget *window)
{
    assign(window);
    // One watch per window, however many constructors of a class chain call this.
    const char *watched = "accessLettersWatched";
    if (!window->property(watched).toBool()) {
        window->setProperty(watched, true);
        new ShowWatch(window);
    }
}

QString WithoutAccessLetter(const QString &caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}
