/*
 * Tests the Tokuteibi settings-section layer: composing and parsing one entry's value string,
 * ordering and insertion in the table, writing a table as numbered keys and reading it back, and
 * the rewrite after a release. A value is year/month/day with an optional shift letter, then
 * colour, #period, ;excluded days and *excluded months. Parsing keeps what is valid and drops the
 * rest. Reading and writing go through ProfileFile on a temporary Hiyomi.INI, with the section
 * named after a data file path.
 */
#include "tokuteibi/TokuteibiSection.h"

#include "platform/ProfileFile.h"
#include "records/Words.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

using E = TokuteibiEntry;

namespace {

// Year and month go through sjisRaw, and any year other than 毎年 gets the one-off marker, which the
// parse tests show parseValue also sets for a concrete year.
E entry(std::string_view year, std::string_view month, std::string_view day, std::string_view colour = {},
    std::string_view shift = {}, std::string_view period = {}, std::string_view days = {},
    std::string_view months = {})
{
    E e;
    e[E::Year] = sjisRaw(year);
    e[E::Month] = sjisRaw(month);
    e[E::Day] = std::string(day);
    e[E::Colour] = std::string(colour);
    e[E::Shift] = std::string(shift);
    e[E::Period] = std::string(period);
    e[E::Exclusions] = std::string(days);
    e[E::ExcludedMonths] = std::string(months);
    if (e[E::Year] != words::kEveryYear)
        e[E::Marker] = words::kOneOffMarker;
    return e;
}

// Twenty excluded days, ;20240101 to ;20240120, at 9 bytes each: 180 bytes.
std::string twentyDays()
{
    std::string s;
    for (int i = 1; i <= 20; ++i)
        s += ";202401" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    return s;
}

// All twelve excluded months, *01 to *12, at 3 bytes each: 36 bytes.
std::string allMonths()
{
    std::string s;
    for (int m = 1; m <= 12; ++m)
        s += "*" + std::string(m < 10 ? "0" : "") + std::to_string(m);
    return s;
}

} // namespace

TEST(TokuteibiValue, ComposesAndParsesTheKnownForms)
{
    struct Case
    {
        E e;
        const char *value;
    };
    // One case per shape: a one-off date, a yearly date with colour, the month end with shift and
    // excluded months, a 第N weekday, and a 毎週 weekday carrying every limit.
    const Case cases[] = {
        { entry("2024", "03", "05"), "2024/03/05/" },
        { entry("毎年", "01", "01", "255"), "毎年/01/01/255" },
        { entry("毎年", "毎月", "32", "16711680", "d", {}, {}, "*08*12"), "毎年/毎月/32d/16711680*08*12" },
        { entry("毎年", "第２", "01"), "毎年/第２/01/" },
        { entry("毎年", "毎週", "06", "0", {}, "#20240101-20301231", ";20240505;20250505", "*01"),
            "毎年/毎週/06/0#20240101-20301231;20240505;20250505*01" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(tokuteibi::composeValue(c.e), sjisRaw(c.value));
        const auto parsed = tokuteibi::parseValue(sjisRaw(c.value));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.e);
    }
}

TEST(TokuteibiValue, TheLongestValueIs256BytesAndSurvivesTheSettingsFile)
{
    // 毎年/ and 毎月/ take 5 bytes each in Shift_JIS. With 32d/ at 4, the colour at 8, the period at
    // 18, the excluded days at 180 and the months at 36, the total is 256.
    const E e = entry("毎年", "毎月", "32", "16777215", "d", "#20240101-20301231", twentyDays(), allMonths());
    const std::string value = tokuteibi::composeValue(e);
    EXPECT_EQ(value.size(), 256u);

    TempDir dir;
    ProfileFile settings(dir.file("Hiyomi.INI"));
    TokuteibiTable table;
    table[0] = e;
    const std::string path = dir.modelPath("Hiyomi.CSV");
    ASSERT_TRUE(tokuteibi::writeSection(settings, path, table));
    TokuteibiTable back;
    JogaiTable jogai;
    ASSERT_EQ(tokuteibi::readSection(settings, path, back, jogai), 1);
    EXPECT_EQ(back[0], e);
    // An entry with excluded days also yields a jogai row of month, day and the exclusion string.
    EXPECT_EQ(jogai[0], (JogaiRow { sjisRaw("毎月"), "32", twentyDays() }));
}

