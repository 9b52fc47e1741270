// Another program that holds the data file open for writing (a copy in place, rsync --inplace, a sync tool, a
// program appending rows) writes on into the file it opened. Every road that would put a new file in the
// name's place (the gate's write, the page write, the load's colour rewrite and UTF-8 conversion) leaves the
// file to that program while it holds it, and says so; once it has closed the file, the same road takes in
// what it wrote. The other program is a real process here, holding its handle as a shell's >> does.
#include "records/DataFileGate.h"

#include "records/ConvertDataFile.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/OutsideChanges.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace {

const char kPlainHead[] = "年,月,日,プレーン記事,画像パス\n";
const char kTheirs[] = "2026,12,03,theirs";

// A process that opens the file for appending at once and, when told, writes its row through that handle and
// ends.
class Appender
{
public:
    explicit Appender(const QString &file)
    {
        m_child.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"),
                QStringLiteral(
                    "exec 3>>\"$0\"; echo ready; IFS= read -r row; printf '%s\\r\\n' \"$row\" >&3"),
                file });
        m_ready = m_child.waitForReadyRead(10000);
    }
    ~Appender() { finish(); }
    bool ready() const { return m_ready; }
    // Writes the row through the handle it opened first, and ends.
    bool finish()
    {
        if (m_child.state() == QProcess::NotRunning)
            return m_child.exitCode() == 0;
        m_child.write(QByteArray(kTheirs) + "\n");
        m_child.closeWriteChannel();
        return m_child.waitForFinished(10000) && m_child.exitCode() == 0;
    }

private:
    QProcess m_child;
    bool m_ready = false;
};

using HeldOpenWriter = FreshLookFixture;

bool holds(const std::string &bytes, const std::string &text)
{
    return bytes.find(text) != std::string::npos;
}

TEST_F(HeldOpenWriter, AWriteLeavesTheFileToAProgramThatHoldsItOpenAndTakesItsRowsInOnceItIsDone)
{
    struct Case
    {
        const char *name;
        std::function<SaveResult(const DataFileTarget &)> write;
    };
    const Case cases[] = {
        { "the gate's write (F5, the end)",
            [this](const DataFileTarget &t) {
                return datafilegate::write(records, t, datafilegate::Layout::Page, datafilegate::Asking::Ask)
                    .save;
            } },
        { "the page write (a month step)",
            [this](const DataFileTarget &t) {
                datafilegate::PageWrite w(records, t, datafilegate::Asking::Ask, nullptr);
                return w.finish().save;
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outsidechanges::clearAll();
        datafileguard::clearAll();
        const std::string file = sjis(std::string(kPlainHead) + "2026,12,01,one\n");
        dir.writeBytes("a.CSV", file);
        ASSERT_EQ(loadPlain("a.CSV"), LoadResult::Loaded);
        records = tableOf({ row("2026", "12", "01", "one"), row("2026", "12", "02", "ours") });
        const DataFileTarget target { filePath, 0, false, 0 };
        boxes.boxes.clear();

        auto other = std::make_unique<Appender>(dir.file("a.CSV"));
        ASSERT_TRUE(other->ready());
        EXPECT_EQ(c.write(target), SaveResult::Protected);
        EXPECT_EQ(dir.readBytes("a.CSV"), file);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"書き込んでいる途中のよう")))
            << boxes.boxes[0].text.toStdString();

        // Its row goes where it always went: into the data file.
        ASSERT_TRUE(other->finish());
        boxes.boxes.clear();
        EXPECT_EQ(c.write(target), SaveResult::Saved) << boxes.texts().join("|").toStdString();
        const std::string now = dir.readBytes("a.CSV");
        EXPECT_TRUE(holds(now, kTheirs)) << now;
        EXPECT_TRUE(holds(now, "2026,12,02,ours")) << now;
    }
}

