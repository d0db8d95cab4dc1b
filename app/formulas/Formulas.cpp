#include "Formulas.h"

#include "app/goods/GoodsTable.h"
#include "shared/numbers/Number.h"
#include "shared/progress/Progress.h"
#include "shared/richtext/RichText.h"

namespace {

__extension__ typedef __int128 Wide;

constexpr Wide RawMax = std::numeric_limits<qint64>::max();

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isOperator(QChar c)
{
    const char16_t u = c.unicode();
    return u == '*' || u == '+' || u == '-' || u == '/';
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimmedBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.mid(first, last - first).toString();
}

// Quotient of two magnitudes rounded half to even.
std::optional<Number> roundedQuotient(Wide numerator, Wide denominator)
{
    Wide quotient = numerator / denominator;
    const Wide twice = (numerator % denominator) * 2;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        ++quotient;
    if (quotient > RawMax)
        return std::nullopt;
    return Number::fromRaw(qint64(quotient));
}

// Operands of products and quotients are runs without a sign, so never negative.
std::optional<Number> multiply(Number a, Number b)
{
    return roundedQuotient(Wide(a.raw()) * Wide(b.raw()), Number::Scale);
}

std::optional<Number> divide(Number a, Number b)
{
    if (b.isZero())
        return std::nullopt;
    return roundedQuotient(Wide(a.raw()) * Number::Scale, Wide(b.raw()));
}

std::optional<Number> add(Number a, Number b)
{
    const Wide sum = Wide(a.raw()) + Wide(b.raw());
    if (sum > RawMax || sum < -RawMax - 1)
        return std::nullopt;
    return Number::fromRaw(qint64(sum));
}

// ReadNumber for the operands of a flat text, which hold only digits and the separator after
// an optional sign; it spares ReadNumber's conversion of the text for every operand.
std::optional<Number> readOperand(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Ten-thousandths overflow far beyond this; the range check below says no.
    constexpr quint64 IntegerLimit = quint64(RawMax / Number::Scale) + 1;
    quint64 integer = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        integer = integer * 10 + (text[i].unicode() - '0');
        if (integer > IntegerLimit)
            return std::nullopt;
    }
    qint64 fraction = 0;
    int kept = 0;
    int roundDigit = 0;
    bool stickyNonZero = false;
    if (i < text.size() && !isDigit(text[i]) && !isOperator(text[i])) {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            const int d = text[i].unicode() - '0';
            if (kept < 4) {
                fraction = fraction * 10 + d;
                ++kept;
            } else if (kept == 4) {
                roundDigit = d;
                ++kept;
            } else if (d != 0) {
                stickyNonZero = true;
            }
        }
    }
    if (i != text.size())
        return std::nullopt;
    for (int k = std::min(kept, 4); k < 4; ++k)
        fraction *= 10;
    Wide magnitude = Wide(integer) * Number::Scale + fraction;
    // Beyond four decimals halves go to even, as ReadNumber rounds.
    if (roundDigit > 5 || (roundDigit == 5 && (stickyNonZero || magnitude % 2 != 0)))
        ++magnitude;
    const Wide value = negative ? -magnitude : magnitude;
    if (value > RawMax || value < -RawMax - 1)
        return std::nullopt;
    return Number::fromRaw(qint64(value));
}

// Replaces every "a*b" (or "a/b"), the first operator first, by its value; false when an
// operand is missing or a result cannot be had.
bool reduceProducts(QString &text, QChar op, QChar separator)
{
    for (qsizetype at = text.indexOf(op); at >= 0; at = text.indexOf(op)) {
        qsizetype left = at;
        while (left > 0 && !isOperator(text[left - 1]))
            --left;
        qsizetype right = at + 1;
        while (right < text.size() && !isOperator(text[right]))
            ++right;
        const std::optional<Number> a = readOperand(QStringView(text).mid(left, at - left));
        const std::optional<Number> b = readOperand(QStringView(text).mid(at + 1, right - at - 1));
        if (!a || !b)
            return false;
        const std::optional<Number> value = op == QLatin1Char('*') ? multiply(*a, *b) : divide(*a, *b);
        if (!value)
            return false;
        text.replace(left, right - left, PlainNumberText(*value, separator));
    }
    return true;
}