TEST(TokuteibiValue, DamagedValuesReadAsFarAsTheyAreValid)
{
    struct Case
    {
        const char *value;
        bool readable;
        const char *recomposed; // what the entry writes back
    };
    // Anything short of year, month and day is unreadable, as are an unknown month, weekday 07,
    // and 毎月 or 第N with a concrete year. A missing final slash and one-digit month or day are
    // mended. A shift or limit a kind cannot take is dropped. Excluded days come back sorted, and
    // a reversed period goes while the months after it stay.
    const Case cases[] = {
        { "", false, "" },
        { "毎", false, "" },
        { "毎年", false, "" },
        { "毎年/", false, "" },
        { "毎年/01", false, "" },
        { "毎年/01/", false, "" },
        { "/01/01/", false, "" },
        { "毎年/13/01/", false, "" },
        { "毎年/毎週/07/", false, "" },
        { "2024/毎月/01/", false, "" },
        { "2024/第１/01/", false, "" },
        { "20x4/01/01/", false, "" },
        { "毎年/01/01", true, "毎年/01/01/" },
        { "毎年/1/5u/", true, "毎年/01/05u/" },
        { "毎年/毎週/01u/", true, "毎年/毎週/01/" },
        { "2024/05/05d/255#20240101-20301231", true, "2024/05/05/255" },
        { "毎年/05/05/255#2024", true, "毎年/05/05/255" },
        { "毎年/05/05/#20240101-2030;20240505", true, "毎年/05/05/" },
        { "毎年/05/05/;20240505;2024", true, "毎年/05/05/;20240505" },
        { "毎年/05/05/;20250505;20240505*1", true, "毎年/05/05/;20240505;20250505" },
        { "毎年/05/05/123456789", true, "毎年/05/05/" },
        { "毎年/05/05/#20301231-20240101*02", true, "毎年/05/05/*02" },
        { "毎年/05/05/#19880101-21181231", true, "毎年/05/05/" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = tokuteibi::parseValue(sjisRaw(c.value));
        ASSERT_EQ(parsed.has_value(), c.readable);
        if (parsed) {
            EXPECT_EQ(tokuteibi::composeValue(*parsed), sjisRaw(c.recomposed));
        }
    }
}

TEST(TokuteibiOrder, PlacesEachKindInItsGroup)
{
    // In table order.
    const E ordered[] = {
        entry("2013", "12", "31"),
        entry("2024", "02", "29"),
        entry("2024", "10", "01"),
        entry("毎年", "01", "01"),
        entry("毎年", "12", "25"),
        entry("毎年", "毎月", "10"),
        entry("毎年", "毎月", "31"),
        entry("毎年", "毎月", "32"),
        entry("毎年", "毎週", "00"),
        entry("毎年", "毎週", "06"),
        entry("毎年", "第１", "03"),
        entry("毎年", "第２", "00"),
        entry("毎年", "第４", "01"),
    };
    const int n = static_cast<int>(std::size(ordered));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            EXPECT_EQ(tokuteibi::compareTableOrder(ordered[i], ordered[j]) < 0, i < j) << i << " " << j;

    // Inserting each one into the table of the others puts it back at its place.
    for (int skip = 0; skip < n; ++skip) {
        TokuteibiTable t(101);
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (i != skip)
                t[k++] = ordered[i];
        // With entry `skip` removed, insertionIndex must return `skip`, which covers the first and
        // last positions as well.
        EXPECT_EQ(tokuteibi::insertionIndex(t, ordered[skip]), skip);
    }
}

TEST(TokuteibiSection, WritesOneKeyPerEntryAndReadsThemBackInOrder)
{
    TempDir dir;
    ProfileFile settings(dir.file("Hiyomi.INI"));
    const std::string path = dir.modelPath("a.CSV");
    // i = 57 gives 2013 + 5 = 2018 and day 57 % 10 + 1 = 8, so 2018/01/08.
    TokuteibiTable table;
    // 100 distinct entries: one-off days in 2013..2022, every day of January.
    for (int i = 0; i < 100; ++i)
        table[i] = entry(
            std::to_string(2013 + i / 10), "01", (i % 10 + 1 < 10 ? "0" : "") + std::to_string(i % 10 + 1));
    // A longer table from before is left behind by nothing.
    settings.writeString(tokuteibi::sectionName(path), "99", "junk");
    // Key 99, and ZZ outside the two-digit numbering, are both gone after a one-entry table is
    // written.
    settings.writeString(tokuteibi::sectionName(path), "ZZ", "junk");
    TokuteibiTable small;
    small[0] = table[0];
    ASSERT_TRUE(tokuteibi::writeSection(settings, path, small));
    const auto keys = settings.readSection(tokuteibi::sectionName(path));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].first, "00");

    // Keys are two digits, zero-padded, from 00 to 99 in order.
    ASSERT_TRUE(tokuteibi::writeSection(settings, path, table));
    const auto all = settings.readSection(tokuteibi::sectionName(path));
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all[9].first, "09");
    EXPECT_EQ(all[10].first, "10");
    EXPECT_EQ(all[99].first, "99");

    TokuteibiTable back;
    JogaiTable jogai;
    // readSection returns how many entries it read; none here has excluded days, so jogai stays
    // empty.
    EXPECT_EQ(tokuteibi::readSection(settings, path, back, jogai), 100);
    EXPECT_EQ(back, table);
    EXPECT_TRUE(jogai[0].empty());

    // The path in the section name compares exactly: another spelling is another section.
    EXPECT_EQ(tokuteibi::readSection(settings, dir.modelPath("A.CSV"), back, jogai), 0);
}

