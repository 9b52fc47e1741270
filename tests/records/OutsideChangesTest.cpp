// Another program (an editor, a spreadsheet, a sync tool) changes the data file while the calendar is open:
// the next write takes its changes in instead of writing over them.
#include "records/OutsideChanges.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGate.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"
#include "records/DayImageList.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

namespace {

const char kHead[] = "年,月,日,プレーン記事,画像パス\n";

class OutsideChanges : public DataFileFixture
{
protected:
    void SetUp() override
    {
        DataFileFixture::SetUp();
        outsidechanges::clearAll();
    }
    void TearDown() override
    {
        outsidechanges::clearAll();
        DataFileFixture::TearDown();
    }

    // The file as the program last saw it, loaded into the tables.
    void start(std::string_view body)
    {
        dir.writeText("Hiyomi.CSV", std::string(kHead) + std::string(body));
        ASSERT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::Loaded);
    }
    // Another program writes the file whole.
    void theyWrite(std::string_view body)
    {
        dir.writeText("Hiyomi.CSV", std::string(kHead) + std::string(body));
    }

    // The page save as the main window does it: the step, then the write.
    SaveResult save(datafilegate::Asking asking = datafilegate::Asking::Ask)
    {
        return datafilegate::write(
            records, DataFileTarget { filePath, 0, false, 0 }, datafilegate::Layout::Page, asking)
            .save;
    }
    std::string file() const { return dir.readBytes("Hiyomi.CSV"); }
    static std::string expect(std::string_view body) { return sjis(std::string(kHead) + std::string(body)); }

    void setPlain(int row, std::string_view text) { records[row][DayRecord::Plain] = sjisRaw(text); }
};

