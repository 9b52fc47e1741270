/*
 * Checks SpecificDayExpansion, which places each monthly, yearly, weekly, nth-weekday and one-off
 * entry's lines on its days for one month. Lines marked "u" or "d" move up or down off non-working
 * days, and occurrences from the neighbouring months are carried into moved-in rows. It also
 * applies exclusion dates, periods and excluded months, and picks each day's colour. The Expanded
 * helper runs it with a one-based month and a fixed page colour, and moved() reads the moved-in
 * rows as "day:text".
 */
#include "page/SpecificDayExpansion.h"
#include "records/DataFileFormat.h"
#include "tests/page/PageFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A value no fixture entry uses, so a test can tell the page's colour from an entry's own.
constexpr COLORREF kPageColour = 0xABCDEF;

struct Expanded
{
    SpecificDayExpansion x;

    // month1 is one-based and passed as month1 - 1. The cases below pair hatabi 0 with holidays
    // marked and 1 with them not marked. ownColours false stands for the print colour modes, where
    // every specific day takes the page's colour.
    Expanded(PageFixture &f, int year, int month1, int hatabi = 0, bool ownColours = true)
    {
        SpecificDayExpansion::Input in;
        in.tables = f.tables();
        in.year = year;
        in.month = month1 - 1;
        in.hatabi = hatabi;
        in.specificColour = kPageColour;
        in.ownColours = ownColours;
        x.run(in);
    }

    std::vector<std::string> moved() const
    {
        std::vector<std::string> out;
        for (const MovedInRow &r : x.movedIn()) {
            // Rows are filled from the front, so the first empty row ends the list.
            if (r.empty())
                break;
            out.push_back(r.day + ":" + r.plain);
        }
        return out;
    }
};

} // namespace

TEST(SpecificDayExpansion, GoldenWeekMonthlyGroupKeepsFiveInRecordOrderAndCountsTheSixth)
{
    // April 2019: 27 April to 6 May are all non-working, so the days 27-30 and the month end move up to
    // Friday 26 April beside the plain monthly day 26.
    PageFixture f;
    f.monthly(26, "m26");
    f.monthly(27, "m27", "u");
    f.monthly(28, "m28", "u");
    f.monthly(29, "m29", "u");
    f.monthly(30, "m30", "u");
    f.monthly(32, "end", "u");
    Expanded e(f, 2019, 4);
    // The plain text of the 26th holds its own line and four moved ones, five in record order,
    // while lines counts six, so the moved month end counts toward the break total even though its
    // text is not among the five.
    EXPECT_EQ(e.x.plainLines(26), "m26\r\nm27\r\nm28\r\nm29\r\nm30\r\n");
    EXPECT_EQ(e.x.day(26).lines, 6);
    EXPECT_EQ(e.x.day(26).colour(), kPageColour);
    for (int d = 27; d <= 30; ++d)
        EXPECT_EQ(e.x.day(d).lines, 0) << d;
}

TEST(SpecificDayExpansion, MayTwentyTwentyFourShiftsUpToTheSecond)
{
    PageFixture f;
    f.monthly(2, "two");
    f.monthly(3, "three", "u");
    f.monthly(4, "four", "u");
    f.monthly(5, "five", "u");
    f.monthly(6, "six", "u");
    Expanded e(f, 2024, 5);
    // The 3rd to the 6th of May 2024 are non-working, so their lines go up to Thursday the 2nd.
    // They stay within the month, so no moved-in row is made.
    EXPECT_EQ(e.x.plainLines(2), "two\r\nthree\r\nfour\r\nfive\r\nsix\r\n");
    EXPECT_EQ(e.x.plainLines(3), "");
    EXPECT_TRUE(e.moved().empty());
}

