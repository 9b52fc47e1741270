/*
 * Exercises TokuteibiRegistry's registration and release of specific days. Each test checks that
 * an outcome leaves five stores in agreement: the in-memory entry table, the day records, the
 * settings-file section, the data file on disk and the mirror record table. The Registry fixture
 * points a registry at a temporary folder holding a header-only Hiyomi.CSV. State is staged either
 * directly through members plus recount(), or through registerDate, which keeps every store
 * matched. Message boxes are captured by the recorder and compared by text, icon and buttons, and
 * attachArticles is checked against a first-matching-row reference on seeded random tables.
 */
#include "tokuteibi/TokuteibiRegistry.h"

#include "platform/ProfileFile.h"
#include "records/DataFileGuard.h"
#include "records/OutsideChanges.h"
#include "records/Words.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tokuteibi/TokuteibiRecords.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <random>

using E = TokuteibiEntry;
using Outcome = TokuteibiRegistry::Outcome;

namespace {

// Builds a day record in column order year, month, day, plain article, image path, rich article.
// The first five columns go through sjisRaw while the rich text is stored as given; one-off rows
// carry their marker in the fifth column, as the expected record lines show.
DayRecord rec(std::string_view year, std::string_view month, std::string_view day, std::string_view plain,
    std::string_view images = {}, std::string_view rich = {})
{
    DayRecord r;
    r[0] = sjisRaw(year);
    r[1] = sjisRaw(month);
    r[2] = sjisRaw(day);
    r[3] = sjisRaw(plain);
    r[4] = sjisRaw(images);
    r[5] = std::string(rich);
    return r;
}

// Builds the values a registration takes; only the article text is converted with sjisRaw, while
// colour and shift are kept as given.
RegisterValues article(std::string_view plain, std::string_view colour = {}, std::string_view shift = {})
{
    RegisterValues v;
    v.plain = sjisRaw(plain);
    v.colour = std::string(colour);
    v.shift = std::string(shift);
    return v;
}

// Year index 0 and month index -1 pick 毎年 and 毎月, and the day index is zero-based, so monthly(15)
// gives {0, -1, 14} and the key value 毎年/毎月/15/.
DateSelection monthly(int day)
{
    return DateSelection { 0, -1, day - 1 };
}

class Registry : public ::testing::Test
{
protected:
    // Each test starts from cleared data-file guards and a registry aimed at this test's folder
    // and data file. Its records are mirrored into `mirror`, and the data file holds only its
    // header line.
    void SetUp() override
    {
        datafileguard::clearAll();
        reg.m_appFolder = dir.path();
        reg.m_FilePath = dir.modelPath("Hiyomi.CSV");
        reg.m_recordsMirror = &mirror;
        dir.writeText("Hiyomi.CSV", "年,月,日,プレーン記事,画像パス\n");
    }

    // Replaces the registry's records in place without touching the file, the section or the
    // counts, so a test can stage what a data file held.
    void setRecords(std::initializer_list<DayRecord> rows)
    {
        reg.m_records.clear();
        int i = 0;
        for (const DayRecord &r : rows)
            reg.m_records[i++] = r;
    }

    // Registers the day through the model so table, records and section agree.
    void add(const DateSelection &sel, std::string_view plain)
    {
        ASSERT_EQ(reg.registerDate(sel, article(plain)), Outcome::Added);
    }

    // Joins the first five columns of each record with commas and leaves out the rich text, so an
    // empty image path shows as a trailing comma here though the data file row has none.
    std::vector<std::string> recordLines() const
    {
        std::vector<std::string> out;
        for (int i = 0, n = reg.m_records.count(); i < n; ++i)
            out.push_back(reg.m_records[i][0] + "," + reg.m_records[i][1] + "," + reg.m_records[i][2] + ","
                + reg.m_records[i][3] + "," + reg.m_records[i][4]);
        return out;
    }

    // The section name is derived from m_FilePath, so changing the path changes which section this
    // reads.
    ProfileFile::Entries sectionKeys() const
    {
        return reg.settings().readSection(tokuteibi::sectionName(reg.m_FilePath));
    }

    TempDir dir;
    TokuteibiRegistry reg;
    RecordTable mirror;
    // Collects each message box the registry raises and supplies preset answers through `answers`;
    // tests expecting no box check that it stays empty.
    MessageRecorder boxes;
};

} // namespace

