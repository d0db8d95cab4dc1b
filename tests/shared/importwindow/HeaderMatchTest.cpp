/*
 * Runs a table of field and header lists through MatchFieldsToHeaders and compares the pairs it
 * returns. A pair is (field index, header index), both counted from zero, and pairs come in field
 * order.
 */
#include "shared/importwindow/HeaderMatch.h"

#include <gtest/gtest.h>

namespace {

using Matches = std::vector<std::pair<int, int>>;

TEST(HeaderMatchTest, MatchesNamesIgnoringCaseSpacesAndYo)
{
    struct Case
    {
        const char *what;
        QStringList fields;
        QStringList headers;
        Matches expected;
    };
    // In the first case field 0, "Ед. изм.", equals header 1 once case and inner spaces are
    // dropped, so {0, 1} comes before {1, 0}.
    const Case cases[] = {
        {"case and spaces", {QStringLiteral("Ед. изм."), QStringLiteral("Цена")},
         {QStringLiteral(" ЦЕНА "), QStringLiteral("ед.изм.")}, {{0, 1}, {1, 0}}},
        {"ё as е, either side", {QStringLiteral("Счёт"), QStringLiteral("Еда")},
         {QStringLiteral("СЧЕТ"), QStringLiteral("ёда")}, {{0, 0}, {1, 1}}},
        {"the first of equal headers", {QStringLiteral("Код")},
         {QStringLiteral("Артикул"), QStringLiteral("код"), QStringLiteral("КОД")}, {{0, 1}}},
        {"no match, an empty name, a blank header", {QStringLiteral("Страна"), QString(), QStringLiteral(" ")},
         {QStringLiteral("Страна происхождения"), QString(), QStringLiteral("  ")}, {}},
        {"no headers", {QStringLiteral("Цена")}, {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchFieldsToHeaders(c.fields, c.headers), c.expected) << c.what;
}

} // namespace