TEST(SpecificDayExpansion, OccurrencesCarriedAcrossMonthAndYearEnds)
{
    struct Case
    {
        const char *name;
        int year, month, hatabi;
        void (*setup)(PageFixture &);
        std::vector<std::string> moved;
    };
    const Case cases[] = {
        { "April 2021: 1 May is a Saturday, 3-5 May holidays", 2021, 4, 0,
            [](PageFixture &f) {
                // 1 May 2021 is a Saturday and 3 to 5 May are holidays, so the monthly 1st and
                // every May yearly go up to Friday 30 April. The April yearly stays on its own day
                // and is not carried.
                f.monthly(1, "m1", "u");
                for (int d = 1; d <= 5; ++d)
                    f.yearly(5, d, "y" + std::to_string(d), "u");
                f.yearly(4, 1, "april", "u");
            },
            { "30:m1", "30:y1", "30:y2", "30:y3", "30:y4", "30:y5" } },
        { "April 2019: monthly 1-6 go up to 26 April", 2019, 4, 0,
            [](PageFixture &f) {
                for (int d = 1; d <= 6; ++d)
                    f.monthly(d, "m" + std::to_string(d), "u");
            },
            { "26:m1", "26:m2", "26:m3", "26:m4", "26:m5", "26:m6" } },
        { "May 2019: the end of April goes down to 7 May", 2019, 5, 0,
            [](PageFixture &f) {
                for (int d = 27; d <= 30; ++d)
                    f.monthly(d, "m" + std::to_string(d), "d");
                f.monthly(32, "end", "d");
            },
            { "7:m27", "7:m28", "7:m29", "7:m30", "7:end" } },
        { "December 1991: 1 January 1992 is a holiday", 1991, 12, 0,
            [](PageFixture &f) { f.monthly(1, "m1", "u"); }, { "31:m1" } },
        { "April 1994, holidays marked: 29 April is one", 1994, 4, 0,
            [](PageFixture &f) { f.monthly(1, "m1", "u"); }, { "28:m1" } },
        { "April 1994, holidays not marked", 1994, 4, 1, [](PageFixture &f) { f.monthly(1, "m1", "u"); },
            { "29:m1" } },
        { "February 2026: month end of January goes down to 2 February", 2026, 2, 0,
            [](PageFixture &f) { f.monthly(32, "end", "d"); }, { "2:end" } },
        { "February 2026: the same excluded on 31 January", 2026, 2, 0,
            [](PageFixture &f) { f.monthly(32, "end", "d")[TokuteibiEntry::Exclusions] = ";20260131"; }, {} },
        { "January 2025: month end of December 2024 (Tuesday) stays there", 2025, 1, 0,
            [](PageFixture &f) { f.monthly(32, "end", "d"); }, {} },
        { "Nine carried occurrences keep eight", 2019, 4, 0,
            [](PageFixture &f) {
                // Six monthly and three yearly occurrences move up, but only eight rows are kept,
                // so y3 is dropped.
                for (int d = 1; d <= 6; ++d)
                    f.monthly(d, "m" + std::to_string(d), "u");
                for (int d = 1; d <= 3; ++d)
                    f.yearly(5, d, "y" + std::to_string(d), "u");
            },
            { "26:m1", "26:m2", "26:m3", "26:m4", "26:m5", "26:m6", "26:y1", "26:y2" } },
    };
    // Each case gets a fresh fixture, so no entries leak from one case to the next.
    for (const Case &c : cases) {
        PageFixture f;
        c.setup(f);
        Expanded e(f, c.year, c.month, c.hatabi);
        EXPECT_EQ(e.moved(), c.moved) << c.name;
    }
}

TEST(SpecificDayExpansion, CarriedRowsShowOnTheLandingDayAndCount)
{
    PageFixture f;
    f.monthly(1, "a:::b", "u", "255");
    f.yearly(4, 1, "april", "u");
    Expanded e(f, 2021, 4);
    // The entry's text "a:::b" shows as two lines on the landing day, and its own colour applies
    // there. The moved-in row keeps that colour as the stored string "255".
    EXPECT_EQ(e.x.plainLines(30), "a\r\nb\r\n");
    EXPECT_EQ(e.x.day(30).lines, 2);
    EXPECT_EQ(e.x.day(30).colour(), 255u);
    EXPECT_EQ(e.x.movedIn()[0].colour, "255");
    // The April yearly day is not a carried row: it shows on its own day (1 April 2021 is a Thursday),
    // below the monthly day of the 1st.
    EXPECT_EQ(e.x.plainLines(1), "a\r\nb\r\napril\r\n");
}