TEST_F(Registry, RegisteringIntoAnEmptyTableWritesKeyZeroTheRecordAndTheMirror)
{
    // A stale key 05 is written first; afterwards only key 00 is left, so a registration writes
    // the whole section rather than adding one key.
    reg.settings().writeString(tokuteibi::sectionName(reg.m_FilePath), "05", "stale");
    // Day index 31 under 毎月 is the month end, stored as day 32 with the shift letter after it:
    // colour 255 and shift d give 毎年/毎月/32d/255.
    const DateSelection monthEnd { 0, -1, 31 };
    ASSERT_EQ(reg.registerDate(monthEnd, article("給料日", "255", "d")), Outcome::Added);

    EXPECT_EQ(reg.m_entryCount, 1);
    EXPECT_EQ(reg.m_dateEntryCount, 1);
    const auto keys = sectionKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], (std::pair<std::string, std::string>("00", sjisRaw("毎年/毎月/32d/255"))));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), sjis("年,月,日,プレーン記事,画像パス\n毎年,毎月,32,給料日\n"));
    EXPECT_EQ(mirror, reg.m_records);
    // Registering leaves no backup file beside the data file.
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.CSV.bak")));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Registry, NewDaysLandInTableOrderAndTheirRecordsInTheirGroups)
{
    setRecords(
        { rec("2024", "05", "01", "日記"), rec("2024", "05", "ﾒﾓ", "メモ"), rec("毎年", "毎月", "10", "十日"),
            rec("毎年", "毎月", "20", "二十日"), rec("毎年", "毎週", "01", "月曜") });
    reg.m_tokuteibiTable[0] = *tokuteibi::parseValue(sjisRaw("毎年/毎月/10/"));
    reg.m_tokuteibiTable[1] = *tokuteibi::parseValue(sjisRaw("毎年/毎月/20/"));
    reg.m_tokuteibiTable[2] = *tokuteibi::parseValue(sjisRaw("毎年/毎週/01/"));
    // recount() derives the entry counts from the directly staged table; without it the counts
    // would not include the three entries set above.
    reg.recount();

    add(monthly(15), "十五日");
    add(DateSelection { 12, 4, 14 }, "一回"); // 2024-05-15, no diary text that day
    add(DateSelection { 12, 4, 0 }, "特別"); // 2024-05-01, beside the diary text
    add(DateSelection { 0, 0, 0 }, "元日");
    // WeekdaySelection {0, 0} becomes 毎週 weekday 00 and {2, 3} becomes 第２ weekday 03, as the keys
    // below show.
    ASSERT_EQ(reg.registerWeekday(WeekdaySelection { 0, 0 }, article("日曜")), Outcome::Added);
    ASSERT_EQ(reg.registerWeekday(WeekdaySelection { 2, 3 }, article("第二水曜")), Outcome::Added);

    std::vector<std::string> values;
    for (const auto &kv : sectionKeys())
        values.push_back(kv.first + "=" + kv.second);
    // Whatever the registration order, keys come out renumbered 00 to 08 in table order: one-off
    // dates, yearly dates, monthly days, 毎週 weekdays, then 第N weekdays.
    EXPECT_EQ(values,
        (std::vector<std::string> { "00=" + sjisRaw("2024/05/01/"), "01=" + sjisRaw("2024/05/15/"),
            "02=" + sjisRaw("毎年/01/01/"), "03=" + sjisRaw("毎年/毎月/10/"),
            "04=" + sjisRaw("毎年/毎月/15/"), "05=" + sjisRaw("毎年/毎月/20/"),
            "06=" + sjisRaw("毎年/毎週/00/"), "07=" + sjisRaw("毎年/毎週/01/"),
            "08=" + sjisRaw("毎年/第２/03/") }));
    // Six date entries (two one-off, one yearly, three monthly) and three weekday entries.
    EXPECT_EQ(reg.m_dateEntryCount, 6);
    EXPECT_EQ(reg.m_weekdayEntryCount, 3);

    // The one-off records follow the ordinary dated ones once a one-off day shares a date with a diary text;
    // the memo (day 0) stands before the one-off day of the 15th.
    EXPECT_EQ(recordLines(),
        (std::vector<std::string> { sjisRaw("2024,05,01,日記,"), sjisRaw("2024,05,ﾒﾓ,メモ,"),
            sjisRaw("2024,05,01,特別,特定日"), sjisRaw("2024,05,15,一回,特定日"), sjisRaw("毎年,01,01,元日,"),
            sjisRaw("毎年,毎月,10,十日,"), sjisRaw("毎年,毎月,15,十五日,"), sjisRaw("毎年,毎月,20,二十日,"),
            sjisRaw("毎年,毎週,00,日曜,"), sjisRaw("毎年,毎週,01,月曜,"),
            sjisRaw("毎年,第２,03,第二水曜,") }));
    EXPECT_EQ(mirror, reg.m_records);
    // The file holds the same rows.
    const std::string file = dir.readBytes("Hiyomi.CSV");
    // In the file, one-off rows end with their marker column, and the yearly row ends without a
    // trailing comma.
    EXPECT_NE(file.find(sjis("2024,05,01,特別,特定日\n2024,05,15,一回,特定日\n毎年,01,01,元日\n")),
        std::string::npos);
}

