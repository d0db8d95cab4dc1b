#include "TableSorter.h"

#include "app/goods/GoodsTable.h"
#include "shared/collation/ListCollator.h"
#include "shared/progress/Progress.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// A number as written, compared exactly however many digits it has: the sign, the whole part
// without its leading zeros and the fraction without its trailing zeros.
struct DecimalKey
{
    bool negative = false;
    QStringView whole;
    QStringView fraction;
};

bool isDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits with an optional sign and an optional fraction after "," or "." (cells are read with
// either separator).
std::optional<DecimalKey> decimalKey(QStringView text)
{
    text = text.trimmed();
    DecimalKey key;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        key.negative = text.front() == u'-';
        text = text.mid(1);
    }
    qsizetype point = text.indexOf(u',');
    if (point < 0)
        point = text.indexOf(u'.');
    QStringView whole = point < 0 ? text : text.left(point);
    QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (whole.isEmpty() || !isDigits(whole) || (point >= 0 && (fraction.isEmpty() || !isDigits(fraction))))
        return std::nullopt;
    while (!whole.isEmpty() && whole.front() == u'0')
        whole = whole.mid(1);
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    key.whole = whole;
    key.fraction = fraction;
    if (whole.isEmpty() && fraction.isEmpty())
        key.negative = false; // -0 is 0
    return key;
}

int compareMagnitude(const DecimalKey &a, const DecimalKey &b)
{
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int whole = a.whole.compare(b.whole); whole != 0)
        return whole < 0 ? -1 : 1;
    const int fraction = a.fraction.compare(b.fraction);
    return fraction < 0 ? -1 : fraction > 0 ? 1 : 0;
}

int compareDecimal(const DecimalKey &a, const DecimalKey &b)
{
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    const int magnitude = compareMagnitude(a, b);
    return a.negative ? -magnitude : magnitude;
}

// The keys of a column whose every non-empty cell is a number, empty cells as std::nullopt;
// nothing when some cell is not a number or no cell holds one.
std::optional<std::vector<std::optional<DecimalKey>>> numericKeys(const QStringList &column, int rowCount)
{
    std::vector<std::optional<DecimalKey>> keys;
    keys.reserve(size_t(rowCount));
    bool any = false;
    for (int row = 1; row < rowCount; ++row) {
        const QString &cell = column[row];
        if (cell.trimmed().isEmpty()) {
            keys.emplace_back();
            continue;
        }
        std::optional<DecimalKey> key = decimalKey(cell);
        if (!key)
            return std::nullopt;
        keys.push_back(key);
        any = true;
    }
    if (!any)
        return std::nullopt;
    return keys;
}

// Empty cells come before every number, as the empty text comes first among texts.
int compareNumeric(const std::optional<DecimalKey> &a, const std::optional<DecimalKey> &b)
{
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return compareDecimal(*a, *b);
}

} // namespace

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

    std::vector<int> order(dataRows);
    std::iota(order.begin(), order.end(), 0);
    // Equal keys keep their order in both directions: descending reverses the key order, not
    // the rows within one key.
    const auto sortBy = [&](auto compare) {
        if (state.descending)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(b, a) < 0; });
        else
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    };
    // The sorted column's texts, read once (the table keeps its cells packed).
    QStringList keyColumn;
    keyColumn.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row)
        keyColumn.append(table.Cell(col, row));
    // A column of numbers (prices, quantities) sorts by value: 9, 10, 100.
    if (const auto numbers = numericKeys(keyColumn, rowCount)) {
        for (int row = 1; row < rowCount; ++row)
            progress.step();
        sortBy([&](int a, int b) { return compareNumeric((*numbers)[size_t(a)], (*numbers)[size_t(b)]); });
    } else {
        // Each key is collated once; sorting the row numbers then costs only key comparisons.
        const QCollator collator = ListCollator(locale);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(dataRows);
        for (int row = 1; row < rowCount; ++row) {
            keys.push_back(collator.sortKey(keyColumn[row]));
            progress.step();
        }
        sortBy([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]); });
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