TEST_F(HeldOpenWriter, TheLoadRewritesNoFileAProgramHoldsOpen)
{
    // The colour rewrite: the file keeps its colour while it is held, the table takes the new one; the load
    // after the program is done rewrites it with that program's row.
    const std::string rtf = "{\\rtf1{\\colortbl ;\\red12\\green0\\blue12;}\\cf1 a}";
    const std::string rich = sjis("年,月,日,プレーン記事,画像パス,リッチ記事" + std::to_string(0x0C000C)
        + "\n2026,12,01,a,," + rtf + "\n");
    dir.writeBytes("r.hyrc", rich);
    const RichColourState colours { 1, 0x004000, 0, 0 };
    {
        Appender other(dir.file("r.hyrc"));
        ASSERT_TRUE(other.ready());
        ASSERT_EQ(loadRich("r.hyrc", colours), LoadResult::Loaded);
        EXPECT_EQ(dir.readBytes("r.hyrc"), rich);
        EXPECT_TRUE(holds(records[0][DayRecord::Rich], "\\red0\\green64\\blue0;"));
        ASSERT_TRUE(other.finish());
    }
    ASSERT_EQ(loadRich("r.hyrc", colours), LoadResult::Loaded);
    const std::string rewritten = dir.readBytes("r.hyrc");
    EXPECT_TRUE(holds(rewritten, "\\red0\\green64\\blue0;")) << rewritten;
    EXPECT_TRUE(holds(rewritten, kTheirs)) << rewritten;

    // The UTF-8 conversion: not made while the file is held, and said so; made once it is done.
    const std::string utf8 = "年,月,日,プレーン記事,画像パス\r\n2026,12,01,日本語\r\n";
    dir.writeBytes("u.CSV", utf8);
    boxes.boxes.clear();
    {
        Appender other(dir.file("u.CSV"));
        ASSERT_TRUE(other.ready());
        EXPECT_NE(loadPlain("u.CSV"), LoadResult::Loaded);
        EXPECT_EQ(dir.readBytes("u.CSV"), utf8);
        EXPECT_FALSE(QFile::exists(dir.file("u.CSV.utf8"))) << "no original is kept of a file not converted";
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_TRUE(boxes.boxes.back().text.contains(QStringLiteral(u"書き込んでいる途中のよう")))
            << boxes.texts().join("|").toStdString();
        ASSERT_TRUE(other.finish());
    }
    datafileguard::clearAll();
    ASSERT_EQ(loadPlain("u.CSV"), LoadResult::Loaded);
    const std::string converted = dir.readBytes("u.CSV");
    EXPECT_TRUE(holds(converted, sjis("2026,12,01,日本語\n"))) << converted;
    EXPECT_TRUE(holds(converted, kTheirs)) << converted;
    EXPECT_EQ(dir.readBytes("u.CSV.utf8"), utf8 + kTheirs + "\r\n");
}

// A file saved as UTF-8 by another program that still holds it open: the save asks nothing and keeps no
// copy, since it would write nothing; once the program is done, the save asks, keeps the whole original
// under the name it gives, and writes both rows.
TEST_F(HeldOpenWriter, TheSaveAsksNothingAboutAUtf8FileAProgramHoldsOpen)
{
    dir.writeBytes("a.CSV", sjis(std::string(kPlainHead) + "2026,12,01,one\n"));
    ASSERT_EQ(loadPlain("a.CSV"), LoadResult::Loaded);
    records = tableOf({ row("2026", "12", "01", "one"), row("2026", "12", "02", "ours") });
    const std::string utf8 = "年,月,日,プレーン記事,画像パス\r\n2026,12,01,one\r\n";
    dir.writeBytes("a.CSV", utf8);
    const auto save = [&] {
        return datafilegate::write(records, DataFileTarget { filePath, 0, false, 0 },
            datafilegate::Layout::Page, datafilegate::Asking::Ask)
            .save;
    };
    boxes.boxes.clear();
    {
        Appender other(dir.file("a.CSV"));
        ASSERT_TRUE(other.ready());
        EXPECT_EQ(save(), SaveResult::Protected);
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"書き込んでいる途中のよう")))
            << boxes.boxes[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(dir.file("a.CSV.utf8")));
        EXPECT_EQ(dir.readBytes("a.CSV"), utf8);
        ASSERT_TRUE(other.finish());
    }
    boxes.boxes.clear();
    EXPECT_EQ(save(), SaveResult::Saved) << boxes.texts().join("|").toStdString();
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_TRUE(boxes.boxes[0].text.contains(dir.file("a.CSV.utf8"))) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(dir.readBytes("a.CSV.utf8"), utf8 + kTheirs + "\r\n");
    const std::string now = dir.readBytes("a.CSV");
    EXPECT_TRUE(holds(now, kTheirs)) << now;
    EXPECT_TRUE(holds(now, "2026,12,02,ours")) << now;
}

// The switch between plain and rich: the old file becomes the .rsv, where a program holding it would write
// on, and the new file would never have its rows. Not made while it is held, and said so; made once it is
// done, with its row.
TEST_F(HeldOpenWriter, TheConversionLeavesAFileAProgramHoldsOpen)
{
    const std::string file = sjis(std::string(kPlainHead) + "2026,12,01,one\n");
    dir.writeBytes("a.CSV", file);
    ASSERT_EQ(loadPlain("a.CSV"), LoadResult::Loaded);
    std::array<std::string, 10> recent { filePath };
    const auto convert = [&] {
        ConvertContext ctx { filePath, recent, settings };
        ctx.kijiFont = "Arial";
        ctx.memoFont = "Arial";
        return ConvertDataFile(records, 1, ctx);
    };
    boxes.boxes.clear();
    {
        Appender other(dir.file("a.CSV"));
        ASSERT_TRUE(other.ready());
        EXPECT_FALSE(convert());
        EXPECT_EQ(dir.readBytes("a.CSV"), file);
        EXPECT_FALSE(QFile::exists(dir.file("a.CSV.rsv")));
        EXPECT_FALSE(QFile::exists(dir.file("a.hyrc")));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(
            QStringLiteral(u"データファイルをほかのプログラムが書き込んでいる途中のようなので、")))
            << boxes.boxes[0].text.toStdString();
        ASSERT_TRUE(other.finish());
    }
    boxes.boxes.clear();
    ASSERT_TRUE(convert()) << boxes.texts().join("|").toStdString();
    const std::string converted = dir.readBytes("a.hyrc");
    EXPECT_TRUE(holds(converted, kTheirs)) << converted;
    EXPECT_TRUE(holds(converted, "2026,12,01,one")) << converted;
}

} // namespace