TEST_F(OutsideChanges, RowsOnlyTheOtherProgramAddedOrChangedAreKeptBesideTheUsersEdit)
{
    struct Case
    {
        const char *name;
        const char *theirs;
        const char *expected;
    };
    const Case cases[] = {
        { "they added a day", "2026,12,01,朝\n2026,12,02,昼\n2026,12,03,夜\n",
            "2026,12,01,朝です\n2026,12,02,昼\n2026,12,03,夜\n" },
        { "they changed a day the user left alone", "2026,12,01,朝\n2026,12,02,昼から雨\n",
            "2026,12,01,朝です\n2026,12,02,昼から雨\n" },
        { "they added a memo and a yearly day",
            "2026,12,01,朝\n2026,12,02,昼\n2026,12,ﾒﾓ,買い物\n毎年,05,05,節句\n",
            "2026,12,01,朝です\n2026,12,02,昼\n2026,12,ﾒﾓ,買い物\n毎年,05,05,節句\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        boxes.boxes.clear();
        start("2026,12,01,朝\n2026,12,02,昼\n");
        theyWrite(c.theirs);
        setPlain(0, "朝です");
        ASSERT_EQ(save(), SaveResult::Saved);
        EXPECT_EQ(file(), expect(c.expected));
        // One box tells of the merge and names the file; nothing is asked.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].buttons, msgbox::Buttons::Ok);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"ほかのプログラムで変更")));
        EXPECT_TRUE(boxes.boxes[0].text.contains(dir.file("Hiyomi.CSV")));
    }
}

TEST_F(OutsideChanges, ADayBothSidesChangedIsAskedAboutByItsDate)
{
    struct Case
    {
        int answer;
        const char *expected;
    };
    const Case cases[] = {
        { msgbox::IdYes, "2026,12,01,朝\n2026,12,13,ヒヨミ側\n" },
        { msgbox::IdNo, "2026,12,01,朝\n2026,12,13,ファイル側\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        outsidechanges::clearAll();
        boxes.boxes.clear();
        start("2026,12,01,朝\n2026,12,13,元\n");
        theyWrite("2026,12,01,朝\n2026,12,13,ファイル側\n");
        setPlain(1, "ヒヨミ側");
        boxes.answers = { c.answer };
        ASSERT_EQ(save(), SaveResult::Saved);
        EXPECT_EQ(file(), expect(c.expected));
        // Kept the file's text, the user is told what came in; kept their own, nothing came in.
        ASSERT_EQ(boxes.boxes.size(), c.answer == msgbox::IdNo ? 2u : 1u);
        const msgbox::Request &asked = boxes.boxes[0];
        EXPECT_EQ(asked.buttons, msgbox::Buttons::YesNo);
        EXPECT_TRUE(asked.text.contains(QStringLiteral(u"2026年12月13日"))) << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(QStringLiteral(u"ヒヨミ側")));
        EXPECT_TRUE(asked.text.contains(QStringLiteral(u"ファイル側")));
    }
}

TEST_F(OutsideChanges, WithNobodyToAskBothTextsOfTheDayAreKeptWithoutABox)
{
    start("2026,12,13,元\n");
    theyWrite("2026,12,13,ファイル側\n");
    setPlain(0, "ヒヨミ側");
    ASSERT_EQ(save(datafilegate::Asking::Nobody), SaveResult::Saved);
    EXPECT_EQ(file(), expect("2026,12,13,ヒヨミ側\n2026,12,13,ファイル側\n"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(OutsideChanges, ARewriteOfTheSameSizeWithinTheSameSecondIsSeen)
{
    start("2026,12,01,aaaa\n2026,12,02,bbbb\n");
    struct stat before;
    ASSERT_EQ(::stat(dir.file("Hiyomi.CSV").toLocal8Bit().constData(), &before), 0);
    theyWrite("2026,12,01,aaaa\n2026,12,02,cccc\n");
    const utimbuf same { before.st_atime, before.st_mtime };
    ASSERT_EQ(::utime(dir.file("Hiyomi.CSV").toLocal8Bit().constData(), &same), 0);
    setPlain(0, "dddd");
    ASSERT_EQ(save(), SaveResult::Saved);
    EXPECT_EQ(file(), expect("2026,12,01,dddd\n2026,12,02,cccc\n"));
}

TEST_F(OutsideChanges, TheFileIsToldByItsStampAndReadOnlyWhileTheStampCannotTell)
{
    start("2026,12,01,aaaa\n");
    setPlain(0, "bbbb");
    ASSERT_EQ(save(), SaveResult::Saved);
    // Just written, the stamp may still be shared by a write in the same tick: the next look reads once.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const unsigned long long before = outsidechanges::readsForTesting();
    EXPECT_FALSE(outsidechanges::changedSince(filePath));
    EXPECT_EQ(outsidechanges::readsForTesting(), before + 1);
    // From then on a stat tells, however often it is asked.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(outsidechanges::changedSince(filePath));
    EXPECT_EQ(outsidechanges::readsForTesting(), before + 1);
    // A rewrite of the same size is seen by its stamp.
    theyWrite("2026,12,01,cccc\n");
    EXPECT_TRUE(outsidechanges::changedSince(filePath));
}

TEST_F(OutsideChanges, OurOwnWritesAreNotTakenForAnotherProgramsAndSaveAsNeverMerges)
{
    start("2026,12,01,朝\n");
    setPlain(0, "一");
    ASSERT_EQ(save(), SaveResult::Saved);
    setPlain(0, "二");
    ASSERT_EQ(save(), SaveResult::Saved);
    EXPECT_EQ(file(), expect("2026,12,01,二\n"));
    // Another name holds another story: writing there replaces it.
    dir.writeText("Other.CSV", std::string(kHead) + "2027,01,01,別\n");
    const std::string other = dir.modelPath("Other.CSV");
    EXPECT_EQ(datafilegate::takeIn(records, DataFileTarget { other, 0, false, 0 }, datafilegate::Asking::Ask),
        datafilegate::TakeIn::Unchanged);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(OutsideChanges, AFileThatNoLongerReadsIsProtectedAndLeftAsItIs)
{
    struct Case
    {
        const char *name;
        std::string bytes;
    };
    const Case cases[] = {
        { "no line end", sjisRaw("2026,12,01,朝") },
        { "a NUL byte", sjis(std::string(kHead) + "2026,12,01,朝\n") + std::string("\0garbage\r\n", 10) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        datafileguard::clearAll();
        boxes.boxes.clear();
        start("2026,12,01,朝\n");
        dir.writeBytes("Hiyomi.CSV", c.bytes);
        setPlain(0, "朝です");
        EXPECT_EQ(save(), SaveResult::Protected);
        EXPECT_EQ(file(), c.bytes);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"保存しませんでした")));
        EXPECT_TRUE(datafileguard::isProtected(filePath));
    }
}

TEST_F(OutsideChanges, TheAlbumWriteTakesTheChangesIntoBothTables)
{
    start("2026,12,01,朝\n");
    theyWrite("2026,12,01,朝\n2026,12,20,会議\n");
    ImageListHandOver h { "a.jpg", 1, 11, 2026 };
    const SetDayImageListResult r
        = SetDayImageList(records, mirror, count, h, DataFileTarget { filePath, 0, false, 0 });
    ASSERT_EQ(r.save, SaveResult::Saved);
    EXPECT_TRUE(r.outsideMerged);
    EXPECT_EQ(file(), expect("2026,12,01,朝,a.jpg\n2026,12,20,会議\n"));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(records, mirror);
}

} // namespace
