// Another program (an editor, a spreadsheet, a sync tool) changes the data file while the calendar is open:
// the next write takes its changes in instead of writing over them.
#include "records/OutsideChanges.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGate.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"
#include "records/DayImageList.h"
#include "records/RecordOps.h"
#include "records/Words.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

namespace {

const char kHead[] = "年,月,日,プレーン記事,画像パス\n";

class OutsideChanges : public FreshLookFixture
{
protected:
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

// Three answers: this program's text, the file's, or both, the default and what Escape and the close button
// give. The date the user decided is not named again afterwards.
TEST_F(OutsideChanges, ADayBothSidesChangedIsAskedAboutByItsDate)
{
    using outsidechanges::Keep;
    struct Case
    {
        const char *name;
        int answer;
        const char *expected;
    };
    const Case cases[] = {
        { "this program's", int(Keep::Ours), "2026,12,01,朝\n2026,12,13,ヒヨミ側\n" },
        { "the file's", int(Keep::Theirs), "2026,12,01,朝\n2026,12,13,ファイル側\n" },
        { "both", int(Keep::Both), "2026,12,01,朝\n2026,12,13,ヒヨミ側:::ファイル側\n" },
        { "Escape or the close button", msgbox::IdClosed, "2026,12,01,朝\n2026,12,13,ヒヨミ側:::ファイル側\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        boxes.boxes.clear();
        start("2026,12,01,朝\n2026,12,13,元\n");
        theyWrite("2026,12,01,朝\n2026,12,13,ファイル側\n");
        setPlain(1, "ヒヨミ側");
        boxes.answers = { c.answer };
        ASSERT_EQ(save(), SaveResult::Saved);
        EXPECT_EQ(file(), expect(c.expected));
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
        const msgbox::Request &asked = boxes.boxes[0];
        EXPECT_EQ(asked.buttons, msgbox::Buttons::Choices);
        EXPECT_EQ(asked.choices,
            QStringList({ QStringLiteral(u"ヒヨミ！の内容を残す"), QStringLiteral(u"ファイルの内容を残す"),
                QStringLiteral(u"両方を残す") }));
        EXPECT_EQ(asked.defaultAnswer, int(Keep::Both));
        EXPECT_EQ(asked.escapeAnswer, int(Keep::Both));
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral(u"2026年12月13日の記事が")))
            << asked.text.toStdString();
        EXPECT_FALSE(asked.text.contains(QStringLiteral(u"どちらか一方だけ")));
        EXPECT_TRUE(asked.text.contains(QStringLiteral(u"ヒヨミ側")));
        EXPECT_TRUE(asked.text.contains(QStringLiteral(u"ファイル側")));
        for (const QChar c : { u'(', u')', u':', u'!', u',' })
            EXPECT_FALSE(asked.text.contains(c)) << int(c.unicode());
    }
}

// The other program put the rows in another order: nothing of any date changed, and nothing is told.
TEST_F(OutsideChanges, RowsPutInAnotherOrderAreNotTold)
{
    start("2026,12,01,朝\n2026,12,02,昼\n");
    theyWrite("2026,12,02,昼\n2026,12,01,朝\n");
    setPlain(0, "朝です");
    ASSERT_EQ(save(), SaveResult::Saved);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
}

// Another program deleted the row of a date (or emptied the file, or put back a copy without it) while this
// program changed only the date's images: a deletion, not an edit of the text to nothing. The text is never
// dropped without an answer; Escape and nobody to ask keep it.
TEST_F(OutsideChanges, ADeletionOverAnImageChangeIsAskedAndKeepsTheText)
{
    using outsidechanges::Keep;
    struct Case
    {
        const char *name;
        const char *theirs;
        int answer; // 0: nobody to ask
        const char *expected;
    };
    const Case cases[] = {
        { "row deleted, Escape", "2026,12,02,昼\n", msgbox::IdClosed, "2026,12,01,朝,a.jpg\n2026,12,02,昼\n" },
        { "file emptied, nobody to ask", "", 0, "2026,12,01,朝,a.jpg\n2026,12,02,昼\n" },
        { "row deleted, this program's", "2026,12,02,昼\n", int(Keep::Ours),
            "2026,12,01,朝,a.jpg\n2026,12,02,昼\n" },
        { "row deleted, the file's", "2026,12,02,昼\n", int(Keep::Theirs), "2026,12,02,昼\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        boxes.boxes.clear();
        start("2026,12,01,朝\n2026,12,02,昼\n");
        theyWrite(c.theirs);
        records[0][DayRecord::Images] = "a.jpg";
        if (std::string_view(c.theirs).empty())
            records[1][DayRecord::Images] = "b.jpg"; // no question of its own for the second day
        boxes.answers = { c.answer };
        ASSERT_EQ(save(c.answer ? datafilegate::Asking::Ask : datafilegate::Asking::Nobody), SaveResult::Saved);
        std::string expected = c.expected;
        if (std::string_view(c.theirs).empty())
            expected = "2026,12,01,朝,a.jpg\n2026,12,02,昼,b.jpg\n";
        EXPECT_EQ(file(), expect(expected));
        if (c.answer) {
            ASSERT_FALSE(boxes.boxes.empty());
            EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral(u"2026年12月1日")));
            EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"（削除されています）")));
        }
    }
}

