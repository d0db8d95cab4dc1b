#pragma once

#include "app/tablecommands/TableCommandsInterfaces.h"
#include "platform/codepage/CodePage.h"

#include <QString>

#include <functional>
#include <vector>

class GoodsTable;
class Snapshots;
class Prompts;
class ProgressSink;

/// The commands of the menus "Таблица" and "Данные", the goods table's context menu and the
/// "Метки" band: each method is one command, asks its own confirmation through Prompts, takes
/// its undo pair through Snapshots and acts on the goods table's selected row, column or cells.
///
/// Caption → method:
///   "Добавить столбец" AddColumn · "Редактировать имя столбца" RenameColumn ·
///   "Удалить столбец" DeleteColumn · "Новая строка" NewRow · "Удалить строку" DeleteRow ·
///   "Удалить отмеченные строки" DeleteMarkedRows · "Удалить пустые строки" DeleteEmptyRows ·
///   "Удалить строки если в выбранном столбце пустые поля" DeleteRowsEmptyInSelectedColumn ·
///   "Удалить все строки" DeleteAllRows · "Очистить таблицу" ClearTable ·
///   "Очистить столбец" ClearColumn · "Метки" → "Установить" SetMarks, "Снять" ClearMarks,
///   "Инвертировать" InvertMarks, "Отметить изменившиеся" MarkChanged, "Напечатать более одного ценника" SeveralCopies (also the
///   double click on the marks column and the context menu item) · "Очистить" ClearSelection ·
///   "Копировать" CopySelection · "Вставить" Paste (enabled while CanPaste()) ·
///   "Вставить из буфера объмена" PasteFromClipboard.
class TableCommands
{
public:
    struct Texts
    {
        static QString DeleteAllRowsQuestion();
        static QString MarksColumnNotDeletable();
        static QString NoFieldColumn();
    };

    static constexpr int MinCopies = 2;
    static constexpr int MaxCopies = 100;

    /// marksDialogsOff reads the setting "Отключить диалоги меток"; dataFilePath is the program
    /// directory's "db.cnn", whose saved layout the clipboard preview shows.
    TableCommands(GoodsTable &table, Snapshots &snapshots, Prompts &prompts,
                  ProgressSink &progress, ClipboardText &clipboard, CopiesAsker &copies,
                  ClipboardPreview &preview, std::function<bool()> marksDialogsOff,
                  QString dataFilePath);

    void AddColumn();
    void RenameColumn();
    /// Refuses the marks column with a message: it stays the table's column 0.
    void DeleteColumn();
    void NewRow();
    void DeleteRow();
    void DeleteMarkedRows();
    void DeleteEmptyRows();
    void DeleteRowsEmptyInSelectedColumn();
    void DeleteAllRows();
    void ClearTable();
    void ClearColumn();
    void SetMarks();
    void ClearMarks();
    void InvertMarks();
    /// "Отметить изменившиеся": marks "+" the rows changed since their last print or never
    /// printed (the print history at historyPath), empties the other marks, one undo step, and
    /// says how many rows it marked.
    void MarkChanged(const QString &historyPath);
    /// Writes the count asked for (brought into 2 to 100) into the mark of the selected row.
    void SeveralCopies();
    void ClearSelection();
    void CopySelection();
    /// Pastes the clipboard text at the selected cell; one undo step.
    void Paste();
    /// Whether the context menu's "Вставить" is enabled: the clipboard holds non-empty text.
    bool CanPaste() const;
    /// The clipboard import: one column straight down the selected column (no undo step), several
    /// columns through the preview (one undo step when confirmed).
    void PasteFromClipboard();

    /// A cell whose text is empty or only spaces.
    static bool IsBlank(const QString &text);
    /// The selection as text: cells joined by tabs, rows by carriage return plus line feed.
    static QString SelectionText(const GoodsTable &table);
    /// Writes a text cut at line ends and tabs into the table from (col, row), appending rows as
    /// needed and dropping cells right of the last column and an empty last line.
    static void PasteText(GoodsTable &table, const QString &text, int col, int row, CodePage::StorageCheck &check);

private:
    /// One message when saving will replace characters or cut cells of what was just written.
    void tellWhatSavingChanges(const CodePage::StorageCheck &check);
    enum class RowCondition { Marked, Empty, EmptyInSelectedColumn };
    void deleteRowsWhere(RowCondition condition, const QString &question, const QString &title);
    bool rowMeets(RowCondition condition, int row, int selectedCol) const;
    void writeAllMarks(const QString &mark);

    GoodsTable &m_table;
    Snapshots &m_snapshots;
    Prompts &m_prompts;
    ProgressSink &m_progress;
    ClipboardText &m_clipboard;
    CopiesAsker &m_copies;
    ClipboardPreview &m_preview;
    std::function<bool()> m_marksDialogsOff;
    QString m_dataFilePath;
};
