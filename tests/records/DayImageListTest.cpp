/*
 * Tests SetDayImageList, which sets one day's image list in both the working table and its mirror,
 * keeps the record count in step and writes the mirror to the data file. The fixture loads one
 * table into both copies, and hand() passes a date and a target file in the temporary directory.
 * Each test then checks the two tables, the count change, the file's bytes and the message boxes.
 */
#include "records/DayImageList.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/RecordOps.h"
#include "tests/common/MessageRecorder.h"
#include "tests/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::string plainFileOf(const RecordTable &t)
{
    return datafile::formatTable(t, false, 0);
}

class ImageListTest : public ::testing::Test
{
protected:
    void SetUp() override { datafileguard::clearAll(); }

    // The month is zero-based: hand(2024, 2, 5, ...) addresses the row 2024,03,05.
    SetDayImageListResult hand(int year, int month0, int day, const char *list)
    {
        return SetDayImageList(records, mirror, count, ImageListHandOver { list, day, month0, year },
            DataFileTarget { dir.modelPath("d.CSV"), 0, false, 0 });
    }
    // Both copies start equal and count matches their rows; a test that needs them to differ edits
    // records afterwards.
    void setTables(const RecordTable &t)
    {
        records = t;
        mirror = t;
        count = t.count();
    }

    TempDir dir;
    MessageRecorder boxes;
    RecordTable records;
    RecordTable mirror;
    int count = 0;
};

} // namespace

TEST_F(ImageListTest, ChangesBothTablesAndWritesTheMirror)
{
    struct Case
    {
        const char *name;
        RecordTable table;
        int year, month0, day;
        const char *list;
        RecordTable expected;
        int delta;
    };
    // Emptying a day's only image list drops the row when it has no article (delta -1) and keeps
    // it when it has one (0). Day 99 has no record, so a ﾒﾓ row goes between 03/31 and 04/01 (+1).
    // A one-off row keeps its own row, and the images get a new row placed before it.
    const Case cases[] = {
        { "last image of a day without article",
            tableOf({ row("2024", "03", "05", "", "a.jpg"), row("2024", "03", "06", "x") }), 2024, 2, 5, "",
            tableOf({ row("2024", "03", "06", "x") }), -1 },
        { "last image of a day with article", tableOf({ row("2024", "03", "05", "x", "a.jpg") }), 2024, 2, 5,
            "", tableOf({ row("2024", "03", "05", "x") }), 0 },
        { "new images beside a one-off row", tableOf({ row("2024", "03", "05", "o", "特定日") }), 2024, 2, 5,
            "a.jpg;b.jpg",
            tableOf({ row("2024", "03", "05", "", "a.jpg;b.jpg"), row("2024", "03", "05", "o", "特定日") }),
            1 },
        { "memo without a record", tableOf({ row("2024", "03", "31", "x"), row("2024", "04", "01", "y") }),
            2024, 2, 99, "m.jpg",
            tableOf({ row("2024", "03", "31", "x"), row("2024", "03", "ﾒﾓ", "", "m.jpg"),
                row("2024", "04", "01", "y") }),
            1 },
        { "replaced list", tableOf({ row("2024", "03", "05", "x", "a.jpg") }), 2024, 2, 5, "b.jpg",
            tableOf({ row("2024", "03", "05", "x", "b.jpg") }), 0 },
        { "empty list for a date without a record", tableOf({ row("2024", "03", "06", "x") }), 2024, 2, 5, "",
            tableOf({ row("2024", "03", "06", "x") }), 0 },
    };
    for (const Case &c : cases) {
        setTables(c.table);
        const int before = count;
        const SetDayImageListResult r = hand(c.year, c.month0, c.day, c.list);
        EXPECT_TRUE(r.changed) << c.name;
        EXPECT_EQ(r.save, SaveResult::Saved) << c.name;
        EXPECT_EQ(r.recordCountDelta, c.delta) << c.name;
        EXPECT_EQ(count, before + c.delta) << c.name;
        EXPECT_EQ(mirror, c.expected) << c.name;
        EXPECT_EQ(records, c.expected) << c.name;
        // The file must hold exactly the expected table in plain layout, byte for byte.
        EXPECT_EQ(dir.readBytes("d.CSV"), plainFileOf(c.expected)) << c.name;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ImageListTest, PageEditsNotYetCommittedStayOutOfTheFile)
{
    setTables(tableOf({ row("2024", "03", "05", "saved") }));
    // An edit made only in records, as the page holds before it commits.
    records[0][DayRecord::Plain] = "typed";
    hand(2024, 2, 5, "a.jpg");
    EXPECT_EQ(records[0], row("2024", "03", "05", "typed", "a.jpg"));
    EXPECT_EQ(mirror[0], row("2024", "03", "05", "saved", "a.jpg"));
    EXPECT_EQ(dir.readBytes("d.CSV"), sjis("年,月,日,プレーン記事,画像パス\n2024,03,05,saved,a.jpg\n"));
}

TEST_F(ImageListTest, AFullTableRefusesANewRecordAndChangesNothing)
{
    // At kMaxRecords, any date without a row would need a new one.
    setTables(fullTable(RecordTable::kMaxRecords));
    const RecordTable before = records;
    const SetDayImageListResult r = hand(2099, 0, 1, "a.jpg");
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(records, before);
    EXPECT_EQ(mirror, before);
    EXPECT_EQ(count, RecordTable::kMaxRecords);
    EXPECT_FALSE(QFile::exists(dir.file("d.CSV")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral(u"データ数が3000件に達しているので")));

    // A date that has its record still takes the list.
    EXPECT_TRUE(hand(2000, 0, 1, "a.jpg").changed);
    // Row 0 holds 2000-01-01, so the list lands on that existing row, and no new row is needed.
    EXPECT_EQ(records[0][DayRecord::Images], "a.jpg");
}
