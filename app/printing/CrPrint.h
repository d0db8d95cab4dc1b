#pragma once

#include "PrintRun.h"

#include <QDialog>

class QLabel;
class QRadioButton;
class QTimer;

/// The question after a print run: open the tag document in the word processor or send it to
/// the printer. An optional pause confirms the dialog by itself after that many seconds, unless
/// the user clicks a choice first.
class TCrPrint_ : public QDialog
{
    Q_OBJECT
public:
    /// storedDestination: the last choice (0 word processor, 1 printer; anything else counts as
    /// 0). pauseSeconds <= 0: no countdown. tickMilliseconds is one countdown step (tests shorten it).
    TCrPrint_(int storedDestination, int pauseSeconds, QWidget *parent = nullptr, int tickMilliseconds = 1000);

    /// After the dialog closed: 0 word processor, 1 printer, 2 nothing (cancelled).
    int destination() const;
    /// The choice stored by "OK" (0 or 1); the value given when it was not pressed.
    int storedDestination() const { return m_stored; }
    bool countdownRunning() const;
    int secondsLeft() const { return m_countdown; }

    QRadioButton *wordButton() const { return m_word; }
    QRadioButton *printerButton() const { return m_printer; }
    QLabel *pauseLabel() const { return m_pauseLabel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tick();
    void confirm();
    void stopCountdown();
    void showCountdown();

    QRadioButton *m_word = nullptr;
    QRadioButton *m_printer = nullptr;
    QLabel *m_pauseLabel = nullptr;
    QTimer *m_timer = nullptr;
    int m_countdown = 0;
    int m_stored = 0;
};

/// Shows the dialog modally. Returns 0, 1 or 2; after "OK" storedDestination holds the choice
/// (the caller keeps it under the setting "Вывод на принтер"), after "Отмена" it is unchanged.
int AskPrintDestination(int &storedDestination, int pauseSeconds, QWidget *parent = nullptr,
                        int tickMilliseconds = 1000);

/// The print run's destination question answered by the dialog.
class DialogPrintDestination : public PrintDestination
{
public:
    DialogPrintDestination(int &storedDestination, int pauseSeconds, QWidget *parent)
        : m_stored(storedDestination), m_pause(pauseSeconds), m_parent(parent)
    {
    }
    int askDestination() override { return AskPrintDestination(m_stored, m_pause, m_parent); }

private:
    int &m_stored;
    int m_pause;
    QWidget *m_parent;
};

/// The print run's shell actions through the desktop: Shell::openFile and Shell::printFile.
class DesktopShellActions : public ShellActions
{
public:
    bool openFile(const QString &path, QString *error) override;
    bool printFile(const QString &path, QString *error) override;
};