TEST_F(Registry, UpdatingKeepsTheKeyAndLimitsAndChangesArticleColourAndShift)
{
    reg.m_RichMode = 1;
    // The first registration carries a period, excluded days and excluded months; the update of
    // the same day passes none of them.
    RegisterValues v = article("旧");
    v.rich = "{\\rtf1 old}";
    v.period = "#20240101-20301231";
    v.jogaibi = ";20250505";
    v.jogaiTsuki = "*08";
    ASSERT_EQ(reg.registerDate(DateSelection { 0, 4, 4 }, v), Outcome::Added);
    RegisterValues w = article("新", "65280", "u");
    w.rich = "{\\rtf1 new}";
    ASSERT_EQ(reg.registerDate(DateSelection { 0, 4, 4 }, w), Outcome::Updated);
    EXPECT_EQ(reg.m_entryCount, 1);
    // The stored value keeps the three limits from the first registration but takes the new colour
    // 65280 and shift u, and the day stays at key 00.
    EXPECT_EQ(sectionKeys()[0].second, sjisRaw("毎年/05/05u/65280#20240101-20301231;20250505*08"));
    EXPECT_EQ(reg.m_records.count(), 1);
    EXPECT_EQ(reg.m_records[0][3], sjisRaw("新"));
    // With m_RichMode set, the rich text reaches both the record's sixth column and the entry.
    EXPECT_EQ(reg.m_records[0][5], "{\\rtf1 new}");
    EXPECT_EQ(reg.m_tokuteibiTable[0][E::Rich], "{\\rtf1 new}");
}

TEST_F(Registry, OneOffDaysNeverTakeLimitsAndOnlyDateDaysShift)
{
    RegisterValues v = article("一回", "", "d");
    v.period = "#20240101-20301231";
    v.jogaibi = ";20250505";
    v.jogaiTsuki = "*08";
    // A one-off date drops the shift and every limit, leaving 2024/05/05/.
    ASSERT_EQ(reg.registerDate(DateSelection { 12, 4, 4 }, v), Outcome::Added);
    // WeekdaySelection {1, 1} becomes 第１ weekday 01, which keeps the limits but not the shift.
    ASSERT_EQ(reg.registerWeekday(WeekdaySelection { 1, 1 }, v), Outcome::Added);
    const auto keys = sectionKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].second, sjisRaw("2024/05/05/"));
    EXPECT_EQ(keys[1].second, sjisRaw("毎年/第１/01/#20240101-20301231;20250505*08"));
}

TEST_F(Registry, LimitsRefuseNewDaysWithTheirMessagesButNeverAnUpdate)
{
    add(monthly(1), "一日");
    // Fill the record table to 3000 with diary texts.
    RecordTable full;
    // 2999 diary rows plus the one specific-day record make exactly 3000 records.
    for (int i = 0; i < 2999; ++i)
        full[i] = rec(std::to_string(2000 + i / 365), "01", "01", "x");
    full[2999] = reg.m_records[0];
    reg.m_records = full;

    // At the record limit an update of an existing day still succeeds and changes its record in
    // place at index 2999.
    EXPECT_EQ(reg.registerDate(monthly(1), article("変更")), Outcome::Updated);
    EXPECT_EQ(reg.m_records[2999][3], sjisRaw("変更"));
    // New days of either kind are refused with TooManyRecords and one box each.
    EXPECT_EQ(reg.registerDate(monthly(2), article("二日")), Outcome::TooManyRecords);
    EXPECT_EQ(reg.registerWeekday(WeekdaySelection {}, article("日")), Outcome::TooManyRecords);
    ASSERT_EQ(boxes.texts(),
        (QStringList {
            QStringLiteral(u"データ数が上限の3000件に達しているので、\nこの特定日は登録できません"),
            QStringLiteral(u"データ数が上限の3000件に達しているので、\nこの特定日は登録できません") }));
    EXPECT_EQ(boxes.boxes[0].icon, msgbox::Icon::None);

    // 100 entries and 3000 records: the record limit speaks first.
    for (int i = 0; i < 100; ++i)
        reg.m_tokuteibiTable[i] = *tokuteibi::parseValue("20" + std::to_string(13 + i / 12) + "/"
            + (i % 12 + 1 < 10 ? "0" : "") + std::to_string(i % 12 + 1) + "/01/");
    reg.recount();
    ASSERT_EQ(reg.m_entryCount, 100);
    boxes.boxes.clear();
    // With both limits reached, the record limit is checked first and only its message is shown.
    EXPECT_EQ(reg.registerDate(monthly(3), article("三日")), Outcome::TooManyRecords);

    // Once the records are cleared only the entry limit is left; the date and weekday refusals
    // each show their own text.
    reg.m_records.clear();
    EXPECT_EQ(reg.registerDate(monthly(3), article("三日")), Outcome::TooManyEntries);
    EXPECT_EQ(reg.registerWeekday(WeekdaySelection {}, article("日")), Outcome::TooManyEntries);
    EXPECT_EQ(boxes.texts(),
        (QStringList {
            QStringLiteral(u"データ数が上限の3000件に達しているので、\nこの特定日は登録できません"),
            QStringLiteral(u"特定日が100件を越えるので登録できません"),
            QStringLiteral(u"特定日が100件を超えるので登録できません") }));
    EXPECT_EQ(reg.m_entryCount, 100);
}

