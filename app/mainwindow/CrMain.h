#pragma once

#include "app/goods/GoodsTable.h"
#include "app/settings/Tunes.h"

#include <QMainWindow>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <optional>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class Prompts;
class TMyStringGridCNN;
class ImportCommands;
class MainTableCommands;
class TableSorter;

/// The main window's commands. Each identifier names one QAction, whichever menu items,
/// toolbar buttons and hint-panel links show it; the menus are laid out from a table in
/// CrMain.cpp, never from the captions. Every command starts disabled: a subsystem that builds
/// one connects it in TCrMain_'s constructor with `wire(MainCommand::X, function)`, which also
/// enables it, and everything showing the command follows.
enum class MainCommand {
    ImportExcel,        ///< "Файл" → "Загрузить из внешних источников" → "Excel (*.xls)"; also the
                        ///< context item "Данные" → "Импорт данных", the "Импорт" button and its hint link
    ImportText,         ///< "Файл" → "Загрузить из внешних источников" → "Текстовой файл (*.txt)"
    ImportDatabase,     ///< "Файл" → "Загрузить из внешних источников" → "Таблицы баз данных (*.dbf)"
    PrintTags,          ///< "Файл" → "Вывод на печать"; the "Печать" button
    Close,              ///< "Файл" → "Закрыть"
    EditTemplate,       ///< "Ценник" → "Создать/редактировать"; the "Ценник" and "..." buttons
    RefreshFromSources, ///< "Данные" → "Обновить таблицу из внешних источников"; the "Обновить" button
    ClearColumn,        ///< "Данные" → "Очистить столбец"
    ClearTable,         ///< "Данные" → "Очистить таблицу"
    SetMarks,           ///< "Данные" → "Метки" → "Установить"
    ClearMarks,         ///< "Данные" → "Метки" → "Снять"
    InvertMarks,        ///< "Данные" → "Метки" → "Инвертировать"
    SeveralCopies,      ///< "Данные" → "Метки" → "Напечатать более одного ценника" (Ctrl+M)
    Find,               ///< "Данные" → "Поиск" (Ctrl+F)
    ClipboardImport,    ///< "Данные" → "Вставить из буфера объмена" (Ctrl+V)
    ExportPriceList,    ///< "Данные" → "Прайс-лист (экспорт данных)"; the "Прайс" button
    FormulaList,        ///< "Данные" → "Вставка функций"; the "Формулы" button
    FormatList,         ///< "Данные" → "Задание форматов полей ценника"; the "Форматы" button
    AddColumn,          ///< "Таблица" → "Добавить столбец"
    RenameColumn,       ///< "Таблица" → "Редактировать имя столбца"
    DeleteColumn,       ///< "Таблица" → "Удалить столбец"
    TableFont,          ///< "Таблица" → "Шрифт и цвет таблицы" → "Шрифт"
    TableColour,        ///< "Таблица" → "Шрифт и цвет таблицы" → "Цвет"
    NewRow,             ///< "Таблица" → "Новая строка"
    DeleteRow,          ///< "Таблица" → "Удалить строку" (Shift+Del)
    DeleteMarkedRows,   ///< "Таблица" → "Удалить отмеченные строки"
    DeleteEmptyRows,    ///< "Таблица" → "Удалить пустые строки"
    DeleteRowsEmptyInColumn, ///< "Таблица" → "Удалить строки если в выбранном столбце пустые поля"
    DeleteAllRows,      ///< "Таблица" → "Удалить все строки"
    MarkChanged,        ///< "Таблица" → "Отметить изменившиеся": rows changed since their last print
    ProgramSettings,    ///< "Сервис" → "Настройки программы"
    FirmName,           ///< "Сервис" → "Название фирмы"
    Hints,              ///< "Помощь" → "Подсказки" (checkable)
    ShortInstructions,  ///< "Помощь" → "Инструкция пользователю (коротко)"
    DetailedGuide,      ///< "Помощь" → "Инструкция пользователю (подробно)"
    MailAuthor,         ///< "Помощь" → "Задать вопрос автору"
    NewVersion,         ///< "Помощь" → "Получить новую версию программы"
    About,              ///< "Помощь" → "О программе"
    ClearSelection,     ///< context menu "Очистить"; the band-3 clear button
    CopySelection,      ///< context menu "Копировать"
    Paste,              ///< context menu "Вставить" (enabled while the clipboard holds text)
    Undo,               ///< band-3 button "Отменить"
    Redo,               ///< band-3 button "Вернуть"
    SortByColumn,       ///< context menu "Сортировать по столбцу": the current column, as a click on its header
};

