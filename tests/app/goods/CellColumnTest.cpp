/*
 * Holds CellColumn to a plain QStringList: the same texts go into both, and the column must give
 * them back unchanged. mixedTexts supplies the awkward values for the reading and picking tests,
 * while the two long tests apply each edit to the list and the column alike and compare whole
 * lists afterwards. A null text and an empty one are different cells here although QString
 * compares them as equal, so some checks ask for null separately.
 */
#include "app/goods/CellColumn.h"

#include <gtest/gtest.h>

namespace {

// Texts of every kind the buffer stores apart: null, empty, Latin-1, UTF-16, a surrogate pair,
// a lone surrogate, and one long enough for a header of several bytes.
QStringList mixedTexts()
{
    // The tests rely on these positions: row 1 is null, row 2 is empty, row 4 is a Cyrillic word
    // and row 7 the lone surrogate, so new texts belong at the end.
    return {QStringLiteral("Заголовок"), QString(), QStringLiteral(""), QStringLiteral("12,50"),
            QStringLiteral("Молоко"), QStringLiteral("café"), QString::fromUtf16(u"\U0001F600x"),
            QString(QChar(0xd800)), QString(300, QLatin1Char('z')), QString(70, QChar(0x416))};
}

TEST(CellColumnTest, KeepsEveryTextAndTellsNullFromEmpty)
{
    const QStringList texts = mixedTexts();
    const CellColumn column(texts);
    ASSERT_EQ(column.size(), texts.size());
    for (qsizetype row = 0; row < texts.size(); ++row) {
        EXPECT_EQ(column.text(row), texts[row]) << row;
        EXPECT_EQ(column.text(row).isNull(), texts[row].isNull()) << row;
        EXPECT_EQ(column.isNull(row), texts[row].isNull()) << row;
        EXPECT_EQ(column.length(row), texts[row].size()) << row;
        QString read = QStringLiteral("old text");
        column.readText(row, read);
        EXPECT_EQ(read, texts[row]) << row;
        QString appended = QStringLiteral("<");
        column.appendTo(row, appended);
        EXPECT_EQ(appended, QLatin1Char('<') + texts[row]) << row;
        for (const QChar c : {QChar(u'М'), QChar(u'z'), QChar(u','), QChar(0xd800), QChar(u'é')})
            EXPECT_EQ(column.contains(row, c), texts[row].contains(c)) << row;
    }
    EXPECT_EQ(column.toList(), texts);
}

TEST(CellColumnTest, SetTextReportsOnlyChanges)
{
    CellColumn column(3);
    // Cells of a column made by count start null, so null over null is no change while an empty
    // text over null is one.
    EXPECT_FALSE(column.setText(1, QString()));
    EXPECT_TRUE(column.setText(1, QStringLiteral("")));
    EXPECT_FALSE(column.text(1).isNull());
    EXPECT_FALSE(column.setText(1, QStringLiteral("")));
    EXPECT_TRUE(column.setText(1, QString()));
    EXPECT_TRUE(column.setText(2, QStringLiteral("Чай")));
    EXPECT_FALSE(column.setText(2, QStringLiteral("Чай")));
    EXPECT_TRUE(column.setText(2, QStringLiteral("Чаю")));
    EXPECT_TRUE(column.setText(0, QStringLiteral("Имя")));
    EXPECT_FALSE(column.setText(0, QStringLiteral("Имя")));
    EXPECT_EQ(column.toList(), QStringList({QStringLiteral("Имя"), QString(), QStringLiteral("Чаю")}));
}

// Many edits of the same cells pack the buffer over and over; no other cell may move.
TEST(CellColumnTest, RepeatedEditsKeepTheOtherCells)
{
    QStringList expected;
    CellColumn column;
    for (int row = 0; row < 2000; ++row) {
        expected.append(row % 3 ? QStringLiteral("Товар %1").arg(row) : QString::number(row));
        column.append(expected.back());
    }
    for (int round = 0; round < 50; ++round) {
        for (int row = round % 7 + 1; row < expected.size(); row += 7) {
            // A row number is reached every seven rounds, an odd distance, so the texts written to
            // it alternate between a long Cyrillic one and a short number.
            expected[row] = round % 2 ? QStringLiteral("цена %1 %2").arg(round).arg(row) : QString::number(round);
            column.setText(row, expected[row]);
        }
        if (round == 10) {
            expected.removeAt(5);
            column.remove(5);
        }
    }
    EXPECT_EQ(column.toList(), expected);
    column.resize(10);
    expected.resize(10);
    // Rows 10 and 11 must come back as null cells, not with the texts cut off above; comparing the
    // lists cannot tell null from empty, hence the last check.
    column.resize(12);
    expected.resize(12);
    EXPECT_EQ(column.toList(), expected);
    EXPECT_TRUE(column.isNull(11));
}

// Megabytes of cells take the system's pages and grow in place; copies and packing keep them.
TEST(CellColumnTest, ALargeColumnGrowsCopiesAndPacks)
{
    QStringList expected;
    CellColumn column;
    for (int row = 0; row < 300000; ++row) {
        expected.append(row % 2 ? QStringLiteral("Товар номер %1").arg(row) : QString::number(row));
        column.append(expected.back());
    }
    // Taken before the edits, so its last row must still hold the Cyrillic text after column has
    // -299999 there.
    const CellColumn copy = column;
    for (int row = 1; row < 300000; row += 2) {
        expected[row] = QString::number(-row);
        column.setText(row, expected[row]);
    }
    EXPECT_EQ(column.toList(), expected);
    EXPECT_EQ(copy.text(299999), QStringLiteral("Товар номер 299999"));
    CellColumn moved = std::move(column);
    moved.resize(3);
    EXPECT_EQ(moved.toList(), expected.mid(0, 3));
}

TEST(CellColumnTest, PickedTakesRowsInTheGivenOrder)
{
    const QStringList texts = mixedTexts();
    const CellColumn column(texts);
    // Row 4 is taken twice. Result rows 2 and 5 come from source rows 1 and 2, the null and the
    // empty one, and must keep that difference.
    const CellColumn picked = column.picked({0, 9, 1, 4, 4, 2, 7});
    EXPECT_EQ(picked.toList(), QStringList({texts[0], texts[9], texts[1], texts[4], texts[4], texts[2], texts[7]}));
    EXPECT_TRUE(picked.isNull(2));
    EXPECT_FALSE(picked.isNull(5));
    const CellColumn headerLater = column.picked({4, 0});
    EXPECT_EQ(headerLater.toList(), QStringList({texts[4], texts[0]}));
    EXPECT_TRUE(column == CellColumn(texts));
    EXPECT_FALSE(column == picked);
}

} // namespace