TEST_F(Registry, DaysTheMonthLacksCannotBeRegistered)
{
    struct Case
    {
        DateSelection sel;
        bool real;
    };
    // Year index 12 is 2024 and 13 is 2025; month index -1 is 毎月, and day index 31 is the month
    // end, which only 毎月 accepts. A concrete year with 毎月 is never a real day.
    const Case cases[] = {
        { { 12, 1, 28 }, true }, // 2024-02-29
        { { 13, 1, 28 }, false }, // 2025-02-29
        { { 0, 1, 28 }, false }, // 毎年 02/29
        { { 0, 1, 27 }, true }, // 毎年 02/28
        { { 12, 3, 30 }, false }, // 2024-04-31
        { { 0, 3, 29 }, true }, // 毎年 04/30
        { { 12, -1, 0 }, false }, // a concrete year with 毎月
        { { 0, 0, 31 }, false }, // the month end outside 毎月
        { { 0, -1, 31 }, true }, // 毎年 毎月 月末
        { { 0, 11, 30 }, true }, // 毎年 12/31
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.sel.yearIndex << " " << c.sel.monthIndex << " " << c.sel.dayIndex);
        // isRealDay is static and judges the selection alone, without any registry state.
        EXPECT_EQ(TokuteibiRegistry::isRealDay(c.sel), c.real);
    }
    // A refused day adds no entry and writes no key.
    EXPECT_EQ(reg.registerDate(DateSelection { 0, 1, 30 }, article("x")), Outcome::InvalidDay);
    EXPECT_EQ(reg.m_entryCount, 0);
    EXPECT_TRUE(sectionKeys().empty());
}

TEST_F(Registry, ARefusedDayTellsTheUserWhy)
{
    struct Case
    {
        DateSelection sel;
        const char16_t *message;
    };
    // Each refusal names its reason: 毎月 needs 毎年, the month end needs 毎月, and a missing day names
    // its year and month. February 29 is refused under 毎年 because not every year has it.
    const Case cases[] = {
        { { 12, -1, 0 }, u"「毎月」の特定日は、年を「毎年」にして登録してください。" },
        { { 12, -1, 31 }, u"「毎月」の特定日は、年を「毎年」にして登録してください。" },
        { { 0, 0, 31 }, u"「月末」の特定日は、月を「毎月」にして登録してください。" },
        { { 12, 3, 30 }, u"2024年4月に31日はないので、登録できません。" },
        { { 13, 1, 28 }, u"2025年2月に29日はないので、登録できません。" },
        { { 0, 10, 30 }, u"11月に31日はないので、登録できません。" },
        { { 0, 1, 28 }, u"2月29日は毎年ある日ではないので、「毎年」の特定日には登録できません。" },
    };
    for (const Case &c : cases) {
        boxes.boxes.clear();
        EXPECT_EQ(reg.registerDate(c.sel, article("x")), Outcome::InvalidDay);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf16(c.message));
        // Each refusal is a single box with only an OK button.
        EXPECT_EQ(boxes.boxes[0].buttons, msgbox::Buttons::Ok);
    }
    EXPECT_EQ(reg.m_entryCount, 0);
    // The data file keeps its header alone.
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), sjis("年,月,日,プレーン記事,画像パス\n"));
}

TEST_F(Registry, AnUpdateWhoseRecordWentMissingPutsItBackSoTheArticleIsKept)
{
    // The section names a yearly day and a one-off day, but the data file was replaced and holds neither.
    add(DateSelection { 0, 4, 4 }, "旧");
    add(DateSelection { 12, 4, 4 }, "旧一回");
    setRecords({ rec("2024", "01", "01", "diary") });
    // Both updates return Updated although the records were gone. The missing rows are put back in
    // their groups after the staged diary row, the one-off before the yearly one.
    ASSERT_EQ(reg.registerDate(DateSelection { 0, 4, 4 }, article("新")), Outcome::Updated);
    ASSERT_EQ(reg.registerDate(DateSelection { 12, 4, 4 }, article("新一回")), Outcome::Updated);
    EXPECT_EQ(recordLines(),
        (std::vector<std::string> { sjisRaw("2024,01,01,diary,"), sjisRaw("2024,05,05,新一回,特定日"),
            sjisRaw("毎年,05,05,新,") }));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
        sjis("年,月,日,プレーン記事,画像パス\n2024,01,01,diary\n2024,05,05,新一回,特定日\n毎年,05,05,新\n"));
}

