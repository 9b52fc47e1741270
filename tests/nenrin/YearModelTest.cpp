/*
 * Unit tests for YearModel. makeModel gives each colour role a distinct number, so after BuildYear
 * the value in m_yearColours names the rule that set that day. daysIn and shownHolidays read those
 * values back as sets of 1-based month and day. The tests cover weekday and month-length tables,
 * holiday colouring, parsing of stored values into the parallel m_tok*, period and exclusion
 * arrays, reading a settings section, and which pass wins when several colour one day.
 */
#include "nenrin/YearModel.h"
#include "calendar/HolidayRules.h"
#include "platform/ProfileFile.h"
#include "records/Words.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using MonthDay = std::pair<int, int>; // month 1..12, day

// Four distinct small values, none equal to the explicit colours 100 to 500, 255 or 65280 used
// below, so a day's value tells which rule coloured it.
constexpr COLORREF kText = 1, kSunday = 2, kSaturday = 3, kTokuteibi = 4;

std::unique_ptr<YearModel> makeModel(int year)
{
    auto y = std::make_unique<YearModel>();
    y->m_shownYear = year;
    y->m_textColour = kText;
    y->m_sundayColour = kSunday;
    y->m_saturdayColour = kSaturday;
    y->m_tokuteibiColour = kTokuteibi;
    return y;
}

// Bounded by m_monthLengths, so 29 February is read only in leap years; months and days come out
// 1-based.
std::set<MonthDay> daysIn(const YearModel &y, COLORREF colour)
{
    std::set<MonthDay> out;
    for (int m = 0; m < 12; ++m)
        for (int d = 0; d < y.m_monthLengths[m]; ++d)
            if (y.m_yearColours[m][d] == colour)
                out.insert({ m + 1, d + 1 });
    return out;
}

// Days in the Sunday colour that are not Sundays: the holidays as the calendar shows them.
std::set<MonthDay> shownHolidays(const YearModel &y)
{
    std::set<MonthDay> out;
    // Weekday 0 is Sunday, so what remains are days in the Sunday colour that are not Sundays.
    for (const MonthDay &md : daysIn(y, kSunday))
        if (HolidayRules::weekday(y.m_shownYear, md.first, md.second) != 0)
            out.insert(md);
    return out;
}

std::string every(const char *kind, const char *rest)
{
    return std::string(words::kEveryYear) + "/" + kind + "/" + rest;
}

TEST(YearModel, FirstWeekdaysAndLengths)
{
    auto y = makeModel(2024);
    y->BuildYear();
    // Weekdays run from 0 for Sunday: 1 January 2024 is a Monday, 1, and 1 September a Sunday, 0.
    const int expected[12] = { 1, 4, 5, 1, 3, 6, 1, 4, 0, 2, 5, 0 };
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(y->m_firstWeekday[m], expected[m]) << m;
    EXPECT_EQ(y->m_monthLengths[1], 29);
    EXPECT_EQ(y->m_dayTexts[11][30], "31");
    EXPECT_EQ(y->m_yearColours[0][5], kSaturday); // 6 January 2024
    EXPECT_EQ(y->m_yearColours[0][1], kText);

    // Building the same model again for 2100 recomputes every table; 2100 is divisible by 100 but
    // not 400, so February has 28 days.
    y->m_shownYear = 2100;
    y->BuildYear();
    EXPECT_EQ(y->m_monthLengths[1], 28);
    EXPECT_EQ(y->m_firstWeekday[0], 5); // 1 January 2100 is a Friday
}

TEST(YearModel, HolidaysInColour)
{
    const struct
    {
        int year;
        std::set<MonthDay> weekdayHolidays; // holidays that do not fall on a Sunday
    } cases[] = {
        { 2024,
            { { 1, 1 }, { 1, 8 }, { 2, 12 }, { 2, 23 }, { 3, 20 }, { 4, 29 }, { 5, 3 }, { 5, 4 }, { 5, 6 },
                { 7, 15 }, { 8, 12 }, { 9, 16 }, { 9, 23 }, { 10, 14 }, { 11, 4 }, { 11, 23 } } },
        { 1948, { { 9, 23 }, { 11, 3 }, { 11, 23 } } },
        { 1947, {} },
    };
    // For 1947 no weekday is in the Sunday colour, while 1948 already has three such days.
    for (const auto &c : cases) {
        auto y = makeModel(c.year);
        y->BuildYear();
        EXPECT_EQ(shownHolidays(*y), c.weekdayHolidays) << c.year;
    }
}