// Adds and subtracts from the left: the first operand keeps the text's first character (its
// sign), the second takes its operator as its sign.
bool reduceSums(QString &text, QChar separator)
{
    for (;;) {
        qsizetype end = 1;
        while (end < text.size() && !isOperator(text[end]))
            ++end;
        if (end >= text.size())
            return true;
        qsizetype right = end + 1;
        while (right < text.size() && !isOperator(text[right]))
            ++right;
        const std::optional<Number> a = readOperand(QStringView(text).left(end));
        const std::optional<Number> b = readOperand(QStringView(text).mid(end, right - end));
        if (!a || !b)
            return false;
        const std::optional<Number> sum = add(*a, *b);
        if (!sum)
            return false;
        text.replace(0, right, PlainNumberText(*sum, separator));
    }
}

// A text without groups, rewritten to one number; the empty text when it cannot be computed.
QString evaluateFlat(QStringView group, QChar separator)
{
    QString text(group.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < group.size(); ++i) {
        const QChar c = group[i];
        if (isDigit(c) || isOperator(c)) {
            *out++ = c;
        } else {
            // A character outside the basic plane is one character, one separator.
            if (c.isHighSurrogate() && i + 1 < group.size() && group[i + 1].isLowSurrogate())
                ++i;
            *out++ = separator;
        }
    }
    text.truncate(out - text.constData());
    if (!reduceProducts(text, QLatin1Char('*'), separator) || !reduceProducts(text, QLatin1Char('/'), separator)
        || !reduceSums(text, separator))
        return QString();
    return text;
}

// The groups of a text, each replaced by its value rounded to two places, as rewriting it would:
// the last "(" with the first ")" after it, again and again while the text holds both. That
// pairs each "(" with the nearest ")" to its right that a later "(" did not take, so the pairs
// are found in one pass from the right and the groups evaluated in one pass from the left, in
// time linear in the text however deep they nest. std::nullopt when the rewriting would abort:
// a "(" with no ")" after it while a ")" is still left, or a group that does not reduce.
std::optional<QString> reduceGroups(const QString &text, QChar separator)
{
    const QChar open = QLatin1Char('(');
    const QChar close = QLatin1Char(')');
    // closeOf[i]: the index of the ")" that the "(" at i pairs with; -1 for a character kept as it is.
    std::vector<qsizetype> closeOf(text.size(), -1);
    std::vector<bool> closes(text.size(), false);
    std::vector<qsizetype> waiting; // unpaired ")" to the right, the nearest last
    qsizetype closesLeft = text.count(close);
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == close) {
            waiting.push_back(i);
            --closesLeft;
        } else if (text[i] == open) {
            if (waiting.empty()) {
                // No ")" is left after it: with one before it the rewriting aborts, without one
                // it stops, and every "(" from here to the left stays in the text.
                if (closesLeft > 0)
                    return std::nullopt;
                break;
            }
            closeOf[i] = waiting.back();
            closes[waiting.back()] = true;
            waiting.pop_back();
        }
    }
    std::vector<QString> groups(1); // the text of each group being read, the innermost last
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (closeOf[i] >= 0) {
            groups.emplace_back();
        } else if (closes[i]) {
            const std::optional<Number> value = readOperand(evaluateFlat(groups.back(), separator));
            if (!value)
                return std::nullopt;
            groups.pop_back();
            groups.back() += PlainNumberText(RoundHalfAway(*value, 2), separator);
        } else {
            groups.back() += text[i];
        }
    }
    return groups.front();
}

QString withTwoDecimals(Number value, QChar separator)
{
    QString text = PlainNumberText(value, separator);
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        text += separator + QLatin1String("00");
    else if (text.size() - at == 2)
        text += QLatin1Char('0');
    return text;
}

// Everything RecalculateRow needs of the table's header, looked up once per call.
struct Columns
{
    explicit Columns(const GoodsTable &table)
    {
        references.reserve(table.ColumnCount());
        for (int col = 0; col < table.ColumnCount(); ++col)
            references.push_back(QLatin1Char('<') + table.FieldName(col) + QLatin1Char('>'));
    }