TEST(SpecificDayExpansion, ExclusionsPeriodsAndExcludedMonths)
{
    PageFixture f;
    // The yearly day is excluded in 2023 and 2024, the monthly day in March and May, the second
    // Wednesday is limited to 8 May 2024, and the weekly Wednesday is excluded on the 8th and the
    // 22nd.
    f.yearly(5, 15, "yearly")[TokuteibiEntry::Exclusions] = ";20230515;20240515";
    f.monthly(10, "monthly", "d")[TokuteibiEntry::ExcludedMonths] = "*03*05";
    f.specific(words::kEveryYear, words::kNth2, "03", "second wed")[TokuteibiEntry::Period]
        = "#20240508-20240508";
    f.weekly(3, "wed")[TokuteibiEntry::Exclusions] = ";20240508;20240522";
    Expanded e(f, 2024, 5);
    // On the 15th only the weekly line shows, and the 10th is empty. The 8th shows only the second
    // Wednesday, because the weekly line is excluded there and the weekly flag stays on the 1st,
    // 15th and 29th.
    EXPECT_EQ(e.x.plainLines(15), "wed\r\n");
    EXPECT_EQ(e.x.day(15).lines, 1);
    EXPECT_EQ(e.x.plainLines(10), "");
    EXPECT_FALSE(e.x.day(10).hasSpecific());
    EXPECT_EQ(e.x.plainLines(8), "second wed\r\n");
    std::vector<int> weds;
    for (int d = 1; d <= 31; ++d) {
        if (e.x.day(d).weekly)
            weds.push_back(d);
    }
    EXPECT_EQ(weds, (std::vector<int> { 1, 15, 29 }));

    // Another year: the yearly day shows, the second Wednesday lies outside its period.
    Expanded nextYear(f, 2025, 5);
    EXPECT_EQ(nextYear.x.plainLines(15), "yearly\r\n");
    EXPECT_EQ(nextYear.x.plainLines(14), "wed\r\n");
    // A month that is not excluded: 10 August 2024 is a Saturday and 11, 12 August holidays.
    Expanded august(f, 2024, 8);
    // The monthly 10th, marked "d", goes down past the weekend and the holidays to Tuesday the
    // 13th.
    EXPECT_EQ(august.x.plainLines(13), "monthly\r\n");
}

TEST(SpecificDayExpansion, EachEntryChecksItsOwnExclusionDaysBeyondTwentyEntries)
{
    // 25 monthly days, each excluded on its own date in May 2024: none shows, and no exclusion is lost for
    // lack of room in the index.
    PageFixture f;
    for (int d = 1; d <= 25; ++d) {
        // two(d) pads the day to two digits, so each exclusion is a full yyyymmdd date such as
        // 20240507.
        f.monthly(d, "m" + std::to_string(d))[TokuteibiEntry::Exclusions] = ";202405" + PageFixture::two(d);
    }
    Expanded e(f, 2024, 5);
    for (int d = 1; d <= 31; ++d)
        EXPECT_FALSE(e.x.day(d).hasSpecific()) << d;
}

TEST(SpecificDayExpansion, ColourPrecedence)
{
    PageFixture f;
    f.oneOff(2024, 5, 15, "one", "1");
    f.yearly(5, 15, "year", {}, "2");
    f.weekly(3, "wed", "3");
    f.weekly(2, "tue", "4"); // Tuesdays: 14 May
    f.monthly(1, "carried", "u", "5"); // 1 June 2024 is a Saturday: carried to Friday 31 May
    f.weekly(5, "fri", "6");
    f.yearly(5, 20, "own colour");
    Expanded e(f, 2024, 5);
    // On the 15th the one-off's colour 1 beats the yearly's 2 and the weekly's 3, and the lines
    // read weekly, then yearly, then one-off. On the 31st the carried colour 5 beats the weekly
    // Friday's 6, and the 20th, with no own colour, takes the page's.
    EXPECT_EQ(e.x.day(15).colour(), 1u);
    EXPECT_EQ(e.x.plainLines(15), "wed\r\nyear\r\none\r\n");
    EXPECT_EQ(e.x.day(14).colour(), 4u);
    EXPECT_EQ(e.x.day(31).colour(), 5u);
    EXPECT_EQ(e.x.plainLines(31), "fri\r\ncarried\r\n");
    EXPECT_EQ(e.x.day(20).colour(), kPageColour);

    // Print colour modes 2 and 3: every specific day takes the page's colour.
    Expanded print(f, 2024, 5, 0, false);
    EXPECT_EQ(print.x.day(15).colour(), kPageColour);
    EXPECT_EQ(print.x.day(31).colour(), kPageColour);
}