TEST(YearModel, ParsesStoredValues)
{
    // The values follow year/kind/day, an optional shift letter, then colour, then optional
    // #start-end period, ;date exclusions and *MM excluded months.
    auto y = makeModel(2024);
    // A yearly 3 May without colour text takes the default colour as text.
    EXPECT_TRUE(y->addTokuteibiValue(every("05", "03/")));
    // A monthly day 1 with and without the shift letter.
    y->addTokuteibiValue(every(words::kEveryMonth, "01u/255"));
    y->addTokuteibiValue(every(words::kEveryMonth, "01/255"));
    // Month end, shift, colour, period, one exclusion day, two excluded months.
    y->addTokuteibiValue(every(words::kEveryMonth, "32d/255#20240101-20241231;20240531*08*12"));
    // A dated entry with a weekday-less kind.
    y->addTokuteibiValue("2024/03/15/65280");

    ASSERT_EQ(y->m_tokCount, 5);
    EXPECT_EQ(y->m_tokYear[0], words::kEveryYear);
    EXPECT_EQ(y->m_tokKind[0], "05");
    EXPECT_EQ(y->m_tokDay[0], "03");
    // A missing colour is filled with m_tokuteibiColour written in decimal, here "4".
    EXPECT_EQ(y->m_tokColour[0], "4");
    EXPECT_EQ(y->m_tokShift[0], "");
    EXPECT_EQ(y->m_tokKind[1], words::kEveryMonth);
    EXPECT_EQ(y->m_tokShift[1], "u");
    EXPECT_EQ(y->m_tokColour[1], "255");
    EXPECT_EQ(y->m_tokShift[2], "");
    EXPECT_EQ(y->m_tokColour[2], "255");
    EXPECT_EQ(y->m_tokDay[3], "32");
    EXPECT_EQ(y->m_tokShift[3], "d");
    EXPECT_EQ(y->m_tokColour[3], "255");
    // Excluded months are kept as their raw *MM text.
    EXPECT_EQ(y->m_excludedMonths[3], "*08*12");
    ASSERT_EQ(y->m_periodCount, 1);
    // Periods and exclusions go into their own arrays with their own counts, each copying the
    // entry's kind or day.
    EXPECT_EQ(y->m_periodStart[0], "20240101");
    EXPECT_EQ(y->m_periodEnd[0], "20241231");
    EXPECT_EQ(y->m_periodKind[0], words::kEveryMonth);
    EXPECT_EQ(y->m_periodDay[0], "32");
    ASSERT_EQ(y->m_jogaiCount, 1);
    EXPECT_EQ(y->m_jogaiDate[0], "20240531");
    EXPECT_EQ(y->m_jogaiDay[0], "32");
    EXPECT_EQ(y->m_tokColour[4], "65280");
}

TEST(YearModel, DamagedValuesGivePartialFieldsAndNoCrash)
{
    const std::vector<std::string> values = {
        "2",
        "2024",
        "2024/",
        "2024/0",
        std::string(words::kEveryYear) + "/" + std::string(words::kEveryMonth, 2),
        every(words::kEveryMonth, "3"),
        "***",
        "#",
        ";",
        "2024/01/01/#2024",
        "2024/01/01/;2024;;",
        "////////////",
        std::string("\x96\x88\x94", 3),
        "2024/13/40/abc",
        every(words::kEveryWeek, "09/1"),
    };
    auto y = makeModel(2024);
    for (const std::string &v : values)
        y->addTokuteibiValue(v);
    // Every value, however damaged, still makes exactly one entry, and no exclusion date is stored
    // empty.
    EXPECT_EQ(y->m_tokCount, int(values.size()));
    for (int i = 0; i < y->m_jogaiCount; ++i)
        EXPECT_FALSE(y->m_jogaiDate[i].empty());
    y->BuildYear();
    EXPECT_EQ(y->m_tokYear[0], "2");
    // Fields are cut at the slashes found: "2" leaves only a year and "2024/0" a kind of "0". Only
    // 1 January ends up coloured, from the two 2024/01/01 values, despite their broken # and ;
    // parts.
    EXPECT_EQ(y->m_tokKind[3], "0");
    // Nothing of that lands anywhere but on the one date that can still be read.
    EXPECT_EQ(daysIn(*y, kTokuteibi), (std::set<MonthDay> { { 1, 1 } }));
}