/// The main window: the goods table in the middle, the toolbar bands above it, the hint panel
/// on the left, the status bar below, and the menus through which every command is reached.
/// It owns the goods table, the settings, the formulas text and the formats text for the whole run.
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
    const class TemplatePicture *templatePicture() const { return m_templatePicture; }
    /// Draws the chosen template filled with the current row; changes of either ask for it a
    /// moment later.
    void updateTemplatePicture();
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

    /// The action of a command (never null).
    QAction *action(MainCommand command) const;
    QMenu *contextMenu() const { return m_contextMenu; }

signals:
    /// A file of the close sequence was written ("db.cnn", "tune.txt"), in the order written.
    void fileWritten(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    /// The tool bar is taller, for the template's picture, when the window has the height.
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void wireTableCommands();
    void createMenus();
    QWidget *createToolbarArea();
    int toolbarHeight() const;
    void addBigButtons(QWidget *area, class QHBoxLayout *layout);
    QWidget *createTemplateBands(QWidget *area);
    QWidget *createTemplateBand(QWidget *bands);
    QWidget *createMarksBand(QWidget *bands);
    QWidget *createTemplatePicture(QWidget *area);
    QWidget *createHintPanel();
    void createStatusBar();
    /// The status bar follows the mouse over every widget inside the area too.
    void watchMouseIn(QWidget *area);
    void showContextMenu(const QPoint &pos);
    void sortByColumn(int col);
    void loadTable();
    /// Saves db.cnn at close, unless that would destroy a damaged file not yet kept aside.
    bool saveTable(QString &error);
    void printTags();
    /// The template designer of TagTools on the chosen template.
    void editTemplate();
    void openFormulaList();
    void firstShow();
    bool runCloseSequence();
    void chooseTableFont();
    void chooseTableColour();
    void setHintsVisible(bool visible);
    /// After an edit: the ruble sign written out, and a word when saving will lose characters.
    void checkEditedText(int col, int row);
    void setStatusText(const QString &text);
    void applyTableColour(int windowsColour);
    void applyTableFont();
    void applyFontColour(int windowsColour);

    /// Connects a built command to its action and enables it.
    void wire(MainCommand command, std::function<void()> function);

    Prompts &prompts() { return *m_prompts; }

    std::unique_ptr<Prompts> m_ownPrompts;
    Prompts *m_prompts;
    GoodsTable m_table;
    TTunes m_tunes;
    QString m_formatsText;
    QString m_formulasText;

    TMyStringGridCNN *m_grid = nullptr;
    QComboBox *m_templateList = nullptr;
    class TemplatePicture *m_templatePicture = nullptr;
    QWidget *m_toolbarArea = nullptr;
    QWidget *m_hintPanel = nullptr;
    QSplitter *m_splitter = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_statusSecond = nullptr;
    QMenu *m_contextMenu = nullptr;
    QAction *m_hintsAction = nullptr;
    QAction *m_contextPaste = nullptr;
    std::vector<QAction *> m_actions; // by MainCommand
    std::unique_ptr<MainTableCommands> m_tableCommands;
    std::unique_ptr<ImportCommands> m_imports;
    std::unique_ptr<TableSorter> m_sorter;

    void placeFrameWhenDecorated();
    std::optional<QPoint> m_wantedFramePosition;
    QTimer m_placementTimer;
    QTimer m_pictureTimer;
    int m_pictureRow = -1;
    int m_placementTries = 0;
    bool m_shown = false;
    bool m_closed = false;
    /// db.cnn is damaged and no copy of it could be kept aside: closing must not replace it.
    bool m_damagedTableInPlace = false;
    int m_walkDirection = 1;
    int m_tableColour = 16777215;
    int m_fontCharset = 204;
    int m_fontColour = 0;
};