TEST_F(Registry, AFailedDataFileWriteChangesNothingAndIsReported)
{
    add(monthly(1), "一日");
    // Every store is snapshotted so the test can show that a failed write leaves each one
    // untouched.
    const TokuteibiTable table = reg.m_tokuteibiTable;
    const RecordTable records = reg.m_records;
    const auto keys = sectionKeys();
    const RecordTable mirrorBefore = mirror;

    // The data file's folder is gone: the file cannot be written.
    reg.m_FilePath = dir.modelPath("gone/Hiyomi.CSV");
    // The section name follows m_FilePath, so the keys are copied under the new path's name to
    // keep section and table alike.
    reg.settings().writeSection(tokuteibi::sectionName(reg.m_FilePath), keys);
    EXPECT_EQ(reg.registerDate(monthly(2), article("二日")), Outcome::WriteFailed);
    // The release fails the same way instead of dropping the day from memory alone.
    EXPECT_EQ(reg.releaseDate(monthly(1)), Outcome::WriteFailed);
    EXPECT_EQ(reg.m_tokuteibiTable, table);
    EXPECT_EQ(reg.m_records, records);
    EXPECT_EQ(mirror, mirrorBefore);
    EXPECT_EQ(sectionKeys(), keys);
    // One box per failed call.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral(u"ファイルを開くことができません\n\n")));
    // A folder that is not there does not come back by waiting: the box says where to save instead.
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"書き込みのできるフォルダとファイル名を選んで")));
}

TEST_F(Registry, PathsThatCannotNameASectionAreRefused)
{
    // A ']' makes the path unusable for a section name, so the registration stops before the data
    // file is even created.
    reg.m_FilePath = dir.modelPath("a]b.CSV");
    EXPECT_EQ(reg.registerDate(monthly(1), article("一日")), Outcome::UnusablePath);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, tokuteibi::unusablePathMessage());
    EXPECT_FALSE(QFile::exists(dir.file("a]b.CSV")));

    // Releasing a day that such a file holds is refused the same way and keeps the day.
    reg.m_FilePath = dir.modelPath("Hiyomi.CSV");
    add(monthly(1), "一日");
    const TokuteibiTable table = reg.m_tokuteibiTable;
    // The day was registered under the good path; under the bad one, its release is refused with
    // the same message and the entry stays.
    reg.m_FilePath = dir.modelPath("a]b.CSV");
    EXPECT_EQ(reg.releaseDate(monthly(1)), Outcome::UnusablePath);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, tokuteibi::unusablePathMessage());
    EXPECT_EQ(reg.m_tokuteibiTable, table);
}

TEST_F(Registry, ReleasingRemovesTheEntryItsRecordAndTheLastKey)
{
    // One diary record plus ten monthly days and a one-off 2024-05-01 give eleven keys.
    setRecords({ rec("2024", "05", "01", "日記") });
    for (int d = 1; d <= 10; ++d)
        add(monthly(d), "日" + std::to_string(d));
    add(DateSelection { 12, 4, 0 }, "特別");
    ASSERT_EQ(sectionKeys().size(), 11u);

    // The one-off day sorts first and holds key 00, so its release shifts every later value down
    // one key and deletes key 10. The diary row of the same date stays at index 0.
    ASSERT_EQ(reg.releaseDate(DateSelection { 12, 4, 0 }), Outcome::Released);
    auto keys = sectionKeys();
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_EQ(keys.back(), (std::pair<std::string, std::string>("09", sjisRaw("毎年/毎月/10/"))));
    EXPECT_EQ(reg.m_records[0], rec("2024", "05", "01", "日記"));
    EXPECT_EQ(reg.m_records.count(), 11);
    EXPECT_EQ(mirror, reg.m_records);

    // Releasing day 5 moves day 6 to key 04 and removes day 5's record from memory and from the
    // file.
    ASSERT_EQ(reg.releaseDate(monthly(5)), Outcome::Released);
    keys = sectionKeys();
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys[4].second, sjisRaw("毎年/毎月/06/"));
    EXPECT_EQ(reg.m_entryCount, 9);
    for (int i = 0, n = reg.m_records.count(); i < n; ++i)
        EXPECT_NE(reg.m_records[i][2], "05");
    const std::string file = dir.readBytes("Hiyomi.CSV");
    EXPECT_EQ(file.find(sjisRaw("毎年,毎月,05")), std::string::npos);
    EXPECT_NE(file.find(sjisRaw("毎年,毎月,06,日6")), std::string::npos);
}

