/*
 * Checks the CP932 words the records use and the row operations on a RecordTable: finding a date's
 * record, inserting in date order, removing a row, and the helpers that read a row's year, day and
 * image column. Rows come from row() and tableOf(), which turn UTF-8 source text into CP932.
 * keysOf() shows a table's order as year-month-day keys.
 */
#include "records/RecordOps.h"
#include "platform/Cp932.h"
#include "records/Words.h"
#include "tests/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

TEST(Words, MatchTheCodec)
{
    EXPECT_EQ(std::string(words::kEveryYear), sjisRaw("毎年"));
    EXPECT_EQ(std::string(words::kEveryMonth), sjisRaw("毎月"));
    EXPECT_EQ(std::string(words::kEveryWeek), sjisRaw("毎週"));
    EXPECT_EQ(std::string(words::kNth1), sjisRaw("第１"));
    EXPECT_EQ(std::string(words::kNth2), sjisRaw("第２"));
    EXPECT_EQ(std::string(words::kNth3), sjisRaw("第３"));
    EXPECT_EQ(std::string(words::kNth4), sjisRaw("第４"));
    EXPECT_EQ(std::string(words::kOneOffMarker), sjisRaw("特定日"));
    EXPECT_EQ(std::string(words::kMemoDay), sjisRaw("ﾒﾓ"));
    EXPECT_EQ(std::string(words::kPlainHeader), sjisRaw("年,月,日,プレーン記事,画像パス"));
    EXPECT_EQ(std::string(words::kRichHeader), sjisRaw("年,月,日,プレーン記事,画像パス,リッチ記事"));
    // Each kanji and kana of the header is two bytes in CP932 and each comma one. That gives 3 + 3
    // + 3 + 12 + 1 + 8 = 30, and the rich header adds a comma and five two-byte characters, 11
    // more, for 41.
    EXPECT_EQ(std::string(words::kPlainHeader).size(), 30u);
    EXPECT_EQ(std::string(words::kRichHeader).size(), 41u);
}

TEST(FindDayRecord, FindsDayMemoAndSkipsOneOffAndRecurringRows)
{
    const RecordTable t = tableOf({
        row("2024", "03", "05", "", "特定日"),
        row("2024", "03", "05", "day"),
        row("2024", "03", "ﾒﾓ", "memo"),
        row("毎年", "03", "05", "yearly"),
    });
    // Row 0 has the marker in its image column and is passed over, so the plain 2024-03-05 row at
    // index 1 is found; the row whose year is a recurring word never matches a numeric year.
    EXPECT_EQ(FindDayRecord(t, 2024, 3, 5), 1);
    EXPECT_EQ(FindDayRecord(t, 2024, 3, kMemoDay), 2);
    EXPECT_EQ(FindDayRecord(t, 2024, 3, 6), -1);
    // A memo of a month with no memo row, and any date in an empty table, both give -1.
    EXPECT_EQ(FindDayRecord(t, 2024, 4, kMemoDay), -1);
    EXPECT_EQ(FindDayRecord(RecordTable(), 2024, 3, 5), -1);

    // Only a one-off row on that date: not the day's record.
    EXPECT_EQ(FindDayRecord(tableOf({ row("2024", "03", "05", "", "特定日ABC") }), 2024, 3, 5), -1);
}

