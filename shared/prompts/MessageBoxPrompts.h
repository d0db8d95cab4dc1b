#pragma once

#include "Prompts.h"

#include <QPointer>
#include <QWidget>

/// Prompts shown as the program's message boxes and input boxes, owned by a window.
class MessageBoxPrompts : public Prompts
{
public:
    explicit MessageBoxPrompts(QWidget *owner = nullptr) : m_owner(owner) {}
    bool confirm(const QString &text) override;
    void inform(const QString &text) override;
    bool askText(const QString &title, const QString &prompt, QString &text) override;

private:
    QPointer<QWidget> m_owner;
};
