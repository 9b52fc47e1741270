#include "records/ConvertDataFile.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/Words.h"
#include "tests/common/MessageRecorder.h"
#include "tests/records/RecordsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <array>
#include <cerrno>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class ConvertTest : public ::testing::Test
{
protected:
    void SetUp() override { datafileguard::clearAll(); }
    void TearDown() override { datafileguard::clearAll(); }

    bool convert(int toRich)
    {
        ConvertContext ctx { filePath, recent, settings };
        ctx.kijiFont = sjisRaw("ＭＳ ゴシック");
        ctx.kijiFontSize = 12;
        ctx.memoFont = "Arial";
        ctx.memoFontSize = 9;
        ctx.kijiCKongetsu = rgbColor(0, 64, 0);
        ctx.headerColour = rgbColor(1, 2, 3);
        return ConvertDataFile(records, toRich, ctx);
    }

    TempDir dir;
    ProfileFile settings { dir.file("Hiyomi.INI") };
    MessageRecorder boxes;
    RecordTable records;
    std::array<std::string, 10> recent;
    std::string filePath;
};

// The text and the format of the first character of a stored rich article.
struct RichLook
{
    QString text;
    QString family;
    double size = 0;
    QColor colour;
};

RichLook look(const std::string &stored)
{
    QTextDocument doc;
    rtf::readInto(doc, datafile::markersToCrLf(stored));
    RichLook l;
    l.text = doc.toPlainText();
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat f = c.charFormat();
    l.family = f.fontFamilies().toStringList().value(0);
    l.size = f.fontPointSize();
    l.colour = f.foreground().color();
    return l;
}

} // namespace

TEST_F(ConvertTest, PlainToRichAndBack)
{
    dir.writeText("cal.CSV", "old plain");
    // A file others of a group write too: the new file stands in for it with its permissions.
    ::chmod(QFile::encodeName(dir.file("cal.CSV")).constData(), 0664);
    filePath = dir.modelPath("cal.CSV");
    records = tableOf({
        row("2024", "01", "05", "一行目:::二行目", "a.jpg"),
        row("2024", "01", "ﾒﾓ", "memo"),
        row("毎年", "毎月", "32", "end"),
    });
    ASSERT_TRUE(convert(1));
    const std::string richPath = dir.modelPath("cal.hyrc");
    EXPECT_EQ(filePath, richPath);
    EXPECT_EQ(dir.readBytes("cal.CSV.rsv"), "old plain");
    EXPECT_FALSE(QFile::exists(dir.file("cal.CSV")));
    EXPECT_TRUE(boxes.boxes.empty());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("cal.hyrc")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);

    // Every rich article is one line in the file, and says what the plain one says in the article font.
    for (int i = 0; i < records.count(); ++i) {
        const std::string &r = records[i][DayRecord::Rich];
        EXPECT_TRUE(rtf::looksLikeRtf(r));
        EXPECT_EQ(r.find_first_of("\r\n"), std::string::npos);
    }
    const RichLook day = look(records[0][DayRecord::Rich]);
    EXPECT_EQ(day.text, QStringLiteral(u"一行目\n二行目"));
    EXPECT_EQ(day.family, QStringLiteral(u"ＭＳ ゴシック"));
    // Sizes as the cells take them: 12 is 181 twips (RTF half-points 18), 9 is 136 twips (half-points 14).
    EXPECT_EQ(day.size, 9);
    EXPECT_EQ(day.colour, QColor(0, 64, 0));
    const RichLook memo = look(records[1][DayRecord::Rich]);
    EXPECT_EQ(memo.text, QStringLiteral("memo"));
    EXPECT_EQ(memo.family, QStringLiteral("Arial"));
    EXPECT_EQ(memo.size, 7);

    const std::string written = dir.readBytes("cal.hyrc");
    EXPECT_EQ(written, datafile::formatTable(records, true, rgbColor(1, 2, 3)));
    EXPECT_EQ(written.substr(0, datafile::headerLine(true, rgbColor(1, 2, 3)).size()),
        datafile::headerLine(true, rgbColor(1, 2, 3)));

    // The file loads back to the same records.
    RecordTable loaded, mirror;
    int count = 0;
    ASSERT_EQ(LoadRichDataFile(loaded, mirror, count, LoadContext { filePath, dir.path(), settings },
                  RichColourState { 0, 0, 0, 0 }),
        LoadResult::Loaded);
    EXPECT_EQ(loaded, records);

    // And back: the rich articles go, the .rsv of the first conversion goes too.
    ASSERT_TRUE(convert(0));
    EXPECT_EQ(filePath, dir.modelPath("cal.CSV"));
    EXPECT_EQ(dir.readBytes("cal.CSV"),
        sjis("年,月,日,プレーン記事,画像パス\n2024,01,05,一行目:::二行目,a.jpg\n"
             "2024,01,ﾒﾓ,memo\n毎年,毎月,32,end\n"));
    EXPECT_TRUE(QFile::exists(dir.file("cal.hyrc.rsv")));
    EXPECT_FALSE(QFile::exists(dir.file("cal.CSV.rsv")));
    for (int i = 0; i < records.count(); ++i)
        EXPECT_TRUE(records[i][DayRecord::Rich].empty());
    EXPECT_EQ(settings.readString("Settings", "FilePath", {}, 260), filePath);
}