TEST(YearModel, ReadsTheSectionUpToTheFirstEmptyKey)
{
    TempDir dir;
    const std::string path = dir.modelPath(QStringLiteral("Hiyomi.CSV"));
    ProfileFile ini(dir.file(QStringLiteral("Hiyomi.INI")));
    const std::string section = "Tokuteibi@" + path;
    ini.writeString(section, "00", every("05", "03/255"));
    ini.writeString(section, "01", "2024/03/15/");
    ini.writeString(section, "03", every("01", "01/"));
    // Another spelling of the path is another data file.
    ini.writeString("Tokuteibi@" + path + "/", "00", every("12", "24/"));

    auto y = makeModel(2024);
    y->readTokuteibiSection(ini, path);
    // Key 02 is absent, so reading stops after 01 and key 03 is never seen; the section name must
    // match the path exactly.
    EXPECT_EQ(y->m_tokCount, 2);
    EXPECT_EQ(y->m_tokColour[1], "4");

    // Reading a section that does not exist leaves no entries, so each read starts from an empty
    // list.
    y->readTokuteibiSection(ini, path + ".missing");
    EXPECT_EQ(y->m_tokCount, 0);
}

struct PassCase
{
    const char *name;
    int year;
    std::vector<std::string> values;
    std::set<MonthDay> tokuteibiDays; // days in the default specific-day colour
};

TEST(YearModel, SpecificDayPasses)
{
    const std::string monthly = words::kEveryMonth;
    // In 2024 a monthly 1st moved up shifts Saturday 1 June to Friday 31 May, and Sundays 1
    // September and 1 December back to Friday 30 August and Friday 29 November. The holiday 1
    // January leaves the year, while 1 January 2025 lands on 31 December. In 2026 the month end
    // moves down: Saturday 31 January passes Sunday 1 February to Monday 2 February, and 28
    // February moves to 2 March.
    const std::vector<PassCase> cases = {
        { "monthly 1st moved up, across both year ends", 2024, { every(words::kEveryMonth, "01u/") },
            { { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 7, 1 }, { 8, 1 }, { 10, 1 }, { 11, 1 }, { 5, 31 },
                { 8, 30 }, { 11, 29 }, { 12, 31 } } },
        { "month end moved down in 2026 lands on 2 March", 2026, { every(words::kEveryMonth, "32d/") },
            { { 2, 2 }, { 3, 2 }, { 3, 31 }, { 4, 30 }, { 6, 1 }, { 6, 30 }, { 7, 31 }, { 8, 31 }, { 9, 30 },
                { 11, 2 }, { 11, 30 }, { 12, 31 } } },
        { "the 2021 summer days move a shift, the usual ones do not", 2021,
            { every(words::kEveryMonth, "22d/*01*02*03*04*05*06*08*09*10*11*12"),
                every(words::kEveryMonth, "19d/*01*02*03*04*05*06*08*09*10*11*12") },
            { { 7, 26 }, { 7, 19 } } },
        { "a yearly entry ignores its shift", 2024, { every("01", "01u/") }, { { 1, 1 } } },
        { "one-off of another year", 2024, { "2023/05/10/", "2025/05/10/;20240510" }, {} },
        { "fourth Monday without January", 2024, { every(words::kNth4, "01/*01") },
            { { 2, 26 }, { 3, 25 }, { 4, 22 }, { 5, 27 }, { 6, 24 }, { 7, 22 }, { 8, 26 }, { 9, 23 },
                { 10, 28 }, { 11, 25 }, { 12, 23 } } },
        { "weekly inside its period and not on its own exclusion day", 2024,
            { every(words::kEveryWeek, "03/#20240301-20240331;20240313") },
            { { 3, 6 }, { 3, 20 }, { 3, 27 } } },
        { "an exclusion day of any entry hides monthly and yearly days", 2024,
            { every("07", "10/;20240110"), every(words::kEveryMonth, "10/"), every("01", "10/") },
            { { 2, 10 }, { 3, 10 }, { 4, 10 }, { 5, 10 }, { 6, 10 }, { 7, 10 }, { 8, 10 }, { 9, 10 },
                { 10, 10 }, { 11, 10 }, { 12, 10 } } },
        { "weekly days are hidden only by their own exclusion days", 2024,
            { every("07", "10/;20240110"), every(words::kEveryWeek, "03/*02*03*04*05*06*07*08*09*10*11*12") },
            { { 1, 3 }, { 1, 10 }, { 1, 17 }, { 1, 24 }, { 1, 31 }, { 7, 10 } } },
    };
    // In the later cases, 22 July 2021 shifted down ends on 26 July while 19 July stays put.
    // One-offs of 2023 and 2025 colour nothing in 2024. Day 01 with kNth4 gives the fourth Monday
    // in every month but the excluded January. An exclusion date from any entry hides monthly and
    // yearly days, but weekly days heed only their own.
    for (const PassCase &c : cases) {
        auto y = makeModel(c.year);
        for (const std::string &v : c.values)
            y->addTokuteibiValue(v);
        y->BuildYear();
        EXPECT_EQ(daysIn(*y, kTokuteibi), c.tokuteibiDays) << c.name;
    }
}

