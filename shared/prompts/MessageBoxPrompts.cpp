#include "MessageBoxPrompts.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {
const QString Caption = QStringLiteral("Внимание!");
}

bool MessageBoxPrompts::confirm(const QString &text)
{
    return QMessageBox::question(m_owner, Caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

void MessageBoxPrompts::inform(const QString &text)
{
    QMessageBox::warning(m_owner, Caption, text, QMessageBox::Ok);
}

bool MessageBoxPrompts::askText(const QString &title, const QString &prompt, QString &text)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(m_owner, title, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}