TEST(InsertDayRecord, KeepsDateOrder)
{
    struct Case
    {
        const char *name;
        RecordTable table;
        DayRecord fresh;
        std::string expected;
    };
    // Each expected string is the keysOf order after one insert: a date's new record goes before
    // that date's one-off rows, a memo sorts after day 31 and before the next month, and recurring
    // rows end up last even when they started first.
    const Case cases[] = {
        { "empty table", RecordTable(), row("2024", "03", "05"), "2024-03-05" },
        { "before the one-off rows of its date",
            tableOf({ row("2024", "03", "04", "", "特定日"), row("2024", "03", "05", "", "特定日"),
                row("毎年", "毎月", "32", "end") }),
            row("2024", "03", "05"), sjisRaw("2024-03-04 2024-03-05 2024-03-05 毎年-毎月-32") },
        { "memo after day 31, before the next month",
            tableOf({ row("2024", "03", "31"), row("2024", "04", "01") }), row("2024", "03", "ﾒﾓ"),
            sjisRaw("2024-03-31 2024-03-ﾒﾓ 2024-04-01") },
        { "day before the memo", tableOf({ row("2024", "03", "ﾒﾓ") }), row("2024", "03", "31"),
            sjisRaw("2024-03-31 2024-03-ﾒﾓ") },
        { "recurring rows stay last even when they come first",
            tableOf({ row("毎年", "01", "01", "a"), row("2023", "01", "01") }), row("2024", "01", "01"),
            sjisRaw("2023-01-01 2024-01-01 毎年-01-01") },
    };
    for (const Case &c : cases) {
        RecordTable t = c.table;
        const int before = t.count();
        EXPECT_TRUE(InsertDayRecord(t, c.fresh)) << c.name;
        EXPECT_EQ(keysOf(t), c.expected) << c.name;
        // Exactly one row is added in every case.
        EXPECT_EQ(t.count(), before + 1) << c.name;
    }
    // The one-off row keeps its marker, the new record is the one without it.
    RecordTable t = tableOf({ row("2024", "03", "05", "", "特定日") });
    InsertDayRecord(t, row("2024", "03", "05", "", "a.jpg"));
    EXPECT_EQ(t[0][DayRecord::Images], "a.jpg");
    EXPECT_EQ(t[1][DayRecord::Images], sjisRaw("特定日"));
}

TEST(InsertDayRecord, RefusesAFullTableAndLeavesItAlone)
{
    // At kMaxRecords rows the insert fails and the table is left unchanged, including the empty
    // slot after the last record. One row short it succeeds, and because 1999 sorts before every
    // 2000 row of fullTable, the new record lands at index 0.
    RecordTable t = fullTable(RecordTable::kMaxRecords);
    const RecordTable before = t;
    EXPECT_FALSE(InsertDayRecord(t, row("1999", "01", "01")));
    EXPECT_EQ(t, before);
    EXPECT_TRUE(t[RecordTable::kMaxRecords].empty());

    RecordTable almost = fullTable(RecordTable::kMaxRecords - 1);
    EXPECT_TRUE(InsertDayRecord(almost, row("1999", "01", "01")));
    EXPECT_EQ(almost.count(), RecordTable::kMaxRecords);
    EXPECT_EQ(almost[0][DayRecord::Year], "1999");
}

TEST(RemoveRecordAt, MovesFollowingRowsUpAndClearsTheLast)
{
    RecordTable t = tableOf({ row("2024", "01", "01"), row("2024", "01", "02"), row("2024", "01", "03") });
    // Removing index 0 shifts rows 1 and 2 up and clears the old last slot, index 2.
    RemoveRecordAt(t, 0);
    EXPECT_EQ(keysOf(t), "2024-01-02 2024-01-03");
    EXPECT_TRUE(t[2].empty());
    RemoveRecordAt(t, 1);
    EXPECT_EQ(keysOf(t), "2024-01-02");
    RemoveRecordAt(t, 5); // past the end: nothing
    EXPECT_EQ(t.count(), 1);
}

TEST(RecordOps, HelpersReadTheRowsAsTheFilesMeanThem)
{
    // leadingNumber takes the digits at the start, so "2024x" reads as 2024 and text that starts
    // with no digit reads as 0.
    EXPECT_EQ(leadingNumber("05"), 5);
    EXPECT_EQ(leadingNumber("2024x"), 2024);
    EXPECT_EQ(leadingNumber(sjisRaw("毎年")), 0);
    // ImageMarkFor gives 1 only for an image path; the one-off marker counts as no image, the same
    // as an empty column.
    EXPECT_EQ(ImageMarkFor(""), 0);
    EXPECT_EQ(ImageMarkFor(sjisRaw("特定日")), 0);
    EXPECT_EQ(ImageMarkFor("/p/a.jpg"), 1);
    // MakeDayRecord zero-pads, so year 987 becomes "0987", month 1 "01" and day 9 "09". The memo
    // day is written as its word, and the image path goes into the image column with the plain
    // text left empty.
    const DayRecord memo = MakeDayRecord(2024, 3, kMemoDay, "a.jpg");
    EXPECT_EQ(memo, row("2024", "03", "ﾒﾓ", "", "a.jpg"));
    EXPECT_EQ(MakeDayRecord(987, 1, 9), row("0987", "01", "09"));
}