// Rows this program holds as they were are gone from the file: Escape and the close button are no answer and
// keep them, as the default does; only "no" deletes them.
TEST_F(OutsideChanges, TheDeletedDaysQuestionKeepsTheDaysUnlessTheUserSaysNo)
{
    struct Case
    {
        int answer;
        const char *expected;
    };
    const Case cases[] = {
        { msgbox::IdClosed, "2026,12,01,朝\n2026,12,02,昼\n" },
        { msgbox::IdYes, "2026,12,01,朝\n2026,12,02,昼\n" },
        { msgbox::IdNo, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        outsidechanges::clearAll();
        boxes.boxes.clear();
        start("2026,12,01,朝\n2026,12,02,昼\n");
        theyWrite("");
        boxes.answers = { c.answer };
        ASSERT_EQ(save(), SaveResult::Saved);
        EXPECT_EQ(file(), expect(c.expected));
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(boxes.boxes[0].defaultAnswer, msgbox::IdYes);
        EXPECT_EQ(boxes.boxes[0].escapeAnswer, msgbox::IdYes);
    }
}

// Both texts kept come back exactly, each on lines of its own: a colon next to the line break is not taken
// into it, and rows that differ only in their images do not repeat the text.
TEST_F(OutsideChanges, BothTextsKeptComeBackExactly)
{
    struct Case
    {
        const char *name;
        const char *ours;
        const char *theirs; // the file's rows of 2026-12-13
        std::vector<const char *> texts; // each must come back as lines of the day's text
    };
    const Case cases[] = {
        { "a colon on each side of the break", "a:", "2026,12,13,:c\n", { "a:", ":c" } },
        { "a colon ending both", "a:", "2026,12,13,b:\n", { "a:", "b:" } },
        { "the file's two rows differ only in images", "x", "2026,12,13,y,p.jpg\n2026,12,13,y,q.jpg\n",
            { "x", "y" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        start("2026,12,13,元\n");
        theyWrite(c.theirs);
        setPlain(0, c.ours);
        ASSERT_EQ(save(datafilegate::Asking::Nobody), SaveResult::Saved);
        ASSERT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::Loaded);
        ASSERT_EQ(records.count(), 1);
        const QStringList lines = cp932::decode(datafile::markersToCrLf(records[0][DayRecord::Plain]))
                                      .split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), int(c.texts.size())) << lines.join("|").toStdString();
        for (const char *t : c.texts) {
            // Exact but for the one space a line needs after a colon when every text ends with one.
            const QString text = QString::fromUtf8(t);
            EXPECT_TRUE(lines.contains(text) || lines.contains(text + QLatin1Char(' ')))
                << t << " in " << lines.join("|").toStdString();
        }
        if (c.texts.size() == 2 && QString::fromUtf8(c.texts[1]).endsWith(':')) {
            EXPECT_TRUE(lines.contains(QString::fromUtf8(c.texts[1])));
        }
    }
}

// A sync tool puts back an older copy (cp -p, rsync -a): the dates whose text goes back to one this program
// held and saw replaced, whether typed here or taken in from a second copy, are named with both texts and
// asked about; the newer is kept by default. Escape, the close button and an end with nobody to ask are no
// answer: each such date keeps both texts, the newer first. A date the copy holds as it is, is not named.
TEST_F(OutsideChanges, AnOlderCopyPutBackIsAskedAboutAndNoAnswerKeepsBothTexts)
{
    using outsidechanges::Keep;
    struct Case
    {
        const char *name;
        std::optional<int> answer; // none: nobody to ask
        const char *expected;
    };
    const char *const older = "2026,12,28,古28\n2026,12,29,同じ\n2026,12,30,古30\n2026,12,31,古31\n";
    const char *const newer = "2026,12,28,新28\n2026,12,29,同じ\n2026,12,30,新30\n2026,12,31,新31\n";
    const char *const both
        = "2026,12,28,新28:::古28\n2026,12,29,同じ\n2026,12,30,新30:::古30\n2026,12,31,新31:::古31\n";
    const Case cases[] = {
        { "the newer", int(Keep::Ours), newer },
        { "the older", int(Keep::Theirs), older },
        { "both", int(Keep::Both), both },
        { "Escape or the close button", int(msgbox::IdClosed), both },
        { "nobody to ask", std::nullopt, both },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        start(older);
        const std::string copy = file();
        setPlain(0, "新28");
        ASSERT_EQ(save(), SaveResult::Saved);
        // A second copy changes the 30th; the next save takes it in.
        theyWrite("2026,12,28,新28\n2026,12,29,同じ\n2026,12,30,新30\n2026,12,31,古31\n");
        setPlain(3, "新31");
        ASSERT_EQ(save(), SaveResult::Saved);
        ASSERT_EQ(file(), expect(newer));

        dir.writeBytes("Hiyomi.CSV", copy);
        boxes.boxes.clear();
        boxes.answers = { c.answer.value_or(0) };
        ASSERT_EQ(save(c.answer ? datafilegate::Asking::Ask : datafilegate::Asking::Nobody), SaveResult::Saved);
        EXPECT_EQ(file(), expect(c.expected));
        if (!c.answer) {
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        // One question, and nothing told after it: the user decided every date that changed.
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
        const msgbox::Request &asked = boxes.boxes[0];
        EXPECT_EQ(asked.buttons, msgbox::Buttons::Choices);
        EXPECT_EQ(asked.defaultAnswer, int(Keep::Ours));
        EXPECT_EQ(asked.escapeAnswer, int(Keep::Both));
        for (const char *t : { "2026年12月28日", "新28", "古28", "2026年12月30日", "新30", "古30", "2026年12月31日",
                 "新31", "古31" })
            EXPECT_TRUE(asked.text.contains(QString::fromUtf8(t))) << t;
        EXPECT_FALSE(asked.text.contains(QStringLiteral(u"29日")));
    }
}

// A date this program deleted, whose text an older copy brings back: no answer keeps the text.
TEST_F(OutsideChanges, ADeletedDayAnOlderCopyBringsBackKeepsItsTextWithoutAnAnswer)
{
    for (const int answer : { int(msgbox::IdClosed), int(outsidechanges::Keep::Ours) }) {
        SCOPED_TRACE(answer);
        outsidechanges::clearAll();
        start("2026,12,05,残る\n2026,12,10,消す\n");
        const std::string copy = file();
        records[1].clear();
        ASSERT_EQ(save(), SaveResult::Saved);
        dir.writeBytes("Hiyomi.CSV", copy);
        boxes.boxes.clear();
        boxes.answers = { answer };
        ASSERT_EQ(save(), SaveResult::Saved);
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"古い内容に戻っています")));
        EXPECT_EQ(file(),
            expect(answer == int(msgbox::IdClosed) ? "2026,12,05,残る\n2026,12,10,消す\n"
                                                   : "2026,12,05,残る\n"));
    }
}

