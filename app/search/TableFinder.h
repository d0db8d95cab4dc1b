#pragma once

#include <QLocale>
#include <QString>

class GoodsTable;

/// The search behind the find dialog: one column of the goods table, a search text and a search
/// position. Finding a row makes it current through GoodsTable::SelectCell in the selected
/// column, so the selection and Cursor follow; nothing else in the table changes.
class TableFinder
{
public:
    enum class Direction { Up, Down };

    /// Searches the column that is selected now.
    explicit TableFinder(GoodsTable &table, const QLocale &locale = QLocale());

    int column() const { return m_column; }
    /// The row the next "Найти далее" starts from; 0 before anything was searched.
    int position() const { return m_position; }

    void setCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }
    bool caseSensitive() const { return m_caseSensitive; }

    /// True when cell contains text; without case sensitivity both are first turned into
    /// capitals by the locale's rules.
    bool Matches(const QString &cell, const QString &text) const;

    /// The search text changed: an empty text does nothing; otherwise the first matching data
    /// row, from row 1, becomes current, and the position becomes the current row either way.
    void TextChanged(const QString &text);
    /// "Найти далее": the first match after (Down) or before (Up) the position becomes current;
    /// the header row never matches. The position becomes the current row. Empty text: nothing.
    void FindNext(const QString &text, Direction direction);

private:
    /// First matching data row in [from, to] walking by step (+1 or -1), or -1.
    int search(const QString &text, int from, int to, int step) const;
    void makeCurrent(int row);
    QString capitals(const QString &text) const;

    GoodsTable &m_table;
    QLocale m_locale;
    bool m_localeCapitals = false;
    int m_column = 1;
    int m_position = 0;
    bool m_caseSensitive = false;
};
