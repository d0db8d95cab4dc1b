#include "app/printing/TagLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Place = TagLayout::Place;

} // namespace

void PrintTo(const TagLayout::Place &p, std::ostream *os)
{
    *os << "(" << p.left << ", " << p.top << (p.newPage ? ", new page)" : ")");
}

namespace {

std::vector<Place> places(const TagLayout &layout, int count, double w, double h)
{
    std::vector<Place> all{{layout.left, layout.top, false}};
    while (int(all.size()) < count)
        all.push_back(layout.next(all.back().left, all.back().top, w, h));
    return all;
}

TEST(TagLayoutTest, RowHoldsFourTagsOfHundredOnFiveHundred)
{
    const TagLayout layout{500, 700, 10, 10};
    const std::vector<Place> p = places(layout, 6, 100, 80);
    EXPECT_EQ(p[0], (Place{10, 10, false}));
    EXPECT_EQ(p[1], (Place{120, 10, false}));
    EXPECT_EQ(p[2], (Place{230, 10, false}));
    EXPECT_EQ(p[3], (Place{340, 10, false}));
    EXPECT_EQ(p[4], (Place{10, 100, false})); // 450 + 100 would pass 500
    EXPECT_EQ(p[5], (Place{120, 100, false}));
}

TEST(TagLayoutTest, EndingExactlyAtTheEdgeDoesNotFit)
{
    // The fourth tag would end at 440 = U, the third row at 270 = V.
    const TagLayout layout{440, 270, 10, 10};
    EXPECT_EQ(layout.next(230, 10, 100, 80), (Place{10, 100, false}));
    EXPECT_EQ(layout.next(340, 100, 100, 80), (Place{10, 10, true}));
    const TagLayout wider{440.01, 270.01, 10, 10};
    EXPECT_EQ(wider.next(230, 10, 100, 80), (Place{340, 10, false}));
    EXPECT_EQ(wider.next(340, 100, 100, 80), (Place{10, 190, false}));
}

TEST(TagLayoutTest, ZeroStartPutsTagsEdgeToEdge)
{
    const TagLayout layout{300, 101, 0, 0};
    const std::vector<Place> p = places(layout, 4, 100, 50);
    EXPECT_EQ(p[0], (Place{0, 0, false}));
    EXPECT_EQ(p[1], (Place{100, 0, false}));
    EXPECT_EQ(p[2], (Place{0, 50, false})); // 200 + 100 = 300 is not less than U
    EXPECT_EQ(p[3], (Place{100, 50, false}));
}

TEST(TagLayoutTest, PageCountFollowsTheRule)
{
    // A4 between 36 pt margins: 523.3 by 769.9; 100 by 80 tags at 10/10 give 4 by 8 per page.
    const TagLayout layout{523.3, 769.9, 10, 10};
    EXPECT_EQ(layout.pageCount(0, 100, 80), 0);
    EXPECT_EQ(layout.pageCount(1, 100, 80), 1);
    EXPECT_EQ(layout.pageCount(32, 100, 80), 1);
    EXPECT_EQ(layout.pageCount(33, 100, 80), 2);
    EXPECT_EQ(layout.pageCount(10000, 100, 80), 313);
    // A tag larger than the page still gets a page of its own.
    EXPECT_EQ(layout.pageCount(3, 600, 800), 3);
}

} // namespace