TEST(SpecificDayExpansion, WeekdayTypesTakeTheLastRecordAndFirstEntryColour)
{
    PageFixture f;
    f.weekly(3, "weekly", "7");
    f.specific(words::kEveryYear, words::kNth3, "03", "third wed", "8");
    Expanded e(f, 2024, 5);
    // The weekly and third-Wednesday entries share the 15th. Both lines show, and the colour is
    // the weekly entry's 7. On the 22nd only the weekly line applies.
    EXPECT_EQ(e.x.plainLines(15), "weekly\r\nthird wed\r\n");
    EXPECT_EQ(e.x.day(15).lines, 2);
    EXPECT_EQ(e.x.day(15).colour(), 7u);
    EXPECT_EQ(e.x.plainLines(22), "weekly\r\n");
}

TEST(SpecificDayExpansion, RichInsertSequenceIsTheReverseOfTheReadingOrder)
{
    PageFixture f;
    f.weekly(2, "w");
    f.monthly(14, "m1");
    f.yearly(5, 14, "y1");
    f.oneOff(2024, 5, 14, "o");
    Expanded e(f, 2024, 5);
    std::vector<std::string> seq;
    for (const auto &l : e.x.richInsertSequence(14))
        seq.push_back(l.plain);
    // The reading order of the 14th is weekly, monthly, yearly, one-off, and the rich lines are
    // inserted in the reverse of that.
    EXPECT_EQ(seq, (std::vector<std::string> { "o", "y1", "m1", "w" }));
}

TEST(SpecificDayExpansion, EntriesWithoutRecordsAndRecordsWithoutEntriesShowNothing)
{
    PageFixture f;
    f.monthly(5, "kept");
    f.monthly(6, "lost");
    f.tables();
    f.tokuteibi[1].clear(); // the section lost the entry, the record stays
    f.recurring.erase(f.recurring.begin()); // and the first entry lost its record
    // Neither day shows, because an entry needs its record and a record needs its entry.
    Expanded e(f, 2024, 5);
    EXPECT_FALSE(e.x.day(5).hasSpecific());
    EXPECT_FALSE(e.x.day(6).hasSpecific());
}

TEST(SpecificDayExpansion, RecordsWithOneDigitFieldsFindTheirEntries)
{
    PageFixture f;
    f.oneOff(2024, 5, 15, "one-off");
    f.monthly(7, "monthly");
    // The records now hold "5" and "7" where the entries have two-digit fields, and the
    // expectations below still find their lines.
    f.dated.back()[DayRecord::Month] = "5";
    f.recurring.back()[DayRecord::Day] = "7";
    Expanded e(f, 2024, 5);
    EXPECT_EQ(e.x.plainLines(15), "one-off\r\n");
    EXPECT_EQ(e.x.plainLines(7), "monthly\r\n");
}

TEST(SpecificDayExpansion, BreakCountAgreesWithTheLinesACellShows)
{
    // The protected-line count must match the lines the stored text turns into, runs of colons included.
    for (const std::string stored : { "", "a:::b", "::::::", "::::", "a:b::c", ":::a:::", ":::::::" }) {
        const std::string text = datafile::markersToCrLf(stored);
        // countBreaks reads the stored form directly, so it must split runs of colons into markers
        // exactly as markersToCrLf does. The cases include runs of four, six and seven colons and
        // markers at both ends.
        EXPECT_EQ(SpecificDayExpansion::countBreaks(stored), std::count(text.begin(), text.end(), '\n'))
            << stored;
    }
}