TEST(TokuteibiSection, ReadingSkipsDamagedAndRepeatedValuesAndRestoresTableOrder)
{
    TempDir dir;
    ProfileFile settings(dir.file("Hiyomi.INI"));
    const std::string path = dir.modelPath("a.CSV");
    const std::string s = tokuteibi::sectionName(path);
    settings.writeString(s, "00", sjisRaw("毎年/毎週/01/"));
    settings.writeString(s, "01", sjisRaw("毎年/01"));
    settings.writeString(s, "02", sjisRaw("毎年/05/05/255;20240505"));
    settings.writeString(s, "03", sjisRaw("毎年/05/05u/"));
    settings.writeString(s, "04", sjisRaw("2024/05/05/;20240505"));
    settings.writeString(s, "06", sjisRaw("毎年/毎月/10/")); // behind a missing key: not read

    TokuteibiTable table;
    JogaiTable jogai;
    // Key 01 is damaged and skipped, and key 03 repeats key 02's date, so the first is kept. Key
    // 05 is missing, so reading stops there, and the three entries read are put back in table
    // order.
    ASSERT_EQ(tokuteibi::readSection(settings, path, table, jogai), 3);
    // Reading drops the one-off value's excluded days and sets its marker.
    EXPECT_EQ(tokuteibi::composeValue(table[0]), sjisRaw("2024/05/05/"));
    EXPECT_EQ(table[0][E::Marker], words::kOneOffMarker);
    EXPECT_EQ(tokuteibi::composeValue(table[1]), sjisRaw("毎年/05/05/255;20240505"));
    EXPECT_EQ(tokuteibi::composeValue(table[2]), sjisRaw("毎年/毎週/01/"));
    EXPECT_TRUE(table[3].empty());
    // Only the yearly entry with excluded days adds a jogai row.
    EXPECT_EQ(jogai[0], (JogaiRow { "05", "05", ";20240505" }));
    EXPECT_TRUE(jogai[1].empty());
}

TEST(TokuteibiSection, ReleaseRewritesTheRemainingKeysAndDeletesTheOneBehind)
{
    TempDir dir;
    ProfileFile settings(dir.file("Hiyomi.INI"));
    const std::string path = dir.modelPath("a.CSV");
    TokuteibiTable table;
    for (int i = 0; i < 11; ++i)
        table[i] = entry("毎年", "毎月", (i + 1 < 10 ? "0" : "") + std::to_string(i + 1));
    ASSERT_TRUE(tokuteibi::writeSection(settings, path, table));
    table[10].clear();
    // With eleven keys written and the last entry cleared, the rewrite leaves keys 00 to 09 and
    // deletes 10.
    ASSERT_TRUE(tokuteibi::writeSectionAfterRelease(settings, path, table));
    const auto keys = settings.readSection(tokuteibi::sectionName(path));
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_EQ(keys.back().first, "09");

    TokuteibiTable empty;
    ASSERT_TRUE(tokuteibi::writeSection(settings, path, table));
    // With an empty table, only key 00, the one just behind the table, is deleted; the nine others
    // remain.
    ASSERT_TRUE(tokuteibi::writeSectionAfterRelease(settings, path, empty));
    EXPECT_EQ(settings.readSection(tokuteibi::sectionName(path)).size(), 9u); // only key "00" went

    TokuteibiTable one;
    one[0] = table[0];
    ASSERT_TRUE(tokuteibi::writeSection(settings, path, one));
    ASSERT_TRUE(tokuteibi::writeSectionAfterRelease(settings, path, empty));
    // For a one-key section that single delete empties it.
    EXPECT_TRUE(settings.readSection(tokuteibi::sectionName(path)).empty());
}

TEST(TokuteibiSection, RefusesPathsThatCannotNameASection)
{
    EXPECT_TRUE(tokuteibi::isUsableDataFilePath(QStringLiteral(u"/home/u/日よみ.CSV")));
    // A bracket, a line break, a character such as this emoji, or an empty path is refused, while
    // a Japanese path is accepted.
    EXPECT_FALSE(tokuteibi::isUsableDataFilePath(QStringLiteral("/home/u/a]b.CSV")));
    EXPECT_FALSE(tokuteibi::isUsableDataFilePath(QStringLiteral("/home/u/a\nb.CSV")));
    EXPECT_FALSE(tokuteibi::isUsableDataFilePath(QStringLiteral(u"/home/u/😀.CSV")));
    EXPECT_FALSE(tokuteibi::isUsableDataFilePath(QString()));

    TempDir dir;
    ProfileFile settings(dir.file("Hiyomi.INI"));
    TokuteibiTable table;
    table[0] = entry("毎年", "毎月", "01");
    // writeSection checks the path itself and creates no section when it refuses.
    EXPECT_FALSE(tokuteibi::writeSection(settings, "/a]b.CSV", table));
    EXPECT_TRUE(settings.sectionNames().empty());
}
