#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TTunes;

/// The three entries the program settings dialog edits.
struct TuneDialogOptions
{
    int destination = 0;        // "Вывод на принтер": 0 word processor, 1 printer
    int pause = 0;              // "Пауза диалога вывода на принтер", seconds, 0 none
    bool noMarkDialogs = false; // "Отключить диалоги меток"
    bool operator==(const TuneDialogOptions &) const = default;

    static TuneDialogOptions fromTunes(const TTunes &tunes);
    void storeInto(TTunes &tunes) const;
};

/// The program settings dialog: print destination, the pause of the destination dialog, and
/// whether setting and clearing all marks asks first.
class TCrTune_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrTune_(QWidget *parent = nullptr);
    void setOptions(const TuneDialogOptions &options);
    TuneDialogOptions options() const;

    QRadioButton *wordButton() const { return m_word; }
    QRadioButton *printerButton() const { return m_printer; }
    QCheckBox *pauseBox() const { return m_pauseBox; }
    QSpinBox *pauseField() const { return m_pause; }
    QCheckBox *marksBox() const { return m_marks; }

private:
    void updatePauseEnabled();
    QRadioButton *m_word;
    QRadioButton *m_printer;
    QCheckBox *m_pauseBox;
    QSpinBox *m_pause;
    QLabel *m_seconds;
    QCheckBox *m_marks;
};

/// Opens the dialog on the settings and stores them on OK.
void OpenSettingsDialog(TTunes &tunes, QWidget *parent);