// Rows another program wrote under another article colour are taken in as a load takes them: in the article
// colour of now. The write puts that colour in the header, so a row left in the old one would show in it for
// good. Two ways such rows come: an older copy put back, and the rest of a file a load read only in part
// (which the load leaves in its old colour, as one still being written).
TEST_F(OutsideChanges, RowsTakenInFromAFileOfAnotherArticleColourTakeTheColourOfNow)
{
    constexpr COLORREF kNow = 0x004000;
    const std::string now = "\\red0\\green64\\blue0;";
    const std::string old = "\\red255\\green0\\blue0;";
    const auto rtf = [](const std::string &entry, const char *text) {
        return "{\\rtf1{\\colortbl ;" + entry + "}\\cf1 " + text + "}";
    };
    const auto richFile
        = [&](COLORREF colour, const std::string &entry, std::initializer_list<const char *> days) {
              std::string f = "年,月,日,プレーン記事,画像パス,リッチ記事" + std::to_string(colour) + "\n";
              for (const char *d : days)
                  f += std::string("2026,12,") + d + ",t" + d + ",," + rtf(entry, d) + "\n";
              return sjis(f);
          };
    struct Case
    {
        const char *name;
        std::string loaded; // the file as the load reads it
        std::string theirs; // the file as the other program leaves it
    };
    const Case cases[] = {
        { "an older copy put back", richFile(kNow, now, { "01", "02" }), richFile(255, old, { "01", "03" }) },
        { "the rest of a file read in part", richFile(255, old, { "01", "02" }).substr(0, 60),
            richFile(255, old, { "01", "02", "03" }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        datafileguard::clearAll();
        dir.writeBytes("r.hyrc", c.loaded);
        ASSERT_EQ(loadRich("r.hyrc", RichColourState { 1, kNow, 0, 0 }), LoadResult::Loaded);
        dir.writeBytes("r.hyrc", c.theirs);
        records[records.count()] = row("2026", "12", "04", "t04", {}, rtf(now, "04"));
        boxes.answers = { msgbox::IdClosed };
        ASSERT_EQ(datafilegate::write(records, DataFileTarget { filePath, 1, false, kNow },
                      datafilegate::Layout::Page, datafilegate::Asking::Ask)
                      .save,
            SaveResult::Saved)
            << boxes.texts().join("|").toStdString();
        RecordTable saved;
        ASSERT_EQ(ReadDataFileChecked(dir.readBytes("r.hyrc"), true, saved), CheckedRead::Complete);
        EXPECT_TRUE(dir.readBytes("r.hyrc").find(old) == std::string::npos) << dir.readBytes("r.hyrc");
        for (const char *d : { "01", "03", "04" }) {
            const DayRecord *r = nullptr;
            for (int i = 0; i < saved.count(); ++i)
                if (saved[i][DayRecord::Day] == d)
                    r = &saved[i];
            ASSERT_NE(r, nullptr) << d;
            EXPECT_EQ((*r)[DayRecord::Rich], rtf(now, d)) << d;
        }
    }
}

// The texts held are taken from the rows a save or a load changed, and a load's texts are read only when a
// later note needs them: whatever moved around a date (days added before it, the file loaded again, the
// date's rows apart), a text it held and replaced, put back, is still asked about.
TEST_F(OutsideChanges, ATextReplacedAndPutBackIsAskedAboutWhateverMovedAroundIt)
{
    struct Case
    {
        const char *name;
        const char *older;
        std::function<void()> change; // what happens after the load, before the older copy is put back
        std::vector<const char *> asked; // what the question names
    };
    const Case cases[] = {
        { "days added before it, then another day changed",
            "2026,12,28,古28\n2026,12,29,同じ\n2026,12,30,古30\n",
            [&] {
                // Two rows more before the 28th: every row after them moves down.
                for (int i = 4; i >= 2; --i)
                    records[i] = records[i - 2];
                records[0] = row("2026", "12", "01", "一日");
                records[1] = row("2026", "12", "02", "二日");
                setPlain(2, "新28");
                ASSERT_EQ(save(), SaveResult::Saved);
                setPlain(4, "新30");
                ASSERT_EQ(save(), SaveResult::Saved);
            },
            { "2026年12月28日", "古28", "2026年12月30日", "古30" } },
        { "the file loaded again as another program left it",
            "2026,12,28,古28\n2026,12,29,同じ\n",
            [&] {
                theyWrite("2026,12,28,新28\n2026,12,29,同じ\n");
                ASSERT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::Loaded);
            },
            { "2026年12月28日", "古28" } },
        { "the same file loaded again, then a day changed",
            "2026,12,28,古28\n2026,12,29,同じ\n",
            [&] {
                ASSERT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::Loaded);
                setPlain(0, "新28");
                ASSERT_EQ(save(), SaveResult::Saved);
            },
            { "2026年12月28日", "古28" } },
        { "a day changed by the page write of a month step",
            "2026,12,28,古28\n2026,12,29,同じ\n",
            [&] {
                setPlain(0, "新28");
                datafilegate::PageWrite step(
                    records, DataFileTarget { filePath, 0, false, 0 }, datafilegate::Asking::Ask, nullptr);
                ASSERT_EQ(step.finish().save, SaveResult::Saved);
            },
            { "2026年12月28日", "古28" } },
        { "a date whose rows lie apart, one of them changed",
            "2026,12,28,朝\n2026,12,29,同じ\n2026,12,28,夜\n",
            [&] {
                setPlain(2, "夜遅く");
                ASSERT_EQ(save(), SaveResult::Saved);
            },
            { "2026年12月28日", "夜遅く" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        start(c.older);
        const std::string copy = file();
        c.change();
        dir.writeBytes("Hiyomi.CSV", copy);
        boxes.boxes.clear();
        ASSERT_EQ(save(), SaveResult::Saved);
        const auto question
            = std::find_if(boxes.boxes.begin(), boxes.boxes.end(), [](const msgbox::Request &b) {
                  return b.text.contains(QStringLiteral(u"古い内容に戻っています"));
              });
        ASSERT_NE(question, boxes.boxes.end()) << boxes.texts().join("|").toStdString();
        for (const char *t : c.asked)
            EXPECT_TRUE(question->text.contains(QString::fromUtf8(t))) << t;
        EXPECT_FALSE(question->text.contains(QStringLiteral(u"29日")));
    }
}

// The texts held are noted straight from the table, whatever its order: a table from another program may
// hold a date's rows apart, recurring rows before dated ones, a one-off row before its day's own row. A
// date whose rows go back to the texts held before, in the same order, is told; the same texts in another
// order are another text.
TEST_F(OutsideChanges, TextsHeldAreNotedFromATableInAnyOrder)
{
    const std::string path = "/held/Hiyomi.hyrc";
    const RecordTable older = tableOf({
        row("毎年", "毎月", "01", "毎月の1日"),
        row("2026", "12", "28", "朝", {}, "{\\rtf1 朝}"),
        row("2026", "12", "28", "記念日", "特定日"),
        row("2026", "12", "27", "前の日"),
        row("2026", "12", "28", "夜"),
        row("2026", "12", "30", "変わらない"),
    });
    RecordTable newer = older;
    newer[4][DayRecord::Plain] = sjisRaw("夜遅く");
    newer[0][DayRecord::Plain] = sjisRaw("毎月の初め");
    RecordTable swapped = older;
    std::swap(swapped[1], swapped[4]);

    outsidechanges::noteHeld(path, older);
    outsidechanges::noteHeld(path, newer);
    const auto base = outsidechanges::groupsOf(newer);
    auto reverted = outsidechanges::revertedKeys(path, base, outsidechanges::groupsOf(older));
    std::sort(reverted.begin(), reverted.end());
    std::vector<std::string> expected
        = { outsidechanges::keyOf(older[0]), outsidechanges::keyOf(older[1]) };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reverted, expected);
    EXPECT_EQ(outsidechanges::revertedKeys(path, base, outsidechanges::groupsOf(swapped)).size(), 1u);
}

// Both texts kept is one row, the user's text first, then a line break and the file's: the page and the
// popup show the one row of a date, and the next save keeps it where the date is. Both sides' images stay.
TEST_F(OutsideChanges, WithNobodyToAskBothTextsOfTheDayAreKeptInOneRowWithoutABox)
{
    struct Case
    {
        const char *name;
        const char *base;
        const char *theirs;
        const char *ours; // the user's row of 2026-12-13
        const char *expected;
    };
    const Case cases[] = {
        { "two texts", "2026,12,13,元\n", "2026,12,13,ファイル側\n", "ヒヨミ側",
            "2026,12,13,ヒヨミ側:::ファイル側\n" },
        { "texts of two lines", "2026,12,13,元\n", "2026,12,13,雨:::傘\n", "朝:::昼",
            "2026,12,13,朝:::昼:::雨:::傘\n" },
        { "a memo, a later day stays after it", "2026,12,ﾒﾓ,元\n2026,12,20,x\n",
            "2026,12,ﾒﾓ,ファイル側\n2026,12,20,x\n", "ヒヨミ側",
            "2026,12,ﾒﾓ,ヒヨミ側:::ファイル側\n2026,12,20,x\n" },
        { "both sides' images, the user's first", "2026,12,13,元,a.jpg\n",
            "2026,12,13,ファイル側,a.jpg;c.jpg\n", "ヒヨミ側",
            "2026,12,13,ヒヨミ側:::ファイル側,a.jpg;b.jpg;c.jpg\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        start(c.base);
        theyWrite(c.theirs);
        setPlain(0, c.ours);
        if (std::string_view(c.name).starts_with("both sides' images"))
            records[0][DayRecord::Images] = "a.jpg;b.jpg";
        ASSERT_EQ(save(datafilegate::Asking::Nobody), SaveResult::Saved);
        EXPECT_EQ(file(), expect(c.expected));
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

// In a rich file the kept row's RTF holds both documents, the user's first, each paragraph in its own format,
// and its plain column is the joined document's text.
TEST_F(OutsideChanges, BothRichTextsAreJoinedInOneRowWhosePlainColumnAgrees)
{
    const auto rtfOf = [](const QString &text, bool bold, QColor colour) {
        QTextDocument doc;
        QTextCharFormat f;
        f.setFontFamilies({ QStringLiteral("Arial") });
        f.setFontPointSize(9);
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        f.setForeground(colour);
        QTextCursor(&doc).insertText(text, f);
        return datafile::crLfToMarkers(rtf::write(doc));
    };
    const auto line = [](const std::string &date, const std::string &plain, const std::string &rich) {
        return date + "," + plain + ",," + rich + "\r\n";
    };
    const std::string head = std::string(words::kRichHeader) + "0\r\n";
    const std::string base = rtfOf(QStringLiteral(u"元"), false, Qt::black);
    dir.writeBytes("Hiyomi.hyrc", head + line("2026,12,13", sjisRaw("元"), base));
    ASSERT_EQ(loadRich("Hiyomi.hyrc", RichColourState {}), LoadResult::Loaded);
    dir.writeBytes("Hiyomi.hyrc",
        head + line("2026,12,13", sjisRaw("雨:::傘"), rtfOf(QStringLiteral(u"雨\n傘"), false, Qt::red)));
    records[0][DayRecord::Plain] = sjisRaw("朝");
    records[0][DayRecord::Rich] = rtfOf(QStringLiteral(u"朝"), true, Qt::black);

    ASSERT_EQ(datafilegate::write(records, DataFileTarget { filePath, 1, false, 0 }, datafilegate::Layout::Page,
                  datafilegate::Asking::Nobody)
                  .save,
        SaveResult::Saved);
    ASSERT_EQ(loadRich("Hiyomi.hyrc", RichColourState {}), LoadResult::Loaded);
    ASSERT_EQ(records.count(), 1);
    EXPECT_EQ(records[0][DayRecord::Plain], sjisRaw("朝:::雨:::傘"));
    QTextDocument doc;
    rtf::readInto(doc, datafile::markersToCrLf(records[0][DayRecord::Rich]));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral(u"朝\n雨\n傘"));
    const QTextBlock first = doc.begin();
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    for (QTextBlock b = first.next(); b.isValid(); b = b.next()) {
        SCOPED_TRACE(b.text().toStdString());
        const QTextCharFormat f = b.begin().fragment().charFormat();
        EXPECT_EQ(f.fontWeight(), QFont::Normal);
        EXPECT_EQ(f.foreground().color(), QColor(Qt::red));
    }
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

namespace {

// Random three-way merges: a common ancestor, the user's table and the other program's table, each changed
// at random from it (texts, images, rows removed and added; days, a memo, a yearly row, a one-off row), in
// plain or rich rows, and a random answer for each date both changed. Every rule of which side wins holds,
// and a date whose texts are both kept loses no line and no image of either side.
struct RandomTables
{
    std::mt19937 rng;
    bool rich = false;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    static std::vector<DayRecord> keys()
    {
        std::vector<DayRecord> k;
        for (const char *d : { "01", "02", "13", "31" })
            k.push_back(row("2026", "12", d));
        k.push_back(row("2026", "12", "ﾒﾓ"));
        k.push_back(row("2027", "01", "05"));
        k.push_back(row("毎年", "05", "05", "節句"));
        k.push_back(row("2026", "12", "13", "", "特定日"));
        return k;
    }
    std::string text()
    {
        static const char *const words[] = { "朝", "昼から雨", "a", "表計算", "12:30", "ﾒﾓ", "a:", ":c" };
        std::string t = sjisRaw(words[pick(8)]);
        if (pick(3) == 0)
            t = "x:::" + sjisRaw(words[pick(6)]);
        return t;
    }
    std::string images()
    {
        std::string list;
        for (int i = 0, n = pick(4); i < n; ++i)
            list += (list.empty() ? "" : ";") + std::string("p") + char('0' + pick(6)) + ".jpg";
        return list;
    }
    DayRecord randomRow(const DayRecord &key)
    {
        DayRecord r = key;
        r[DayRecord::Plain].clear();
        r[DayRecord::Rich].clear();
        if (!isRecurringRow(key) && !isOneOffRow(key)) {
            r[DayRecord::Plain] = pick(5) == 0 ? std::string() : text();
            r[DayRecord::Images] = images();
            if (r[DayRecord::Plain].empty() && r[DayRecord::Images].empty())
                r[DayRecord::Images] = "p9.jpg";
        } else {
            r[DayRecord::Plain] = text();
        }
        if (rich && !r[DayRecord::Plain].empty()) {
            QTextDocument doc;
            QTextCharFormat f;
            f.setFontWeight(pick(2) ? QFont::Bold : QFont::Normal);
            QTextCursor(&doc).insertText(
                cp932::toWidgetText(datafile::markersToCrLf(r[DayRecord::Plain])), f);
            r[DayRecord::Rich] = datafile::crLfToMarkers(rtf::write(doc));
        }
        return r;
    }
    RecordTable base()
    {
        RecordTable t;
        int n = 0;
        for (const DayRecord &k : keys())
            if (pick(3) != 0)
                t[n++] = randomRow(k);
        return t;
    }
    // A side's change: each row kept, changed (text, images or both) or removed; keys it lacks added.
    RecordTable changed(const RecordTable &from)
    {
        std::vector<DayRecord> rows;
        for (int i = 0; i < from.count(); ++i) {
            DayRecord r = from[i];
            switch (pick(5)) {
            case 0:
                continue; // removed
            case 1: {
                const DayRecord other = randomRow(r);
                r[DayRecord::Plain] = other[DayRecord::Plain];
                r[DayRecord::Rich] = other[DayRecord::Rich];
                break;
            }
            case 2:
                if (!isOneOffRow(r) && !isRecurringRow(r))
                    r[DayRecord::Images] = images();
                break;
            default:
                break;
            }
            rows.push_back(r);
        }
        for (const DayRecord &k : keys()) {
            const bool there = std::any_of(rows.begin(), rows.end(), [&](const DayRecord &r) {
                return r[DayRecord::Year] == k[DayRecord::Year] && r[DayRecord::Month] == k[DayRecord::Month]
                    && r[DayRecord::Day] == k[DayRecord::Day] && isOneOffRow(r) == isOneOffRow(k);
            });
            if (!there && pick(4) == 0)
                rows.push_back(randomRow(k));
        }
        RecordTable t;
        for (std::size_t i = 0; i < rows.size(); ++i)
            t[int(i)] = rows[i];
        return t;
    }
};

std::vector<DayRecord> rowsOfKey(const RecordTable &t, const DayRecord &key)
{
    std::vector<DayRecord> out;
    for (int i = 0; i < t.count(); ++i)
        if (t[i][DayRecord::Year] == key[DayRecord::Year] && t[i][DayRecord::Month] == key[DayRecord::Month]
            && t[i][DayRecord::Day] == key[DayRecord::Day] && isOneOffRow(t[i]) == isOneOffRow(key))
            out.push_back(t[i]);
    return out;
}

std::vector<std::string> piecesOf(const std::string &s, std::string_view separator)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = s.find(separator, at)) != std::string::npos; at = hit + separator.size())
        out.push_back(s.substr(at, hit - at));
    out.push_back(s.substr(at));
    return out;
}

std::string nameOf(const DayRecord &r)
{
    return r[DayRecord::Year] + "-" + r[DayRecord::Month] + "-" + r[DayRecord::Day]
        + (isOneOffRow(r) ? "*" : "");
}

bool contains(const std::string &haystack, const std::string &needle, std::string_view separator)
{
    const auto pieces = piecesOf(haystack, separator);
    return std::find(pieces.begin(), pieces.end(), needle) != pieces.end();
}

} // namespace

TEST(OutsideChangesMerge, RandomMergesKeepEveryRuleAndLoseNothingOfABothKeptDate)
{
    const unsigned seed = qEnvironmentVariableIsSet("MERGE_SEED") ? unsigned(qgetenv("MERGE_SEED").toULong())
                                                                  : std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomTables gen { std::mt19937(seed) };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        gen.rich = round % 2 == 1;
        const RecordTable base = gen.base();
        const RecordTable ours = gen.changed(base);
        const RecordTable theirs = gen.changed(base);
        std::map<std::string, outsidechanges::Keep> answered;
        const RecordTable out = outsidechanges::merge(
            base, ours, theirs, [&](const std::vector<DayRecord> &mine, const std::vector<DayRecord> &other) {
                const auto keep = outsidechanges::Keep(gen.pick(3));
                answered[nameOf(mine.empty() ? other.front() : mine.front())] = keep;
                return keep;
            });

        for (const DayRecord &key : RandomTables::keys()) {
            const auto was = rowsOfKey(base, key);
            const auto mine = rowsOfKey(ours, key);
            const auto other = rowsOfKey(theirs, key);
            const auto got = rowsOfKey(out, key);
            SCOPED_TRACE(nameOf(key));
            if (mine == other || mine == was) {
                EXPECT_EQ(got, other);
                continue;
            }
            if (other == was) {
                EXPECT_EQ(got, mine);
                continue;
            }
            const bool day = !isRecurringRow(key) && !isOneOffRow(key);
            const auto keptLines = [&](const std::vector<DayRecord> &side) {
                for (const DayRecord &r : side)
                    for (const std::string &l : piecesOf(r[DayRecord::Plain], ":::"))
                        if (!l.empty()) {
                            EXPECT_TRUE(contains(got.front()[DayRecord::Plain], l, ":::"))
                                << l << " lost from " << got.front()[DayRecord::Plain];
                        }
            };
            const auto keptImages = [&](const std::vector<DayRecord> &side, bool onlyAdded) {
                for (const DayRecord &r : side)
                    for (const std::string &p : piecesOf(r[DayRecord::Images], ";")) {
                        if (p.empty())
                            continue;
                        if (onlyAdded && !was.empty() && contains(was.front()[DayRecord::Images], p, ";"))
                            continue;
                        EXPECT_TRUE(contains(got.front()[DayRecord::Images], p, ";")) << p << " lost";
                    }
            };
            const auto asked = answered.find(nameOf(key));
            if (asked == answered.end()) {
                // Not asked: at most one side changed the text. Text and images each come from the side that
                // changed them; images both changed keep every one the user's side holds and every one the
                // other side added.
                ASSERT_TRUE(day);
                ASSERT_LE(got.size(), 1u);
                const auto columnOf = [](const std::vector<DayRecord> &rows, int c) {
                    return rows.empty() ? std::string() : rows.front()[c];
                };
                const auto changed = [&](const std::vector<DayRecord> &side, int c) {
                    return columnOf(side, c) != columnOf(was, c);
                };
                EXPECT_FALSE(changed(mine, DayRecord::Plain) && changed(other, DayRecord::Plain)
                    && columnOf(mine, DayRecord::Plain) != columnOf(other, DayRecord::Plain))
                    << "both texts changed, and nobody was asked";
                EXPECT_FALSE(!was.empty() && (mine.empty() || other.empty()))
                    << "a side deleted the date the other changed, and nobody was asked";
                EXPECT_EQ(columnOf(got, DayRecord::Plain),
                    changed(mine, DayRecord::Plain) ? columnOf(mine, DayRecord::Plain)
                                                    : columnOf(other, DayRecord::Plain));
                if (!changed(mine, DayRecord::Images)) {
                    EXPECT_EQ(columnOf(got, DayRecord::Images), columnOf(other, DayRecord::Images));
                } else if (!changed(other, DayRecord::Images)) {
                    EXPECT_EQ(columnOf(got, DayRecord::Images), columnOf(mine, DayRecord::Images));
                } else if (!got.empty()) {
                    keptImages(mine, false);
                    keptImages(other, true);
                }
                continue;
            }
            switch (asked->second) {
            case outsidechanges::Keep::Ours:
                EXPECT_EQ(got, mine);
                break;
            case outsidechanges::Keep::Theirs:
                EXPECT_EQ(got, other);
                break;
            case outsidechanges::Keep::Both:
                if (!day) {
                    for (const DayRecord &r : mine)
                        EXPECT_NE(std::find(got.begin(), got.end(), r), got.end());
                    for (const DayRecord &r : other)
                        EXPECT_NE(std::find(got.begin(), got.end(), r), got.end());
                    break;
                }
                ASSERT_EQ(got.size(), 1u) << "a date kept twice shows one text only";
                keptLines(mine);
                keptLines(other);
                keptImages(mine, false);
                keptImages(other, true);
                // The user's text first, unless a colon at its end would run into the line break.
                if (!mine.empty() && !other.empty() && !mine.front()[DayRecord::Plain].empty()
                    && !mine.front()[DayRecord::Plain].ends_with(':')) {
                    EXPECT_EQ(got.front()[DayRecord::Plain].rfind(mine.front()[DayRecord::Plain], 0), 0u)
                        << "the user's text comes first";
                }
                // Each side's text comes back line for line (a space after a colon that every text ends with).
                const auto lines = [](const std::string &plain) {
                    return cp932::decode(datafile::markersToCrLf(plain)).split(QStringLiteral("\r\n"));
                };
                const QStringList have = lines(got.front()[DayRecord::Plain]);
                for (const auto *side : { &mine, &other })
                    for (const DayRecord &r : *side) {
                        if (r[DayRecord::Plain].empty())
                            continue;
                        const QStringList want = lines(r[DayRecord::Plain]);
                        bool found = false;
                        for (qsizetype at = 0; at + want.size() <= have.size() && !found; ++at) {
                            found = true;
                            for (qsizetype l = 0; l < want.size() && found; ++l)
                                found = have[at + l] == want[l]
                                    || (l == want.size() - 1 && have[at + l] == want[l] + QLatin1Char(' '));
                        }
                        EXPECT_TRUE(found) << want.join("|").toStdString() << " not in "
                                           << have.join("|").toStdString();
                    }
                if (!got.front()[DayRecord::Rich].empty()) {
                    QTextDocument doc;
                    rtf::readInto(doc, datafile::markersToCrLf(got.front()[DayRecord::Rich]));
                    EXPECT_EQ(datafile::crLfToMarkers(cp932::fromWidgetText(doc.toPlainText())),
                        got.front()[DayRecord::Plain])
                        << "the plain column and the RTF disagree";
                }
                break;
            }
        }
    }
}