TEST_F(ConvertTest, MovesRecentFilesAndTheSpecificDaySection)
{
    dir.writeText("cal.hyrc", "old");
    filePath = dir.modelPath("cal.hyrc");
    const std::string newPath = dir.modelPath("cal.CSV");
    struct Case
    {
        const char *name;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const std::string upper = cp932::encode(dir.file("CAL.hyrc"));
    const Case cases[] = {
        { "first entry", { filePath, "/a" }, { newPath, "/a" } },
        { "further down", { "/a", "/b", filePath, "/c" }, { newPath, "/a", "/b", "/c" } },
        { "absent: all move down", { "/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9" },
            { newPath, "/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8" } },
        // Another letter case is another file here.
        { "other case is another file", { upper }, { newPath, upper } },
    };
    for (const Case &c : cases) {
        QFile::remove(settings.path());
        QFile::remove(dir.file("cal.CSV"));
        QFile::remove(dir.file("cal.hyrc.rsv"));
        dir.writeText("cal.hyrc", "old");
        filePath = dir.modelPath("cal.hyrc");
        recent = {};
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            recent[i] = c.before[i];
            settings.writeString("Recent File", std::to_string(i), c.before[i]);
        }
        settings.writeString("Tokuteibi@" + filePath, "00", "2024,03,05");
        settings.writeString("Tokuteibi@" + filePath, "01", sjisRaw("毎年,毎週,00"));
        settings.writeString("Tokuteibi@" + upper, "00", "unrelated");

        ASSERT_TRUE(convert(0)) << c.name;
        for (std::size_t i = 0; i < 10; ++i) {
            const std::string want = i < c.after.size() ? c.after[i] : std::string();
            EXPECT_EQ(recent[i], want) << c.name << " " << i;
            EXPECT_EQ(settings.readString("Recent File", std::to_string(i), {}, 260), want)
                << c.name << " " << i;
        }
        EXPECT_EQ(settings.readSection("Tokuteibi@" + newPath),
            (ProfileFile::Entries { { "00", "2024,03,05" }, { "01", sjisRaw("毎年,毎週,00") } }))
            << c.name;
        EXPECT_TRUE(
            settings.readSection("Tokuteibi@" + filePath.substr(0, filePath.size() - 3) + "hyrc").empty());
        EXPECT_EQ(
            settings.readSection("Tokuteibi@" + upper), (ProfileFile::Entries { { "00", "unrelated" } }));
    }
}

TEST_F(ConvertTest, NoSectionMeansOnlyFilePathAndRecentFiles)
{
    dir.writeText("cal.CSV", "old");
    filePath = dir.modelPath("cal.CSV");
    ASSERT_TRUE(convert(1));
    const auto names = settings.sectionNames();
    EXPECT_EQ(names, (std::vector<std::string> { "Settings", "Recent File" }));
}