TEST(YearModel, LaterPassesAndLowerRowsWin)
{
    auto y = makeModel(2024);
    // A dated entry takes 15 March and a yearly entry takes 15 April. On Monday 15 January both
    // monthly rows and the weekly entry meet and row 0 keeps the day, while 22 January has only
    // the weekly entry.
    y->addTokuteibiValue(every(words::kEveryMonth, "15/100"));
    y->addTokuteibiValue(every(words::kEveryMonth, "15/200"));
    y->addTokuteibiValue("2024/03/15/300");
    y->addTokuteibiValue(every("04", "15/400"));
    y->addTokuteibiValue(every(words::kEveryWeek, "01/500")); // Mondays: 15 January and 15 April are Mondays
    y->BuildYear();
    EXPECT_EQ(y->m_yearColours[2][14], 300u) << "dated over monthly";
    EXPECT_EQ(y->m_yearColours[3][14], 400u) << "yearly over monthly and weekly";
    EXPECT_EQ(y->m_yearColours[0][14], 100u) << "row 0 over row 1, monthly over weekly";
    EXPECT_EQ(y->m_yearColours[0][21], 500u);
    // A specific day takes the place of the holiday colour.
    auto h = makeModel(2024);
    h->addTokuteibiValue(every("01", "01/"));
    h->BuildYear();
    // 1 January is a holiday, yet a specific day on it takes kTokuteibi rather than kSunday.
    EXPECT_EQ(h->m_yearColours[0][0], kTokuteibi);
}

TEST(YearModel, HolidaysOffStillColoursButNoLongerMoves)
{
    auto y = makeModel(2024);
    y->m_holidaysOff = 1;
    // Every month but February is excluded. 12 February 2024 is a substitute holiday, yet with
    // m_holidaysOff set the 12d entry stays on it instead of moving down, and 11 February keeps
    // the Sunday colour.
    y->addTokuteibiValue(every(words::kEveryMonth, "12d/*01*03*04*05*06*07*08*09*10*11*12"));
    y->BuildYear();
    EXPECT_EQ(y->m_yearColours[1][10], kSunday); // 11 February
    // 12 February 2024, the substitute holiday, counts as a working day here.
    EXPECT_EQ(daysIn(*y, kTokuteibi), (std::set<MonthDay> { { 2, 12 } }));
}

} // namespace
