#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

// The visible buttons, check boxes and radio buttons of a window that lack an access letter, and
// those whose letter another control of the window has already. Empty when the window is right.
inline QStringList accessLetterFaults(const QWidget *window)
{
    QStringList faults;
    QList<QKeySequence> letters;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->window() != window || !button->isVisible() || button->text().isEmpty())
            continue;
        // Tool buttons show icons; a caption without a letter ("20%", a format sample) has none to give.
        if (qobject_cast<QToolButton *>(button) || !std::any_of(button->text().cbegin(), button->text().cend(), [](QChar c) { return c.isLetter(); }))
            continue;
        const QKeySequence letter = QKeySequence::mnemonic(button->text());
        if (letter.isEmpty())
            faults << QStringLiteral("no letter: ") + button->text();
        else if (letters.contains(letter))
            faults << QStringLiteral("letter taken: ") + button->text();
        letters << letter;
    }
    return faults;
}
