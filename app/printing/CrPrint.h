#pragma once

#include "PrintRun.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTimer;

/// The question after a print run: open the tag document in the word processor, send it to
/// the printer, or look at it in the print preview. An optional pause confirms the dialog by
/// itself after that many seconds, unless the user clicks a choice first.
class TCrPrint_ : public QDialog
{
    Q_OBJECT
public:
    /// storedDestination: the last choice (0 word processor, 1 printer, 2 preview; anything else
    /// counts as 0). pauseSeconds <= 0: no countdown. tickMilliseconds is one countdown step (tests shorten it).
    TCrPrint_(int storedDestination, int pauseSeconds, QWidget *parent = nullptr, int tickMilliseconds = 1000);

    /// After the dialog closed: 0 word processor, 1 printer, 2 nothing (cancelled), 3 preview.
    int destination() const;
    /// The choice stored by "OK" (0, 1 or 2 for the preview); the value given when it was not pressed.
    int storedDestination() const { return m_stored; }
    bool countdownRunning() const;
    int secondsLeft() const { return m_countdown; }
    /// Lets the user start on a partly used sheet: positions 1 to tagsPerPage, current chosen.
    /// Without a call the choice is hidden and the start is 1.
    void offerStartPosition(int tagsPerPage, int current);
    /// The position of the first tag on the first sheet the user chose (1 = top left).
    int startPosition() const;

    /// The printer chosen in the list; empty when the system has none.
    QString printerName() const;
    /// The printer the destination dialog offers first: the one chosen last in this session,
    /// else the system's default. Printing to "the printer" goes to it.
    static QString sessionPrinter();
    /// Another list of printers for the dialog (tests); by default the printers CUPS knows.
    static void setPrinterSource(std::function<QStringList()> printers, std::function<QString()> defaultPrinter);

    QRadioButton *wordButton() const { return m_word; }
    QComboBox *printerList() const { return m_printers; }
    QRadioButton *printerButton() const { return m_printer; }
    QRadioButton *previewButton() const { return m_preview; }
    QLabel *pauseLabel() const { return m_pauseLabel; }
    QSpinBox *startBox() const { return m_start; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tick();
    void confirm();
    void stopCountdown();
    void showCountdown();
    void fillPrinterList();

    QRadioButton *m_word = nullptr;
    QRadioButton *m_printer = nullptr;
    QComboBox *m_printers = nullptr;
    QRadioButton *m_preview = nullptr;
    QLabel *m_pauseLabel = nullptr;
    QLabel *m_startLabel = nullptr;
    QSpinBox *m_start = nullptr;
    QTimer *m_timer = nullptr;
    int m_countdown = 0;
    int m_stored = 0;
};

/// Shows the dialog modally. Returns 0, 1, 2 or 3; after "OK" storedDestination holds the choice
/// (the caller keeps it under the setting "Вывод на принтер"), after "Отмена" it is unchanged.
/// With tagsPerPage > 0 the dialog also asks where on the first sheet to start; *startPosition
/// gives the position shown first and receives the one chosen.
int AskPrintDestination(int &storedDestination, int pauseSeconds, QWidget *parent = nullptr,
                        int tickMilliseconds = 1000, int tagsPerPage = 0, int *startPosition = nullptr);

/// The print run's destination question answered by the dialog.
class DialogPrintDestination : public PrintDestination
{
public:
    DialogPrintDestination(int &storedDestination, int pauseSeconds, QWidget *parent)
        : m_stored(storedDestination), m_pause(pauseSeconds), m_parent(parent)
    {
    }
    int askDestination() override
    {
        return AskPrintDestination(m_stored, m_pause, m_parent, 1000, m_tagsPerPage, &m_start);
    }
    void offerStartPosition(int tagsPerPage, int current) override
    {
        m_tagsPerPage = tagsPerPage;
        m_start = current;
    }
    int startPosition() const override { return m_start; }

private:
    int &m_stored;
    int m_tagsPerPage = 0;
    int m_start = 0;
    int m_pause;
    QWidget *m_parent;
};

/// The print run's shell actions: the desktop opens the document; printing and the preview go
/// through our own painting of it.
class DesktopShellActions : public ShellActions
{
public:
    bool openFile(const QString &path, QString *error) override;
    bool printFile(const QString &path, const DocxPageSpool *pages, QString *error) override;
    bool previewFile(const QString &path, const DocxPageSpool *pages, QString *error) override;
};
