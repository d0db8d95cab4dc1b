#pragma once

#include <QObject>

class QWidget;

/// Widens a dialog, when needed, so that the window manager shows its whole caption: a caption
/// wider than the dialog's contents is otherwise cut with an ellipsis in the title bar.
void FitWidthToTitle(QWidget *window);

/// Watches the application while it lives and widens every message box to its caption
/// ("Внимание!" read "Вни…ние!" in a narrow box). A message box sizes itself when shown, so the
/// width is fixed right after.
class MessageBoxTitleFit : public QObject
{
public:
    explicit MessageBoxTitleFit(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
