/*
 * Follows each sheet of the shipped catalogue from its text line to label positions on a page, and
 * feeds the parser lines it must reject. Sheets are measured in millimetres and geometry in
 * points, with k converting between them. TemplateGeometry turns a sheet into margins and a frame,
 * TagLayout places tags from those, and the catalogue must recognise the sheet again from the
 * geometry alone.
 */
#include "shared/labelsheets/LabelSheets.h"

#include "app/printing/TagLayout.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double k = LabelSheets::PointsPerMillimetre;

LabelSheets shippedCatalogue()
{
    LabelSheets sheets;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(sheets.load(QStringLiteral(DIST_DIR "/labelsheets.txt")));
    return sheets;
}

} // namespace

// Every sheet of the catalogue, laid out as a print run lays out tags: each tag on its label,
// as many on a page as the sheet has labels, and the frame the label's size.
TEST(LabelSheetsTest, EveryShippedSheetPutsEachTagOnItsLabel)
{
    const LabelSheets catalogue = shippedCatalogue();
    EXPECT_TRUE(catalogue.warnings().isEmpty()) << catalogue.warnings().join(QLatin1Char('\n')).toStdString();
    // Guards the loop below, which would pass without checking anything on an empty catalogue.
    ASSERT_GE(catalogue.sheets().size(), 40u);
    for (const LabelSheet &sheet : catalogue.sheets()) {
        SCOPED_TRACE(sheet.name.toStdString());
        QString error;
        const std::optional<SheetTemplateGeometry> g = TemplateGeometry(sheet, &error);
        ASSERT_TRUE(g) << error.toStdString();
        EXPECT_GE(g->leftMargin, 0);
        EXPECT_GE(g->rightMargin, 0);
        EXPECT_GE(g->topMargin, 0);
        EXPECT_GE(g->bottomMargin, 0);
        EXPECT_NEAR(g->frameWidth, sheet.width * k, 0.5);
        EXPECT_NEAR(g->frameHeight, sheet.height * k, 0.5);

        // Margins are kept in twentieths of a point.
        const auto twips = [](double points) { return std::round(points * 20) / 20; };
        // The layout gets the area left after the margins are rounded, so the error of rounding is
        // part of the check: a margin of 20.551 points becomes 20.55.
        const TagLayout layout{twips(g->pageWidth) - twips(g->leftMargin) - twips(g->rightMargin),
                               twips(g->pageHeight) - twips(g->topMargin) - twips(g->bottomMargin), g->frameLeft,
                               g->frameTop};
        EXPECT_EQ(layout.perPage(g->frameWidth, g->frameHeight), sheet.across * sheet.down);
        for (int position = 1; position <= sheet.across * sheet.down; ++position) {
            const TagLayout::Place place = layout.placeOnPage(position, g->frameWidth, g->frameHeight);
            // Positions count from 1 and fill row by row: with 3 labels across, position 5 falls
            // in column 1, row 1, both counted from zero.
            const int col = (position - 1) % sheet.across;
            const int row = (position - 1) / sheet.across;
            // The tolerance is half a millimetre, turned into points by k.
            EXPECT_NEAR(twips(g->leftMargin) + place.left, (sheet.left + col * sheet.horizontalPitch) * k, 0.5 * k)
                << position;
            EXPECT_NEAR(twips(g->topMargin) + place.top, (sheet.top + row * sheet.verticalPitch) * k, 0.5 * k)
                << position;
        }
        EXPECT_EQ(catalogue.matching(*g).value(0), sheet.name);
    }
}

TEST(LabelSheetsTest, NamesAreFoundWhateverTheirCaseAndGeometriesAreUnique)
{
    const LabelSheets catalogue = shippedCatalogue();
    // Case and outer spaces are ignored, but the whole name is needed: "L7160" alone finds
    // nothing.
    const LabelSheet *sheet = catalogue.find(QStringLiteral("  avery l7160 "));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(LabelSheets::line(*sheet), QStringLiteral("Avery L7160\tA4\t63.5\t38.1\t3\t7\t7.25\t15.15\t66.04\t38.1"));
    EXPECT_FALSE(catalogue.find(QStringLiteral("L7160")));
    for (const LabelSheet &each : catalogue.sheets())
        EXPECT_EQ(catalogue.matching(*TemplateGeometry(each)).size(), 1) << each.name.toStdString();

    // A frame moved off the sheet's size no longer matches.
    SheetTemplateGeometry g = *TemplateGeometry(*sheet);
    // Two points are more than the match tolerates.
    g.frameWidth += 2;
    EXPECT_TRUE(catalogue.matching(g).isEmpty());
}

struct BadLine
{
    const char *line;
    const char *problem;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter, in
// place of a dump of its bytes.
void PrintTo(const BadLine &c, std::ostream *os)
{
    *os << c.problem;
}

class LabelSheetsBadLineTest : public testing::TestWithParam<BadLine>
{
};

TEST_P(LabelSheetsBadLineTest, IsSkippedWithItsLineNamed)
{
    LabelSheets sheets;
    sheets.parse(QStringLiteral("# header\nGood\tA4\t70\t37\t3\t8\t0\t0.5\t70\t37\n") + QString::fromUtf8(GetParam().line),
                 QStringLiteral("labelsheets.txt"));
    ASSERT_EQ(sheets.sheets().size(), 1u);
    ASSERT_EQ(sheets.warnings().size(), 1);
    EXPECT_TRUE(sheets.warnings().first().startsWith(QStringLiteral("labelsheets.txt, строка 3: ")))
        << sheets.warnings().first().toStdString();
    EXPECT_TRUE(sheets.warnings().first().contains(QString::fromUtf8(GetParam().problem)))
        << sheets.warnings().first().toStdString();
}

// The fields are name, page, width, height, labels across and down, left, top and the two pitches.
// "Wide" needs 3 x 80 = 240 mm on a page 210 mm wide; "Pitch" has 70 mm labels every 60 mm; "good"
// repeats "Good", as names are compared without case.
INSTANTIATE_TEST_SUITE_P(
    Lines, LabelSheetsBadLineTest,
    testing::Values(BadLine{"Short\tA4\t70", "10 полей"}, BadLine{"Letter\tB5\t70\t37\t3\t8\t0\t0\t70\t37", "B5"},
                    BadLine{"Wide\tA4\t80\t37\t3\t8\t0\t0\t80\t37", "не помещаются"},
                    BadLine{"Pitch\tA4\t70\t37\t3\t8\t0\t0\t60\t37", "больше шага"},
                    BadLine{"Words\tA4\tseventy\t37\t3\t8\t0\t0\t70\t37", "числами"},
                    BadLine{"Zero\tA4\t70\t37\t0\t8\t0\t0\t70\t37", "положительными"},
                    BadLine{"good\tA4\t70\t37\t3\t8\t0\t0.5\t70\t37", "уже есть"}));

TEST(LabelSheetsTest, AMarginNarrowerThanTheGapCannotBeLaidOut)
{
    LabelSheet sheet;
    sheet.name = QStringLiteral("Narrow");
    sheet.width = 60;
    sheet.height = 30;
    sheet.across = 3;
    sheet.down = 9;
    sheet.left = 1;
    sheet.top = 5;
    // The gap between columns is 65 - 60 = 5 mm against a left margin of 1 mm. Rows have no gap,
    // so the error must speak of the left side.
    sheet.horizontalPitch = 65;
    sheet.verticalPitch = 30;
    QString error;
    EXPECT_FALSE(TemplateGeometry(sheet, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("слева"))) << error.toStdString();
}