TEST_F(ConvertTest, RefusalsLeaveEverythingAsItWas)
{
    struct Case
    {
        const char *name;
        const char *existing; // a file beside the data file
        const char *messageStart;
        bool link = false; // the name is taken by a link to nothing in another folder
    };
    const Case cases[] = {
        { "stale .rsv", "cal.CSV.rsv",
            "データファイルのリネイムに失敗したので、\nリッチモードへの切り替えを中止しました。\n\n" },
        { "target exists", "cal.hyrc", "" },
        { "target is a link to nothing", "cal.hyrc", "", true },
    };
    // A taken target name says what to do about it.
    const QString nextStep = QStringLiteral(u"要るなら別の名前に変えるか別のフォルダに移してから、"
                                            u"もう一度切り替えてください。");
    for (const Case &c : cases) {
        TempDir d, other;
        MessageRecorder box;
        d.writeText("cal.CSV", "plain data");
        const QString missing = other.file("missing.hyrc");
        if (c.link) {
            ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(),
                          QFile::encodeName(d.file(c.existing)).constData()),
                0);
        } else {
            d.writeText(c.existing, "unrelated");
        }
        filePath = d.modelPath("cal.CSV");
        recent = { filePath };
        records = tableOf({ row("2024", "01", "05", "x") });
        const RecordTable before = records;
        ProfileFile ini(d.file("Hiyomi.INI"));
        ConvertContext ctx { filePath, recent, ini };
        EXPECT_FALSE(ConvertDataFile(records, 1, ctx)) << c.name;
        EXPECT_EQ(records, before) << c.name;
        EXPECT_EQ(filePath, d.modelPath("cal.CSV")) << c.name;
        EXPECT_EQ(d.readBytes("cal.CSV"), "plain data") << c.name;
        if (c.link) {
            EXPECT_TRUE(QFileInfo(d.file(c.existing)).isSymLink()) << c.name;
            EXPECT_FALSE(QFileInfo::exists(missing)) << c.name;
        } else {
            EXPECT_EQ(d.readBytes(c.existing), "unrelated") << c.name;
        }
        EXPECT_FALSE(QFile::exists(ini.path())) << c.name;
        ASSERT_EQ(box.boxes.size(), 1u) << c.name;
        EXPECT_EQ(box.boxes[0].icon, msgbox::Icon::Warning);
        EXPECT_TRUE(box.boxes[0].text.startsWith(QString::fromUtf8(c.messageStart))) << c.name;
        EXPECT_TRUE(box.boxes[0].text.contains(QStringLiteral(u"リッチモードへの切り替えを中止しました。")))
            << c.name;
        if (std::string_view(c.existing) == "cal.hyrc") {
            EXPECT_TRUE(box.boxes[0].text.contains(nextStep)) << c.name;
        }
    }

    // A data file that did not load is not converted.
    dir.writeText("cal.hyrc", "rich");
    filePath = dir.modelPath("cal.hyrc");
    datafileguard::protect(filePath);
    EXPECT_FALSE(convert(0));
    EXPECT_EQ(dir.readBytes("cal.hyrc"), "rich");
    EXPECT_FALSE(QFile::exists(dir.file("cal.CSV")));
}

// A rich file holds each article twice: a plain file the loader takes can convert to one it would refuse.
TEST_F(ConvertTest, AConversionTheLoaderCouldNotReadBackIsAbandoned)
{
    records = tableOf({ row("2024", "01", "05", std::string(3'300'000, 'a')) });
    const std::string plain = datafile::formatTable(records, false, 0);
    ASSERT_LE(static_cast<long long>(plain.size()), kMaxDataFileBytes);
    dir.writeBytes("cal.CSV", plain);
    filePath = dir.modelPath("cal.CSV");
    const RecordTable before = records;

    EXPECT_FALSE(convert(1));
    EXPECT_EQ(records, before);
    EXPECT_EQ(filePath, dir.modelPath("cal.CSV"));
    EXPECT_EQ(dir.readBytes("cal.CSV"), plain);
    EXPECT_FALSE(QFile::exists(dir.file("cal.hyrc")));
    EXPECT_FALSE(QFile::exists(dir.file("cal.CSV.rsv")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral(u"データ量が多すぎるので")));
    EXPECT_TRUE(boxes.boxes[0].text.endsWith(QStringLiteral(u"リッチモードへの切り替えを中止しました。")));
}

