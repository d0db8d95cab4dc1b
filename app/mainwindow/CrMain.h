#pragma once

#include "app/goods/GoodsTable.h"
#include "app/mainwindow/Tunes.h"

#include <QMainWindow>
#include <QSet>

#include <functional>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class Prompts;
class TMyStringGridCNN;
class MainTableCommands;
class TableSorter;

/// The main window: the goods table in the middle, the toolbar bands above it, the hint panel
/// on the left, the status bar below, and the menus through which every command is reached.
/// It owns the goods table, the settings, and the formats text for the whole run.
class TCrMain_ : public QMainWindow
{
    Q_OBJECT
public:
    /// Creates the window on the program directory (ProgramDir::path()). Messages go through
    /// prompts when given (tests), otherwise through message boxes.
    explicit TCrMain_(Prompts *prompts = nullptr, QWidget *parent = nullptr);
    ~TCrMain_() override;

    GoodsTable &table() { return m_table; }
    TMyStringGridCNN *grid() const { return m_grid; }
    TTunes &tunes() { return m_tunes; }
    QComboBox *templateList() const { return m_templateList; }
    QWidget *hintPanel() const { return m_hintPanel; }
    QAction *hintsAction() const { return m_hintsAction; }
    QString statusText() const;

    // Operations the other commands build on.
    void ApplySettings();
    void CollectSettings();
    void FillTemplateList();
    void ToggleMark();
    /// What a double click on the selected cell does.
    void MarkOrAskCopies();
    /// The hint-panel link: mark like a double click, then walk one row.
    void MarkAndWalk();
    int walkDirection() const { return m_walkDirection; }

    /// All actions by their menu captions, for wiring and tests.
    QAction *action(const QString &caption) const;

signals:
    /// A file of the close sequence was written ("db.cnn", "tune.txt"), in the order written.
    void fileWritten(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void wireTableCommands();
    void createMenus();
    QWidget *createToolbarArea();
    QWidget *createHintPanel();
    void createStatusBar();
    void showContextMenu(const QPoint &pos);
    void loadTable();
    void printTags();
    void firstShow();
    bool runCloseSequence();
    void chooseTableFont();
    void chooseTableColour();
    void setHintsVisible(bool visible);
    void setStatusText(const QString &text);
    void applyTableColour(int windowsColour);
    void applyTableFont();

    QAction *addAction(const QString &caption, const QString &menuPath);
    /// Connects a built command to its action and enables it.
    void wire(const QString &key, std::function<void()> command);

    Prompts &prompts() { return *m_prompts; }

    std::unique_ptr<Prompts> m_ownPrompts;
    Prompts *m_prompts;
    GoodsTable m_table;
    TTunes m_tunes;
    QString m_formatsText;

    TMyStringGridCNN *m_grid = nullptr;
    QComboBox *m_templateList = nullptr;
    QWidget *m_toolbarArea = nullptr;
    QWidget *m_hintPanel = nullptr;
    QSplitter *m_splitter = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_statusSecond = nullptr;
    QMenu *m_contextMenu = nullptr;
    QAction *m_hintsAction = nullptr;
    QAction *m_contextPaste = nullptr;
    std::vector<std::pair<QString, QAction *>> m_actions;
    QSet<QString> m_wired;
    std::unique_ptr<MainTableCommands> m_tableCommands;
    std::unique_ptr<TableSorter> m_sorter;

    bool m_shown = false;
    bool m_closed = false;
    int m_walkDirection = 1;
    int m_tableColour = 16777215;
    int m_fontCharset = 204;
    int m_fontColour = 0;
};
