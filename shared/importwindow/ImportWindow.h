#pragma once

#include "CallbackTable.h"
#include "ImportLoad.h"
#include "ImportOptions.h"
#include "shared/TableCallbacks.h"

#include <QDialog>

#include <memory>
#include <utility>
#include <vector>

class ImportFieldRows;
class Prompts;
class ImportOptionsPage;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;

/// What the text and database import windows have in common: the top bar with "Параметры
/// загрузки" and "Загрузить", the page "Настройка соответствия  полей" with its header and field
/// rows above the window's own source area, the page "Дополнительные настройки", the 100 ms
/// layout timer and the 300 ms settings timer, saving, and the load through the callbacks.
///
/// A window derives from it, builds its source area into sourceArea() and fills in the hooks;
/// its export then runs it:
///
///     TImpTXT_ window;
///     window.setUp(path, callbacks, tuning, mode);
///     window.run();          // returns when the window has closed
///
/// run() shows the window modally; with tune mode 1 it prepares it, loads with the saved settings
/// and returns without ever showing it.
class ImportWindow : public QDialog
{
    Q_OBJECT
public:
    ImportWindow(ImportKind kind, const QString &caption, const QString &contentHeader, QWidget *parent = nullptr);
    ~ImportWindow() override;

    void setUp(const QString &dataFile, const TableCallbacks *callbacks, bool tuning, int mode);
    /// What showing the window does: field rows, the source, column lists, the saved panels;
    /// then the settings timer starts. run() calls it; tests call it to look at a window
    /// they do not run.
    void prepare();
    /// Messages go through these prompts (tests); by default through message boxes, or to
    /// standard error when the application is a batch job (see BatchProperty).
    void setPrompts(Prompts *prompts);
    /// The application property a batch job (the command-line tool) sets to true, so that an
    /// import run by it never waits for a message box nobody sees.
    static constexpr const char *BatchProperty = "pricellaBatch";
    void run();

    ImportKind kind() const { return m_kind; }
    QString dataFile() const { return m_dataFile; }
    ImportFieldRows *fieldRows() const { return m_fieldRows; }
    ImportOptionsPage *optionsPage() const { return m_optionsPage; }
    QPushButton *loadButton() const { return m_loadButton; }
    QPushButton *parametersButton() const { return m_parametersButton; }
    QTabWidget *pages() const { return m_pages; }
    /// The options as the controls show them.
    ImportOptions currentOptions() const;
    /// What the last load did; empty before one ran.
    const ImportLoadResult &lastLoad() const { return m_lastLoad; }

    /// Writes the settings file; on failure shows the system's reason and returns false.
    bool saveSettings();
    /// The button "Загрузить": saves first when asked to, loads and closes the window.
    void load();
    /// Steps of the settings timer; public for tests, which do not wait for the timer.
    void applySavedSettings();
    /// Steps of the layout timer.
    void applyLayout();

protected:
    /// The area below the splitter of the first page; the window puts its bar and grid there.
    QWidget *sourceArea() const { return m_sourceArea; }
    /// Opened by a tune export with mode 1: the window is never seen.
    bool isSilentRefresh() const { return m_tuning && m_mode == PRICELLA_TUNE_REFRESH; }
    /// The red, hidden line in which a window says what it found in its source.
    static QLabel *createNotesLabel(QWidget *parent);
    /// Says a message through the prompts, each text once per preparation.
    void showError(const QString &text);
    /// Re-reads the field ticks and columns from the settings file (the start row and save flag
    /// it yields are returned, not applied).
    bool readMapping(ImportMappingExtras *extras);
    /// Refills the column lists from currentEntries().
    void refillColumnLists();

    // Hooks, in the order the window calls them while it prepares.
    /// Before the field rows: restore what the window's own source needs (the separator).
    virtual void restoreSource() {}
    /// Read the file or open the table.
    virtual void openSource() = 0;
    /// The entries of the column lists: the source's values in the row the load starts from.
    virtual QStringList currentEntries() const = 0;
    /// After the column lists and the chosen-field list: restore the rest of the source (drivers).
    virtual void afterSourceOpened() {}

    // Hooks of the settings timer and the load.
    virtual bool readsStartRow() const { return false; }
    virtual int startRow() const = 0;
    virtual void setStartRow(int /*row*/) {}
    /// ReadMapping found no settings or could not read them.
    virtual void mappingNotRead() {}
    /// The rows to load, or nullptr when there is nothing to load from (then nothing changes).
    virtual const ImportRows *loadRows() const = 0;
    virtual QString progressTitle() const = 0;
    /// The window's own entries of the settings file, written after the save flag.
    virtual std::vector<std::pair<QString, QString>> ownEntries() const = 0;
    virtual void afterLoad() {}

    void resizeEvent(QResizeEvent *event) override;

private:
    void toggleMaximised();

    ImportKind m_kind;
    QString m_dataFile;
    TableCallbacks m_callbacks{};
    bool m_hasCallbacks = false;
    bool m_tuning = false;
    int m_mode = PRICELLA_TUNE_OPEN;
    ImportSettingsFile m_settings;
    /// The settings file exists but does not parse: a refresh then loads nothing.
    bool m_settingsDamaged = false;
    QStringList m_shownErrors;
    ImportLoadResult m_lastLoad;
    std::unique_ptr<Prompts> m_ownPrompts;
    Prompts *m_prompts;

    QWidget *m_topBar = nullptr;
    QPushButton *m_parametersButton = nullptr;
    QPushButton *m_loadButton = nullptr;
    QTabWidget *m_pages = nullptr;
    QSplitter *m_splitter = nullptr;
    ImportFieldRows *m_fieldRows = nullptr;
    QWidget *m_sourceArea = nullptr;
    ImportOptionsPage *m_optionsPage = nullptr;
    QTimer *m_layoutTimer = nullptr;
    QTimer *m_settingsTimer = nullptr;
};