TEST_F(Registry, ReleasingTheMonthEndKeepsDay31AndTheOnlyEntryLeavesNoKey)
{
    // Day 31 (index 30) and the month end (index 31, stored as 32) are separate entries; releasing
    // the month end leaves the day-31 row.
    add(monthly(31), "三十一日");
    add(DateSelection { 0, -1, 31 }, "月末");
    ASSERT_EQ(reg.releaseDate(DateSelection { 0, -1, 31 }), Outcome::Released);
    EXPECT_EQ(recordLines(), (std::vector<std::string> { sjisRaw("毎年,毎月,31,三十一日,") }));
    ASSERT_EQ(reg.releaseDate(monthly(31)), Outcome::Released);
    // Releasing the only entry deletes key 00 and leaves the data file with just its header.
    EXPECT_TRUE(sectionKeys().empty());
    EXPECT_EQ(reg.m_entryCount, 0);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), sjis("年,月,日,プレーン記事,画像パス\n"));
}

TEST_F(Registry, ReleasingWhatIsNotRegisteredChangesNothing)
{
    add(monthly(1), "一日");
    add(DateSelection { 0, 0, 0 }, "元日");
    ASSERT_EQ(reg.registerWeekday(WeekdaySelection { 1, 0 }, article("第一日曜")), Outcome::Added);
    // A leftover record without an entry is not the selection's to release either.
    reg.m_records[3] = rec("毎年", "毎週", "00", "残り");
    const std::string file = dir.readBytes("Hiyomi.CSV");
    const auto keys = sectionKeys();
    const TokuteibiTable table = reg.m_tokuteibiTable;
    const RecordTable records = reg.m_records;

    EXPECT_EQ(reg.releaseDate(monthly(2)), Outcome::NotRegistered);
    EXPECT_EQ(
        reg.releaseDate(DateSelection { 12, 0, 0 }), Outcome::NotRegistered); // 2024-01-01 vs 毎年 01/01
    // 毎週 weekday 00 has a record but no entry, so it is still NotRegistered.
    EXPECT_EQ(reg.releaseWeekday(WeekdaySelection { 0, 0 }), Outcome::NotRegistered);
    EXPECT_EQ(reg.m_tokuteibiTable, table);
    EXPECT_EQ(reg.m_records, records);
    EXPECT_EQ(sectionKeys(), keys);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), file);
    // NotRegistered shows no box and writes nothing.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Registry, WeekdayReleaseKeepsTheOtherGroups)
{
    add(monthly(1), "一日");
    // w = 0 to 4 gives 毎週 and 第１ to 第４, all on weekday 00.
    for (int w = 0; w < 5; ++w)
        ASSERT_EQ(reg.registerWeekday(WeekdaySelection { w, 0 }, article("日曜" + std::to_string(w))),
            Outcome::Added);
    // Releasing {2, 0} removes only 第２; the monthly record and the other weekday groups keep their
    // order.
    ASSERT_EQ(reg.releaseWeekday(WeekdaySelection { 2, 0 }), Outcome::Released);
    EXPECT_EQ(reg.m_weekdayEntryCount, 4);
    EXPECT_EQ(reg.m_dateEntryCount, 1);
    std::vector<std::string> months;
    for (int i = 0; i < reg.m_records.count(); ++i)
        months.push_back(reg.m_records[i][1]);
    EXPECT_EQ(months,
        (std::vector<std::string> {
            sjisRaw("毎月"), sjisRaw("毎週"), sjisRaw("第１"), sjisRaw("第３"), sjisRaw("第４") }));
}

TEST(TokuteibiRecords, AttachArticlesTakesEachEntrysOwnRecord)
{
    RecordTable records;
    records[0] = rec("2024", "05", "15", "日記");
    // This one-off row with its marker shares its date with the diary row above. Entry 0 skips the
    // diary row and takes this row's plain and rich text.
    records[1] = rec("2024", "05", "15", "一回", "特定日", "{\\rtf1 a}");
    records[2] = rec("毎年", "05", "15", "毎年の");
    records[3] = rec("毎年", "毎月", "15", "毎月の");
    TokuteibiTable t;
    t[0] = *tokuteibi::parseValue(sjisRaw("2024/05/15/"));
    t[1] = *tokuteibi::parseValue(sjisRaw("毎年/05/15/"));
    // The shift letter plays no part in the match: the 毎月 15u entry takes the 毎年,毎月,15 row, while
    // day 16 has no row and its article stays empty.
    t[2] = *tokuteibi::parseValue(sjisRaw("毎年/毎月/15u/"));
    t[3] = *tokuteibi::parseValue(sjisRaw("毎年/毎月/16/"));
    tokuteibi::attachArticles(t, records);
    EXPECT_EQ(t[0][E::Plain], sjisRaw("一回"));
    EXPECT_EQ(t[0][E::Rich], "{\\rtf1 a}");
    EXPECT_EQ(t[1][E::Plain], sjisRaw("毎年の"));
    EXPECT_EQ(t[2][E::Plain], sjisRaw("毎月の"));
    EXPECT_TRUE(t[3][E::Plain].empty());
}