// The new file cannot be written for lack of space: the message says so after its usual text, and the old
// file is back under its name.
TEST_F(ConvertTest, AFullDiskIsNamedWhenTheNewFileCannotBeWritten)
{
    records = tableOf({ row("2024", "01", "05", "x") });
    const std::string plain = datafile::formatTable(records, false, 0);
    dir.writeBytes("cal.CSV", plain);
    filePath = dir.modelPath("cal.CSV");
    fileio::failWritesForTesting(ENOSPC);
    const bool converted = convert(1);
    fileio::failWritesForTesting(0);

    EXPECT_FALSE(converted);
    EXPECT_EQ(dir.readBytes("cal.CSV"), plain);
    EXPECT_FALSE(QFile::exists(dir.file("cal.hyrc")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
        dir.file("cal.hyrc")
            + QStringLiteral(
                u"\nというファイルの作成に失敗したので、\nリッチモードへの切り替えを中止しました。\n\n"
                u"ディスクの空き容量が足りないため、書き込めませんでした。\n"
                u"不要なファイルを削除して空き容量を増やしてから、もう一度保存してください。"));
}

// Another program added a row while the page showed the file; the user converts without typing anything.
TEST_F(ConvertTest, AConversionTakesAnotherProgramsRowsAlongAndKeepsAnRsvTheNewFileLacks)
{
    const std::string header = "年,月,日,プレーン記事,画像パス\n";
    dir.writeText("cal.CSV", header + "2026,04,10,朝\n");
    filePath = dir.modelPath("cal.CSV");
    RecordTable mirror;
    int count = 0;
    ASSERT_EQ(LoadPlainDataFile(records, mirror, count, LoadContext { filePath, dir.path(), settings }),
        LoadResult::Loaded);
    dir.writeText("cal.CSV", header + "2026,04,10,朝\n2026,04,25,会議\n");
    // What an earlier conversion the other way left, with a row written there afterwards.
    const std::string stale = sjis(header + "2026,04,10,朝\n2026,03,01,古い行\n");
    dir.writeBytes("cal.hyrc.rsv", stale);

    ASSERT_TRUE(convert(1));
    RecordTable loaded;
    ASSERT_EQ(LoadRichDataFile(loaded, mirror, count, LoadContext { filePath, dir.path(), settings },
                  RichColourState { 0, 0, 0, 0 }),
        LoadResult::Loaded);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(loaded[1][DayRecord::Plain], sjisRaw("会議"));
    // The row only the stale file has keeps it from going, and the user hears where it is.
    EXPECT_EQ(dir.readBytes("cal.hyrc.rsv"), stale);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_TRUE(boxes.boxes.back().text.contains(QStringLiteral(u"削除せずに残しました")));

    // Converting back: the .rsv of this conversion holds nothing the plain file lacks, and goes.
    boxes.boxes.clear();
    QFile::remove(dir.file("cal.hyrc.rsv"));
    ASSERT_TRUE(convert(0));
    EXPECT_FALSE(QFile::exists(dir.file("cal.CSV.rsv")));
    EXPECT_EQ(dir.readBytes("cal.CSV"), sjis(header + "2026,04,10,朝\n2026,04,25,会議\n"));
}

// An .rsv file goes at the next conversion the other way when it is as this program set it aside, however
// the days were edited between the two: their older texts are not rows the new file lacks. The conversion
// after that is not blocked by it.
TEST_F(ConvertTest, AnRsvAsThisProgramMadeItGoesAfterEditsAndOneChangedElsewhereStays)
{
    const std::string header = "年,月,日,プレーン記事,画像パス\n";
    dir.writeText("cal.CSV", header + "2026,04,10,朝\n");
    filePath = dir.modelPath("cal.CSV");
    records = tableOf({ row("2026", "04", "10", "朝") });
    ASSERT_TRUE(convert(1));
    records[0][DayRecord::Plain] = sjisRaw("夜");
    ASSERT_TRUE(convert(0));
    EXPECT_FALSE(QFile::exists(dir.file("cal.CSV.rsv")));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    records[0][DayRecord::Plain] = sjisRaw("昼");
    ASSERT_TRUE(convert(1));
    EXPECT_FALSE(QFile::exists(dir.file("cal.hyrc.rsv")));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();

    // Another program writes into the .rsv this conversion keeps: the next conversion leaves it, and says so.
    {
        QFile rsv(dir.file("cal.CSV.rsv"));
        ASSERT_TRUE(rsv.open(QIODevice::Append));
        rsv.write(sjis("2026,04,11,あとから\n").c_str());
    }
    const std::string changed = dir.readBytes("cal.CSV.rsv");
    ASSERT_TRUE(convert(0));
    EXPECT_EQ(dir.readBytes("cal.CSV.rsv"), changed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(dir.file("cal.CSV.rsv") + QStringLiteral(u"\nは、")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"ほかのプログラムで変更されているので、削除せずに残しました")))
        << boxes.boxes[0].text.toStdString();
}

