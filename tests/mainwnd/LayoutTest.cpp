/*
 * Checks the month grid's pixel geometry for given client sizes. It also checks the month-offset
 * and era arithmetic behind the month jump, each against fixed worked numbers.
 */
#include "mainwnd/GridLayout.h"
#include "mainwnd/MonthRange.h"

#include <gtest/gtest.h>

TEST(GridLayout, MetricsOfA938By724ClientArea)
{
    const GridLayout g = GridLayout::compute(938, 724);
    EXPECT_EQ(g.cellWidth, 100);
    EXPECT_EQ(g.cellHeight, 100);
    EXPECT_EQ(g.columnPitch, 134);
    EXPECT_EQ(g.rowPitch, 110);
    // Cells step by the pitches from (30, 72): slot 8 is column 1, row 1, so x = 30 + 134 = 164
    // and y = 72 + 110 = 182.
    EXPECT_EQ(g.cellRect(0), QRect(30, 72, 100, 100));
    EXPECT_EQ(g.cellRect(8), QRect(164, 182, 100, 100));
    EXPECT_EQ(g.cellRect(35), QRect(30, 622, 100, 100));
    EXPECT_EQ(g.cellRect(36), QRect(164, 622, 100, 100));
    // Slot 37 breaks the pitch pattern: it starts at x 402 and is 400 pixels wide, not 100.
    EXPECT_EQ(g.cellRect(37), QRect(402, 622, 400, 100));
    EXPECT_EQ(g.gridAnchors[0], QPoint(25, 74));
    EXPECT_EQ(g.gridAnchors[9], QPoint(2 * 134 + 25, 74 + 110));
    EXPECT_EQ(g.firstWeekdayX(), 67);
    EXPECT_TRUE(g.wide);
}

TEST(GridLayout, WideAndFrameEdges)
{
    // At the same height, the wide flag turns on between client widths 700 and 701.
    EXPECT_FALSE(GridLayout::compute(700, 500).wide);
    EXPECT_TRUE(GridLayout::compute(701, 500).wide);

    const GridLayout g = GridLayout::compute(938, 724);
    struct Case
    {
        int slot;
        GridLayout::Frame frame;
    };
    // Slot 0's frame starts at 1, not 0. The last column's frame ends at 936, two pixels inside
    // the 938-wide area. Slot 34 is column 6, row 4.
    const Case cases[] = {
        { 0, { 1, 67, 134, 177 } },
        { 6, { 6 * 134, 67, 936, 177 } },
        { 10, { 3 * 134, 177, 4 * 134, 287 } },
        { 34, { 6 * 134, 67 + 4 * 110, 936, 67 + 5 * 110 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.todayFrame(c.slot), c.frame) << c.slot;
    EXPECT_EQ(g.frameWidthX(), 5);
    EXPECT_EQ(GridLayout::compute(1700, 1360).frameWidthX(), 10);
    EXPECT_EQ(GridLayout::compute(1700, 1360).frameWidthY(), 8);
}

TEST(MonthRange, BoundsAreJanuary1989AndDecember2117)
{
    // Today: March 2026.
    const int y = 2026, m = 2;
    // Offsets count months from the current month, which is zero-based (2 is March). January 1989
    // is 37 years and 2 months back, so -446. December 2117 is month 2117 * 12 + 11 = 25415, so it
    // is 1101 months ahead.
    EXPECT_EQ(monthrange::minOffset(y, m), (1989 - 2026) * 12 - 2);
    EXPECT_EQ(monthrange::maxOffset(y, m), 25415 - 12 * 2026 - 2);
    int yy, mm;
    monthrange::monthAt(monthrange::minOffset(y, m), y, m, &yy, &mm);
    EXPECT_EQ(yy * 100 + mm, 198900);
    monthrange::monthAt(monthrange::maxOffset(y, m), y, m, &yy, &mm);
    EXPECT_EQ(yy * 100 + mm, 211711);
    EXPECT_EQ(monthrange::clampOffset(100000, y, m), monthrange::maxOffset(y, m));
    EXPECT_EQ(monthrange::clampOffset(-100000, y, m), monthrange::minOffset(y, m));
    // April 2019 (zero-based month 3) is 7 years back plus one month: -84 + 1 = -83.
    EXPECT_EQ(monthrange::offsetFor(2019, 3, y, m), -83);
}

TEST(MonthRange, EraConversionsOfTheMonthJump)
{
    using namespace monthrange;
    EXPECT_EQ(primeFor(1, 2023, 9), (EraYear { Reiwa, 5 }));
    EXPECT_EQ(primeFor(3, 2019, 2), (EraYear { Heisei, 31 }));
    EXPECT_EQ(primeFor(3, 2019, 3), (EraYear { Heisei, 31 }));
    EXPECT_EQ(primeFor(1, 2019, 4), (EraYear { Reiwa, 1 }));
    EXPECT_EQ(primeFor(0, 2019, 4), (EraYear { Western, 2019 }));
    EXPECT_EQ(primeFor(2, 1990, 0), (EraYear { Western, 1990 }));

    struct Case
    {
        int from, to, year, result;
    };
    // A year outside the target era is held at that era's ends: Western 2030 becomes Heisei 31,
    // Western 1988 becomes Heisei 1, and Western 2018 becomes Reiwa 1.
    const Case cases[] = {
        { Western, Heisei, 2030, 31 }, // held at the top of Heisei
        { Heisei, Western, 31, 2019 },
        { Western, Reiwa, 2018, 1 },
        { Western, Reiwa, 2025, 7 },
        { Western, Heisei, 1988, 1 },
        { Reiwa, Heisei, 5, 1 },
        { Heisei, Reiwa, 20, 1 },
        { Reiwa, Western, 99, 2117 },
        { Western, Western, 1900, 1900 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(switchEra(c.from, c.to, c.year), c.result) << c.from << "->" << c.to << " " << c.year;

    EXPECT_EQ(westernYear(Heisei, 31), 2019);
    EXPECT_EQ(westernYear(Reiwa, 99), 2117);
    EXPECT_FALSE(inEraRange(Western, 1988));
    EXPECT_TRUE(inEraRange(Heisei, 31));
    EXPECT_FALSE(inEraRange(Heisei, 32));
    EXPECT_FALSE(inEraRange(Reiwa, 0));
}