    int indexOf(const GoodsTable &table, const QString &target) const
    {
        for (int col = 1; col < table.ColumnCount(); ++col) {
            if (table.Cell(col, 0) == target)
                return col;
        }
        return -1;
    }

    std::vector<QString> references; // "<name>" by column
};

QString substituteFields(const GoodsTable &table, const Columns &columns, int row, QString expression)
{
    const QChar open = QLatin1Char('<');
    for (int col = 1; col < table.ColumnCount(); ++col) {
        // Without a "<" no reference can be left, whatever the later names.
        if (!expression.contains(open))
            break;
        // Most columns are not named; looking first spares building a matcher for each.
        const QString &reference = columns.references[col];
        if (expression.indexOf(reference) >= 0)
            expression.replace(reference, table.Cell(col, row));
    }
    return expression;
}

// One formula on one row; false when it aborted.
bool applyFormula(GoodsTable &table, const Columns &columns, int row, const Formula &formula, int targetColumn,
                  QChar separator)
{
    const std::optional<QString> result =
        EvaluateExpression(substituteFields(table, columns, row, formula.expression), separator);
    if (!result)
        return false;
    if (targetColumn >= 1)
        table.SetCell(targetColumn, row, *result);
    return true;
}

} // namespace

QString LoadFormulasText(const QString &path)
{
    return RichTextFileText(path);
}

std::optional<QString> EvaluateExpression(QStringView expression, QChar decimalSeparator)
{
    QString text(expression.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const QChar c : expression) {
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char(' '))
            *out++ = c;
    }
    text.truncate(out - text.constData());

    const std::optional<QString> flat = reduceGroups(text, decimalSeparator);
    if (!flat)
        return std::nullopt;
    text = *flat;

    // A flat result is empty or one number with its sign, which readOperand reads as ReadNumber does.
    const std::optional<Number> value = readOperand(evaluateFlat(text, decimalSeparator));
    if (!value)
        return QString();
    return withTwoDecimals(RoundHalfAway(*value, 2), decimalSeparator);
}

std::vector<Formula> ReadFormulas(const QString &formulasText)
{
    std::vector<Formula> formulas;
    const QString assign = QStringLiteral(":=");
    StatementWalk walk(formulasText);
    for (QString statement = walk.next(); !statement.isEmpty(); statement = walk.next()) {
        const qsizetype at = statement.indexOf(assign);
        if (at < 0)
            continue;
        QString target = statement.left(at);
        target.remove(QLatin1Char('<'));
        target.remove(QLatin1Char('>'));
        target = trimmedBlanks(target);
        if (target.isEmpty())
            continue;
        formulas.push_back({target, statement.mid(at + assign.size())});
    }
    return formulas;
}

bool RecalculateRow(GoodsTable &table, int row, const QString &formulasText, QChar decimalSeparator)
{
    const Columns columns(table);
    bool completed = true;
    for (const Formula &formula : ReadFormulas(formulasText)) {
        if (!applyFormula(table, columns, row, formula, columns.indexOf(table, formula.target), decimalSeparator)) {
            completed = false;
            break;
        }
    }
    table.TidyMark(table.SelectRow());
    return completed;
}

int RecalculateAllRows(GoodsTable &table, const QString &formulasText, QChar decimalSeparator,
                       ProgressSink *progress)
{
    const std::vector<Formula> formulas = ReadFormulas(formulasText);
    const Columns columns(table);
    std::vector<int> targets;
    targets.reserve(formulas.size());
    for (const Formula &formula : formulas)
        targets.push_back(columns.indexOf(table, formula.target));

    const int rows = table.RowCountWithHeader() - 1;
    if (progress)
        progress->open(rows, QStringLiteral("Пересчет"));
    int aborted = 0;
    for (int row = 1; row <= rows; ++row) {
        for (size_t i = 0; i < formulas.size(); ++i) {
            if (!applyFormula(table, columns, row, formulas[i], targets[i], decimalSeparator)) {
                ++aborted;
                break;
            }
        }
        table.TidyMark(table.SelectRow());
        if (progress)
            progress->step();
    }
    if (progress)
        progress->close();
    return aborted;
}
