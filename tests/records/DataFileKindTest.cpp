/*
 * Tests the data file format probe and how the plain and rich loaders refuse a file they would
 * read as nothing. Each case writes bytes into the fixture's directory, then calls loadPlain,
 * loadRich or datafilekind::formatOfFile and compares the result. For a refused file, the test
 * checks four things: the table kept its seeded row, datafileguard protects the path, exactly one
 * message names the file, and the bytes on disk are unchanged.
 */
#include "records/DataFileKind.h"
#include "records/DataFileGuard.h"
#include "records/Words.h"
#include "tests/common/FifoWatch.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class DataFileKindTest : public DataFileFixture
{
};

const std::string kPlain = std::string(words::kPlainHeader) + "\r\n";
// The rich header ends with a number; 16384 is the same value the rich loader is given below.
const std::string kRich = std::string(words::kRichHeader) + "16384\r\n";

} // namespace

// A loader refuses a file it would read as nothing: the other mode's format, or a text with no row it can
// place. The tables stay as they were and no writer may replace the file.
TEST_F(DataFileKindTest, ALoaderRefusesWhatItWouldReadAsNothing)
{
    struct Case
    {
        const char *name;
        bool rich; // which loader
        std::string bytes;
        LoadResult result;
    };
    const Case cases[] = {
        { "plain file to the rich loader", true, kPlain + "2026,04,01,a\r\n", LoadResult::OtherFormat },
        { "rich file to the plain loader", false, kRich + "2026,04,01,a,,{\\rtf1 a}\r\n",
            LoadResult::OtherFormat },
        { "some other text", false, "Dear diary\r\ntoday it rained\r\n", LoadResult::NotDataFile },
        { "some other text, rich", true, "# notes\r\n\r\n", LoadResult::NotDataFile },
        { "unknown header, rows it can place", false, "Y,M,D,Text\r\n2026,04,01,a\r\n", LoadResult::Loaded },
        { "the old short header", false, sjis("年,月,日,記事\n2026,04,01,a\n"), LoadResult::Loaded },
        { "blank lines only", false, "\r\n\r\n", LoadResult::Loaded },
        { "its own format", false, kPlain + "2026,04,01,a\r\n", LoadResult::Loaded },
    };
    for (const Case &c : cases) {
        // The guard is reset each round, so isProtected reflects only this case's load.
        datafileguard::clearAll();
        // Seeds a single row so that a count of 1 afterwards proves a refused load left the table
        // alone.
        records = tableOf({ row("2020", "01", "01", "x") });
        // Cleared so that a size of 1 counts only the message this load shows.
        boxes.boxes.clear();
        dir.writeBytes("f.dat", c.bytes);
        const LoadResult r
            = c.rich ? loadRich("f.dat", RichColourState { 1, 16384, 0, 0 }) : loadPlain("f.dat");
        EXPECT_EQ(r, c.result) << c.name;
        // A load that succeeds must leave the path unprotected, so writers may replace it again.
        if (c.result == LoadResult::Loaded) {
            EXPECT_FALSE(datafileguard::isProtected(filePath)) << c.name;
            continue;
        }
        EXPECT_EQ(records.count(), 1) << c.name;
        EXPECT_TRUE(datafileguard::isProtected(filePath)) << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_TRUE(boxes.boxes[0].text.contains(dir.file("f.dat"))) << c.name;
        // A refusal must not touch the file, byte for byte.
        EXPECT_EQ(dir.readBytes("f.dat"), c.bytes) << c.name;
    }
}

TEST_F(DataFileKindTest, TheFormatOfAFileComesFromItsHeaderInEitherEncoding)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        datafilekind::Format format;
    };
    const Case cases[] = {
        { "plain", kPlain, datafilekind::Format::Plain },
        { "rich", kRich, datafilekind::Format::Rich },
        { "rich without a colour", std::string(words::kRichHeader) + "\n", datafilekind::Format::Rich },
        { "plain in UTF-8 with a mark", "\xEF\xBB\xBF年,月,日,プレーン記事,画像パス\r\n2026,04,01,a\r\n",
            datafilekind::Format::Plain },
        { "rich in UTF-8", "年,月,日,プレーン記事,画像パス,リッチ記事0\n", datafilekind::Format::Rich },
        { "empty", "", datafilekind::Format::Empty },
        { "something else", "a,b,c\r\n", datafilekind::Format::Unknown },
    };
    for (const Case &c : cases) {
        dir.writeBytes("k.dat", c.bytes);
        EXPECT_EQ(datafilekind::formatOfFile(dir.file("k.dat")), c.format) << c.name;
    }
    // A missing file probes as Empty, the same as a zero-byte file.
    EXPECT_EQ(datafilekind::formatOfFile(dir.file("missing.dat")), datafilekind::Format::Empty);
}

// The probe opens a name the user gave as the loader does: a FIFO there (or a device) is no data file and is
// neither waited on nor read.
TEST_F(DataFileKindTest, AFifoOrADeviceIsNoDataFileAndIsNotWaitedOn)
{
    const QString fifo = dir.file("pipe.CSV");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        // The watchdog stays in scope only while the probe runs against the FIFO.
        FifoWatchdog watchdog(fifo);
        EXPECT_EQ(datafilekind::formatOfFile(fifo), datafilekind::Format::Empty);
        EXPECT_FALSE(watchdog.released());
    }
    // A character device and a directory also probe as Empty rather than being read.
    EXPECT_EQ(datafilekind::formatOfFile(QStringLiteral("/dev/zero")), datafilekind::Format::Empty);
    EXPECT_EQ(datafilekind::formatOfFile(dir.path()), datafilekind::Format::Empty);
}