// Each specific day takes the first row of the table that belongs to it, whatever the rows around it: on
// random tables of dated, one-off and recurring rows (the same date often more than once) and random specific
// days, every entry gets what the first belonging row in table order gives it.
TEST(TokuteibiRecords, AttachArticlesTakesTheFirstBelongingRowOfAnyTable)
{
    const std::vector<std::string> years = { "2024", "2025", "毎年" };
    const std::vector<std::string> months = { "01", "05", "毎月", "毎週", "第１", "第３" };
    // A fixed seed makes each round repeatable, and the assertion message names the failing round
    // and entry.
    std::mt19937 random(34);
    const auto pick = [&](const std::vector<std::string> &v) { return v[random() % v.size()]; };
    const auto day = [&] { return "0" + std::to_string(random() % 4); };
    for (int round = 0; round < 200; ++round) {
        RecordTable records;
        // Up to 59 rows and 11 entries; with days 00 to 03 only, the same date recurs often.
        const int rows = static_cast<int>(random() % 60);
        for (int j = 0; j < rows; ++j)
            records[j] = rec(pick(years), pick(months), day(), "row" + std::to_string(j),
                random() % 3 == 0 ? "特定日" : "", "{\\rtf1 " + std::to_string(j) + "}");
        TokuteibiTable t;
        const int entries = static_cast<int>(random() % 12);
        for (int i = 0; i < entries; ++i) {
            std::string value
                = pick(years) + "/" + pick(months) + "/" + day() + (random() % 2 ? "u" : "") + "/";
            // Values parseValue refuses, such as a concrete year with 毎月, leave that slot empty.
            if (const auto e = tokuteibi::parseValue(sjisRaw(value)))
                t[i] = *e;
        }
        // The reference clears each article, then takes the first row in table order that
        // recordBelongsTo accepts, setting the marker for one-off entries.
        TokuteibiTable expected = t;
        for (int i = 0; i < expected.count(); ++i) {
            E &e = expected[i];
            e[E::Plain].clear();
            e[E::Rich].clear();
            for (int j = 0; j < records.count(); ++j) {
                if (tokuteibi::recordBelongsTo(records[j], e)) {
                    e[E::Plain] = records[j][DayRecord::Plain];
                    e[E::Rich] = records[j][DayRecord::Rich];
                    if (tokuteibi::kindOf(e) == tokuteibi::Kind::OneOff)
                        e[E::Marker] = words::kOneOffMarker;
                    break;
                }
            }
        }
        tokuteibi::attachArticles(t, records);
        // All kMaxEntries slots are compared, so empty slots must stay empty too.
        for (int i = 0; i < TokuteibiTable::kMaxEntries; ++i)
            ASSERT_EQ(t[i].f, expected[i].f) << "round " << round << ", entry " << i;
    }
}

TEST_F(Registry, ARegistrationKeepsRowsAnotherProgramAddedToTheFile)
{
    const std::string read = sjis("年,月,日,プレーン記事,画像パス\n2026,12,01,朝\n");
    dir.writeBytes("Hiyomi.CSV", read);
    // remember() stores what this program last read; the file is then rewritten with a row added
    // from outside.
    outsidechanges::remember(reg.m_FilePath, read);
    setRecords({ rec("2026", "12", "01", "朝") });
    dir.writeText("Hiyomi.CSV", "年,月,日,プレーン記事,画像パス\n2026,12,01,朝\n2026,12,20,会議\n");

    // monthly(32) gives day index 31, the month end.
    add(monthly(32), "給料日");
    // The registration keeps the outside row, in the file and in the records, ahead of its own
    // row.
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
        sjis("年,月,日,プレーン記事,画像パス\n2026,12,01,朝\n2026,12,20,会議\n毎年,毎月,32,給料日\n"));
    EXPECT_EQ(recordLines(),
        (std::vector<std::string> {
            sjisRaw("2026,12,01,朝,"), sjisRaw("2026,12,20,会議,"), sjisRaw("毎年,毎月,32,給料日,") }));
    EXPECT_EQ(mirror, reg.m_records);
    // SetUp clears only the data-file guards, so the test clears the outside-change memory itself
    // before ending.
    outsidechanges::clearAll();
}

