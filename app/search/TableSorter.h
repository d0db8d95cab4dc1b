#pragma once

#include <QLocale>

class GoodsTable;
class ProgressSink;

/// What the main window remembers between header clicks: the last sorted column and whether it
/// was sorted descending. A new run starts at the marks column, ascending, so the first sort of
/// the marks column in a run is descending.
struct SortState
{
    int lastColumn = 0;
    bool descending = false;
    bool operator==(const SortState &) const = default;
};

/// Sorts the data rows of the table by the text of column col: whole rows move, marks included;
/// the header row and the column order stay. A column whose cells are all numbers (digits with
/// an optional sign and a fraction after "," or "."; empty cells aside, which come first) sorts
/// by value (9, 10, 100). Any other column is compared by the locale's collation with letter
/// case ignored and digits compared as text (10, 100, 9). Rows whose keys are equal keep their
/// relative order in both directions.
///
/// Direction: the same column as last time reverses it, another column sorts ascending. The state
/// is updated. Progress opens with the row count (header included), titled "Сортировка таблицы!".
/// The selected cell stays where it was and is made current again, so the grid shows it.
/// A column outside the table does nothing.
void SortByColumn(GoodsTable &table, int col, SortState &state, ProgressSink &progress,
                  const QLocale &locale = QLocale());

/// The same, holding the sort state for the main window.
class TableSorter
{
public:
    explicit TableSorter(const QLocale &locale = QLocale()) : m_locale(locale) {}

    void SortByColumn(GoodsTable &table, int col, ProgressSink &progress)
    {
        ::SortByColumn(table, col, m_state, progress, m_locale);
    }
    const SortState &state() const { return m_state; }

private:
    SortState m_state;
    QLocale m_locale;
};