namespace {

std::string numbered(const char *prefix, int from, int n)
{
    std::string list;
    for (int i = from; i < from + n; ++i)
        list += (list.empty() ? "" : ";") + std::string(prefix) + std::to_string(i) + ".jpg";
    return list;
}

} // namespace

// An album changed here and on another machine: the date keeps both sides' images without a question (the
// user's list first, the user's own removals kept), and a text only one side changed. Lists that together
// pass what an album holds are asked about instead, and the question shows them.
TEST_F(OutsideChanges, AnAlbumChangedOnBothSidesKeepsBothSidesImages)
{
    struct Case
    {
        const char *name;
        std::string base;
        std::string theirs;
        std::string handedOver;
        std::string expected; // empty: asked, and answered "keep the file's"
    };
    const std::string many = numbered("p", 0, 60);
    const Case cases[] = {
        { "images only", "2026,12,13,朝,a.jpg\n", "2026,12,13,朝,a.jpg;b.jpg\n", "a.jpg;c.jpg",
            "2026,12,13,朝,a.jpg;c.jpg;b.jpg\n" },
        { "their text too", "2026,12,13,朝,a.jpg\n", "2026,12,13,昼,a.jpg;b.jpg\n", "a.jpg;c.jpg",
            "2026,12,13,昼,a.jpg;c.jpg;b.jpg\n" },
        { "the user took one out", "2026,12,13,朝,a.jpg;d.jpg\n", "2026,12,13,朝,a.jpg;d.jpg;b.jpg\n",
            "a.jpg;c.jpg", "2026,12,13,朝,a.jpg;c.jpg;b.jpg\n" },
        { "more than an album holds", "2026,12,13,朝," + many + "\n",
            "2026,12,13,朝," + many + ";" + numbered("q", 0, 30) + "\n", many + ";" + numbered("r", 0, 30),
            "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        boxes.boxes.clear();
        start(c.base);
        theyWrite(c.theirs);
        boxes.answers = { int(outsidechanges::Keep::Theirs) };
        ImageListHandOver h { c.handedOver, 13, 11, 2026 };
        ASSERT_EQ(SetDayImageList(records, mirror, count, h, DataFileTarget { filePath, 0, false, 0 }).save,
            SaveResult::Saved);
        EXPECT_EQ(file(), expect(c.expected.empty() ? c.theirs : c.expected));
        EXPECT_EQ(records, mirror);
        const auto asked = std::find_if(boxes.boxes.begin(), boxes.boxes.end(),
            [](const msgbox::Request &b) { return b.buttons == msgbox::Buttons::Choices; });
        ASSERT_EQ(asked != boxes.boxes.end(), c.expected.empty());
        if (asked != boxes.boxes.end()) {
            EXPECT_TRUE(asked->text.contains(QStringLiteral(u"画像：90枚\np0.jpg")))
                << asked->text.toStdString();
            EXPECT_TRUE(asked->text.contains(QStringLiteral(u"ほか85枚")));
        }
    }
}

// The user changed a day's text, the other program its images (an album on another machine, a photo taken
// out or added): each change is taken from its side, and nothing is asked.
TEST_F(OutsideChanges, TextHereAndImagesThereAreBothTakenWithoutAsking)
{
    struct Case
    {
        const char *name;
        const char *theirs;
        const char *expected;
    };
    const Case cases[] = {
        { "they took one out", "2026,12,13,朝,a.jpg\n", "2026,12,13,昼,a.jpg\n" },
        { "they added one", "2026,12,13,朝,a.jpg;b.jpg;c.jpg\n", "2026,12,13,昼,a.jpg;b.jpg;c.jpg\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        boxes.boxes.clear();
        start("2026,12,13,朝,a.jpg;b.jpg\n");
        theyWrite(c.theirs);
        setPlain(0, "昼");
        ASSERT_EQ(save(), SaveResult::Saved);
        EXPECT_EQ(file(), expect(c.expected));
        ASSERT_EQ(boxes.boxes.size(), 1u); // only that the changes were taken in
        EXPECT_EQ(boxes.boxes[0].buttons, msgbox::Buttons::Ok);
    }
}
