#include "TableSorter.h"

#include "app/goods/GoodsTable.h"
#include "shared/collation/ListCollator.h"
#include "shared/progress/Progress.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <vector>

void SortByColumn(GoodsTable &table, int col, SortState &state, ProgressSink &progress,
                  const QLocale &locale)
{
    if (col < 0 || col >= table.ColumnCount())
        return;
    state.descending = col == state.lastColumn ? !state.descending : false;

    const int rowCount = table.RowCountWithHeader();
    const int dataRows = rowCount - 1;
    progress.open(rowCount, QStringLiteral("Сортировка таблицы!"));
    progress.reset();

    // Each key is collated once; sorting the row numbers then costs only key comparisons.
    const QCollator collator = ListCollator(locale);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(dataRows);
    for (int row = 1; row < rowCount; ++row) {
        keys.push_back(collator.sortKey(table.Cell(col, row)));
        progress.step();
    }

    std::vector<int> order(dataRows);
    std::iota(order.begin(), order.end(), 0);
    // Equal keys keep their order in both directions: descending reverses the key order, not
    // the rows within one key.
    if (state.descending) {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[b].compare(keys[a]) < 0; });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    }
    progress.reset();

    // The header stays on top; each column is then copied once in the new row order.
    std::vector<int> rows(rowCount);
    rows[0] = 0;
    for (int p = 0; p < dataRows; ++p) {
        rows[p + 1] = order[p] + 1;
        progress.step();
    }
    std::vector<CellColumn> sorted;
    sorted.reserve(table.ColumnCount());
    for (int c = 0; c < table.ColumnCount(); ++c)
        sorted.push_back(table.Column(c).picked(rows));
    progress.reset();

    const int selectCol = table.SelectCol();
    const int selectRow = table.SelectRow();
    table.Assign(std::move(sorted), table.Widths(), rowCount);
    table.SelectCell(selectCol, selectRow);
    progress.close();
    state.lastColumn = col;
}
