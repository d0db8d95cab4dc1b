#pragma once

#include <QDialog>

class QFrame;

/// "Краткая инструкция": the short instructions, two panels of numbered lines; "Подробней..."
/// opens the template help. Opens maximised.
class TCrInstr_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrInstr_(QWidget *parent = nullptr);

    /// The lines of the panels, in order, as shown.
    static QStringList WorkLines();
    static QStringList ExtraLines();

private:
    QFrame *panel(const QString &heading, const QList<QWidget *> &lines);
    QWidget *line(const QString &text, const QList<QWidget *> &after, bool textExpands);
};