// A day another program put into the section while the dialog was open (an older settings file put back, a
// hand edit) stays: a registration and a release write the section with it, and its article comes from the
// row that program added to the data file.
TEST_F(Registry, ARegistrationAndAReleaseKeepADayAnotherProgramPutInTheSection)
{
    add(monthly(1), "一日");
    add(monthly(10), "十日");
    const std::string section = tokuteibi::sectionName(reg.m_FilePath);
    ProfileFile ini = reg.settings();
    // Key 02 is written from outside beside keys 00 and 01, and its row is appended to the data
    // file with CRLF.
    ASSERT_TRUE(ini.writeString(section, "02", sjisRaw("毎年/05/05/255")));
    const std::string file = dir.readBytes("Hiyomi.CSV");
    dir.writeBytes("Hiyomi.CSV", file + sjisRaw("毎年,05,05,こどもの日\r\n"));

    // The next registration takes that day in. As a yearly date it sorts first and takes key 00,
    // and its article comes from the appended row.
    add(monthly(20), "二十日");
    const auto values = [&] {
        std::vector<std::string> out;
        for (const auto &[key, value] : sectionKeys())
            out.push_back(key + "=" + value);
        return out;
    };
    EXPECT_EQ(values(),
        (std::vector<std::string> { sjisRaw("00=毎年/05/05/255"), sjisRaw("01=毎年/毎月/01/"),
            sjisRaw("02=毎年/毎月/10/"), sjisRaw("03=毎年/毎月/20/") }));
    EXPECT_EQ(reg.m_entryCount, 4);
    // The flag is set because this write brought in a day not made here.
    EXPECT_TRUE(reg.m_tookInOutsideDays);
    EXPECT_EQ(reg.m_tokuteibiTable[0][E::Plain], sjisRaw("こどもの日"));

    ASSERT_EQ(reg.releaseDate(monthly(1)), Outcome::Released);
    EXPECT_EQ(values(),
        (std::vector<std::string> {
            sjisRaw("00=毎年/05/05/255"), sjisRaw("01=毎年/毎月/10/"), sjisRaw("02=毎年/毎月/20/") }));
    // After the release nothing new was taken in, so the flag is false, while the outside day and
    // its row stay.
    EXPECT_FALSE(reg.m_tookInOutsideDays);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find(sjisRaw("毎年,05,05,こどもの日")), std::string::npos);
    outsidechanges::clearAll();
}

// A day another program changed in the section keeps its new values; a day it removed, with its row, goes:
// no entry is left without its row. A day this program changed keeps this program's values.
TEST_F(Registry, ARegistrationKeepsWhatAnotherProgramChangedOrRemovedInTheSection)
{
    add(monthly(1), "一日");
    add(monthly(10), "十日");
    add(monthly(15), "十五日");
    add(monthly(25), "二十五日");
    const std::string section = tokuteibi::sectionName(reg.m_FilePath);
    ProfileFile ini = reg.settings();
    // From outside, day 10 gets colour 255 and key 02 becomes day 25, so day 15 leaves the
    // section. Key 03 is deleted, and day 15's row is then cut from the file.
    ASSERT_TRUE(ini.writeString(section, "01", sjisRaw("毎年/毎月/10/255")));
    ASSERT_TRUE(ini.writeString(section, "02", sjisRaw("毎年/毎月/25/")));
    ASSERT_TRUE(ini.deleteKey(section, "03"));
    std::string file = dir.readBytes("Hiyomi.CSV");
    const std::string gone = sjisRaw("毎年,毎月,15,十五日\r\n");
    ASSERT_NE(file.find(gone), std::string::npos);
    file.erase(file.find(gone), gone.size());
    dir.writeBytes("Hiyomi.CSV", file);
    // The recorder answers the next question box with No.
    boxes.answers = { msgbox::IdNo }; // the row goes as in the file

    add(monthly(20), "二十日");
    std::vector<std::string> values;
    for (const auto &[key, value] : sectionKeys())
        values.push_back(key + "=" + value);
    // Day 15 is gone, day 10 carries 255, and day 25 appears once.
    EXPECT_EQ(values,
        (std::vector<std::string> { sjisRaw("00=毎年/毎月/01/"), sjisRaw("01=毎年/毎月/10/255"),
            sjisRaw("02=毎年/毎月/20/"), sjisRaw("03=毎年/毎月/25/") }));
    EXPECT_EQ(reg.m_entryCount, 4);
    EXPECT_TRUE(reg.m_tookInOutsideDays);
    EXPECT_EQ(reg.m_tokuteibiTable[1][E::Colour], "255");
    // The changed entry keeps its article from the records.
    EXPECT_EQ(reg.m_tokuteibiTable[1][E::Plain], sjisRaw("十日"));
    outsidechanges::clearAll();
}

// A settings file that cannot take the section (one that could not be written without loss) is told at the
// registration: the day is in the data file only.
TEST_F(Registry, ARegistrationTheSettingsFileCannotTakeIsTold)
{
    // The settings file holds text that the registry does not rewrite, so the section cannot be
    // written into it.
    const std::string lossy = "[Settings]\r\nFilePath=/home/u/café/日記.CSV\r\n";
    dir.writeBytes("Hiyomi.INI", lossy);
    EXPECT_EQ(reg.registerDate(monthly(1), article("一日")), Outcome::Added);
    // The settings file stays byte for byte as it was, yet the registration returns Added, with
    // one box saying the data file alone holds the day.
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), lossy);
    EXPECT_EQ(boxes.texts(),
        QStringList { QStringLiteral(u"特定日の設定を設定ファイル（Hiyomi.INI）に書き込めませんでした。\n"
                                     u"データファイルには保存されています。") });
}