// The new name replaces what follows the last dot of the file name, whatever the extension was: a rich file
// named .CSV keeps its name, and a name without an extension gets one.
TEST_F(ConvertTest, TheNewNameReplacesWhatFollowsTheLastDot)
{
    QDir(dir.path()).mkdir(QStringLiteral("x.d"));
    struct Case
    {
        const char *from;
        int toRich;
        const char *to;
    };
    const Case cases[] = {
        { "rich.CSV", 0, "rich.CSV" },
        { "cal.v2.hyrc", 0, "cal.v2.CSV" },
        { "x.d/cal", 1, "x.d/cal.hyrc" },
        { "notes.txt", 1, "notes.hyrc" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        QFile::remove(settings.path());
        dir.writeText(c.from, "old");
        filePath = dir.modelPath(c.from);
        recent = { filePath };
        settings.writeString("Tokuteibi@" + filePath, "00", "2024,03,05");
        records = tableOf({ row("2024", "01", "05", "x") });

        ASSERT_TRUE(convert(c.toRich));
        const std::string to = dir.modelPath(c.to);
        EXPECT_EQ(filePath, to);
        EXPECT_EQ(recent[0], to);
        EXPECT_EQ(settings.readString("Settings", "FilePath", {}, 260), to);
        EXPECT_EQ(settings.readSection("Tokuteibi@" + to), (ProfileFile::Entries { { "00", "2024,03,05" } }));
        EXPECT_EQ(dir.readBytes(c.to).rfind(c.toRich ? words::kRichHeader : words::kPlainHeader, 0), 0u);
        EXPECT_EQ(dir.readBytes(QString::fromUtf8(c.from) + QStringLiteral(".rsv")), "old");
    }
}

// A file holds more than 3000 rows only when other programs wrote them: the refusal says so, and what to do,
// rather than to wait or to open the file again.
TEST_F(ConvertTest, AFilePastThreeThousandRowsIsRefusedWithWhatToDo)
{
    std::string rows = "年,月,日,プレーン記事,画像パス\n";
    for (int year = 1000; year <= 1000 + RecordTable::kMaxRecords; ++year)
        rows += std::to_string(year) + ",01,01,a\n";
    dir.writeText("cal.CSV", rows);
    filePath = dir.modelPath("cal.CSV");
    RecordTable mirror;
    int count = 0;
    ASSERT_EQ(LoadPlainDataFile(records, mirror, count, LoadContext { filePath, dir.path(), settings }),
        LoadResult::Loaded);
    boxes.boxes.clear();

    EXPECT_FALSE(convert(1));
    EXPECT_FALSE(QFile::exists(dir.file("cal.hyrc")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString said = boxes.boxes[0].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral(u"データファイルの記事が、ほかのプログラムで書き込まれた分と合わせて"
                                               u"3000件を超えているので、\nリッチモードへの切り替えを中止しました。")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(dir.file("cal.CSV")));
    EXPECT_TRUE(said.contains(QStringLiteral(u"3000件以下にしてから"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral(u"しばらくしてから"))) << said.toStdString();
}
