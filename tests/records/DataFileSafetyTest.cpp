// Loads that stop early, files that cannot be reached, and the save/load round trip of what users type and
// of damaged rows: the ways a data file could lose records between a load and the next save.
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "platform/SystemErrorText.h"
#include "platform/Utf8Text.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileKind.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"
#include "records/OutsideChanges.h"
#include "records/RecordOps.h"
#include "tests/common/MessageRecorder.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPlainHead[] = "年,月,日,プレーン記事,画像パス\n";
const char kRichHead[] = "年,月,日,プレーン記事,画像パス,リッチ記事16384\n";

std::string lines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "2000,01,01,line" + std::to_string(i) + "\r\n";
    return s;
}

std::string lfLines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "2000,01,01,line" + std::to_string(i) + "\n";
    return s;
}

class DataFileSafety : public DataFileFixture
{
protected:
    LoadResult load(const QString &name, bool rich)
    {
        return rich ? loadRich(name, RichColourState { 1, 16384, 0, 0 }) : loadPlain(name);
    }
    SaveResult save(const QString &name, bool rich)
    {
        return SaveDataFile(records, DataFileTarget { dir.modelPath(name), rich ? 1 : 0, false, 16384 });
    }
};

} // namespace

TEST_F(DataFileSafety, ALoadThatLeftRecordsUnreadKeepsTheFileFromEveryWriter)
{
    struct Case
    {
        const char *name;
        bool rich;
        std::string bytes;
        int loaded;
        const char16_t *why; // the start of the refusal; null when the file is read whole and may be saved
    };
    const std::string plain = sjis(kPlainHead);
    const std::string rich = sjis(kRichHead);
    const std::string nul(1, '\0');
    const Case cases[] = {
        { "30,000 lines", false, plain + lines(30000), 3000,
            u"このデータファイルには3000件を超えるデータがあり" },
        { "3001 rich lines", true, rich + lines(3001), 3000,
            u"このデータファイルには3000件を超えるデータがあり" },
        { "a NUL among the lines", false, plain + lines(2) + nul + lines(5), 2,
            u"このデータファイルは途中までしか読み込めなかった" },
        { "a NUL inside a line", true, rich + "2000,01,01,a" + nul + "b,,\r\n" + lines(3), 0,
            u"このデータファイルは途中までしか読み込めなかった" },
        { "a last line without its line end", false, plain + lines(2) + "2000,01,02,last", 2,
            u"このデータファイルは途中までしか読み込めなかった" },
        { "3001 lines ending in LF alone", false, sjisRaw("年,月,日,プレーン記事,画像パス\n") + lfLines(3001),
            3000, u"このデータファイルには3000件を超えるデータがあり" },
        { "3000 lines exactly", false, plain + lines(3000), 3000, nullptr },
        { "3000 lines ending in LF alone", false, sjisRaw("年,月,日,プレーン記事,画像パス\n") + lfLines(3000),
            3000, nullptr },
        { "blank lines beyond the 3000th", false, plain + lines(3000) + "\r\n\r\n  \r\n", 3000, nullptr },
        { "NUL padding behind the data", true, rich + lines(2) + std::string(64, '\0'), 2, nullptr },
        { "spaces after the last line end", false, plain + lines(2) + "  ", 2, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        const QString name = c.rich ? QStringLiteral("d.hyrc") : QStringLiteral("d.CSV");
        dir.writeBytes(name, c.bytes);
        ASSERT_EQ(load(name, c.rich), LoadResult::Loaded);
        EXPECT_EQ(count, c.loaded);
        // A file whose data stops early says so at the load, and how to mend it: the rows it does not show
        // are otherwise first heard of when a save is refused.
        const bool stopsEarly = c.why && QString::fromUtf16(c.why).contains(u"途中まで");
        QStringList said;
        for (const msgbox::Request &b : boxes.boxes)
            if (b.text.startsWith(QStringLiteral(u"このデータファイルは途中までしか読み込めませんでした")))
                said << b.text;
        ASSERT_EQ(said.size(), stopsEarly ? 1 : 0);
        if (stopsEarly) {
            EXPECT_TRUE(said[0].contains(cp932::decode(filePath)));
            EXPECT_TRUE(said[0].contains(QStringLiteral(u"最後の行の後に改行を入れる")));
        }
        // One typed letter, then the save.
        records[0][DayRecord::Plain] += "x";
        boxes.boxes.clear();
        const SaveResult r = save(name, c.rich);
        if (!c.why) {
            EXPECT_EQ(r, SaveResult::Saved);
            continue;
        }
        EXPECT_EQ(r, SaveResult::Protected);
        EXPECT_EQ(dir.readBytes(name), c.bytes);
        EXPECT_EQ(WriteDataFile(records, filePath, c.rich, 16384), SaveResult::Protected);
        EXPECT_EQ(SaveMirrorDataFile(mirror, DataFileTarget { filePath, c.rich, true, 16384 }),
            SaveResult::Protected);
        EXPECT_EQ(dir.readBytes(name), c.bytes);
        ASSERT_EQ(boxes.boxes.size(), 3u);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(QString::fromUtf16(c.why)))
            << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(boxes.boxes[0].text.endsWith(cp932::decode(filePath)));

        // Under another name the records are saved; the file itself stays as it was.
        EXPECT_EQ(save(QStringLiteral("other.dat"), c.rich), SaveResult::Saved);
        EXPECT_EQ(dir.readBytes(name), c.bytes);
    }
}

TEST_F(DataFileSafety, AFileThatCannotBeReachedIsAFailedLoadNotAMissingOne)
{
    // A link that points at itself cannot be resolved, for root as for anyone: ELOOP, not ENOENT.
    const QString loop = dir.file("loop.CSV");
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    // A path through a plain file: ENOTDIR.
    dir.writeBytes("plain", "x");
    struct Case
    {
        QString name;
        int error;
    };
    const Case cases[]
        = { { QStringLiteral("loop.CSV"), ELOOP }, { QStringLiteral("plain/d.CSV"), ENOTDIR } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.boxes.clear();
        settings.writeString("Settings", "FilePath", dir.modelPath(c.name));
        records = tableOf({ row("2024", "01", "01", "kept") });
        EXPECT_EQ(load(c.name, false), LoadResult::ReadFailed);
        EXPECT_EQ(filePath, dir.modelPath(c.name));
        EXPECT_EQ(settings.readString("Settings", "FilePath", {}, 260), dir.modelPath(c.name));
        EXPECT_EQ(records.count(), 1);
        EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.CSV")));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const QString &text = boxes.boxes[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral(u"データファイルを読み込むことができません。")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(dir.file(c.name)));
        // Why, in the user's words rather than the system's English, and what to do.
        EXPECT_TRUE(text.contains(QStringLiteral(u"理由：") + systemerror::text(c.error)))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLocal8Bit(std::strerror(c.error)))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(u"もう一度開いてください。"))) << text.toStdString();
        EXPECT_EQ(save(c.name, false), SaveResult::Protected);
    }

    // A folder that cannot be entered (EACCES); root enters every folder, so this part needs another user.
    if (::geteuid() != 0) {
        boxes.boxes.clear();
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        dir.writeBytes(QStringLiteral("locked/d.CSV"), sjis(kPlainHead));
        const QByteArray locked = QFile::encodeName(dir.file(QStringLiteral("locked")));
        ASSERT_EQ(::chmod(locked.constData(), 0), 0);
        const LoadResult r = load(QStringLiteral("locked/d.CSV"), false);
        ::chmod(locked.constData(), 0700);
        EXPECT_EQ(r, LoadResult::ReadFailed);
        EXPECT_EQ(filePath, dir.modelPath(QStringLiteral("locked/d.CSV")));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.endsWith(QString::fromLocal8Bit(std::strerror(EACCES))));
    }
}

TEST_F(DataFileSafety, WhatUsersTypeSurvivesASaveAndALoad)
{
    // Articles and image paths that trip a careless reader: quotes, commas, both, the line-break marker, a
    // trailing backslash, characters whose second byte is a backslash (表, ソ), outer spaces, nothing.
    struct Case
    {
        const char *name;
        const char *article;
        const char *images;
    };
    const Case cases[] = {
        { "quote", "say \"hi\"", "/p/a\"b.jpg" },
        { "comma", "a,b", "/p,q/a.jpg;/p/b.jpg" },
        { "quote and comma", "\"a\",\"b\"", "/p,\"q\"/a.jpg;/r\",s.jpg" },
        { "line-break marker", "one:::two:::", "/p/:::.jpg" },
        { "trailing backslash", "end\\", "C:\\p\\" },
        { "second byte 0x5C", "表ソ能\\", "/写真/表ソ.jpg" },
        { "outer spaces", "  padded  ", " /p/a.jpg " },
        { "empty article", "", "/p/a.jpg" },
        { "empty images", "text", "" },
        { "quotes only", "\"\"", "\"" },
    };
    const char *rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 x;}}\\f0 a,\"b\",,:::c\\\\}";
    for (const bool rich : { false, true }) {
        RecordTable t;
        int i = 0;
        for (const Case &c : cases) {
            t[i] = row("2024", "03", std::to_string(10 + i), c.article, c.images, rich ? rtf : "");
            ++i;
        }
        for (const Case &c : cases) {
            t[i] = row("毎年", "04", std::to_string(10 + i), c.article, "", rich ? rtf : "");
            ++i;
        }
        t[i++] = row("毎年", "毎月", "32", "\"月末\", 払い", "", rich ? rtf : "");
        t[i++] = row("毎年", "第２", "03", " x,\"y\" ", "", rich ? rtf : "");
        const QString name = rich ? QStringLiteral("t.hyrc") : QStringLiteral("t.CSV");
        ASSERT_EQ(
            SaveDataFile(t, DataFileTarget { dir.modelPath(name), rich, false, 16384 }), SaveResult::Saved);
        const std::string first = dir.readBytes(name);
        ASSERT_EQ(load(name, rich), LoadResult::Loaded);
        for (int r = 0; r < t.count(); ++r)
            EXPECT_EQ(records[r], t[r]) << (rich ? "rich " : "plain ") << r;
        ASSERT_EQ(save(name, rich), SaveResult::Saved);
        EXPECT_EQ(dir.readBytes(name), first) << rich;
    }
}

TEST_F(DataFileSafety, DamagedRowsAreStableAfterOneSave)
{
    // Rows with short, empty or misplaced fields, one-digit dates and stray quotes. Whatever a load makes of
    // them, the save after it must be what every later load and save gives.
    const char *damaged[] = {
        "2024,1",
        "2024",
        "20",
        ",,,",
        "2024,1,2",
        "2024,01,5,x,y,z",
        "2024,,,",
        "2024,01,05",
        "2024,01,05,",
        "2024,01,05,x,",
        "2024,01,05,\"open",
        "2024,01,05,\"a\"b,c",
        "2024,01,05,x,\"img",
        "2024,01,05,x,img\",rtf",
        "2024,01,05,\"\"\"\"",
        "2024,01,05,x,,,][{new",
        "2024,01,,][{,x",
        "毎年",
        "毎年,",
        "毎年,1",
        "毎年,1,2,x",
        "毎年,毎月",
        "毎年,毎月,",
        "毎年,毎月,5",
        "毎年,毎週",
        "毎年,毎週,0,x",
        "毎年,第１,00",
        "毎年,01,01,a,img,{rtf}",
        "毎年,001,001,x",
        "毎年毎月,01,x",
        "特定日,01,01,x",
        "2024,01,05,x,特定日",
        " 2024,01,05,x",
    };
    for (const bool rich : { false, true }) {
        const std::string head = sjis(rich ? kRichHead : kPlainHead);
        const QString name = rich ? QStringLiteral("d.hyrc") : QStringLiteral("d.CSV");
        std::string all = head;
        for (const char *line : damaged) {
            SCOPED_TRACE(std::string(rich ? "rich: " : "plain: ") + line);
            dir.writeBytes(name, head + sjisRaw(line) + "\r\n");
            ASSERT_EQ(load(name, rich), LoadResult::Loaded);
            ASSERT_EQ(save(name, rich), SaveResult::Saved);
            const std::string once = dir.readBytes(name);
            ASSERT_EQ(load(name, rich), LoadResult::Loaded);
            ASSERT_EQ(save(name, rich), SaveResult::Saved);
            EXPECT_EQ(dir.readBytes(name), once);
            all += sjisRaw(line) + "\r\n";
        }

        // Many damaged rows at once, from a fixed seed: the rows meet each other in the table's order too.
        std::mt19937 random(rich ? 7 : 11);
        const std::vector<std::string> pieces = { "2024", "毎年", "毎月", "毎週", "第３", "特定日", "01", "1",
            "32", "ﾒﾓ", ",", ",", ",", "\"", "\"\"", "x", " ", ":::", "][{", "\\", "表" };
        for (int k = 0; k < 400; ++k) {
            std::string line;
            const int parts = static_cast<int>(random() % 9);
            for (int p = 0; p < parts; ++p)
                line += sjisRaw(pieces[random() % pieces.size()]);
            all += line + "\r\n";
        }
        SCOPED_TRACE(rich ? "rich: many rows" : "plain: many rows");
        dir.writeBytes(name, all);
        ASSERT_EQ(load(name, rich), LoadResult::Loaded);
        ASSERT_EQ(save(name, rich), SaveResult::Saved);
        const std::string once = dir.readBytes(name);
        ASSERT_EQ(load(name, rich), LoadResult::Loaded);
        const RecordTable loadedOnce = records;
        ASSERT_EQ(save(name, rich), SaveResult::Saved);
        EXPECT_EQ(dir.readBytes(name), once);
        ASSERT_EQ(load(name, rich), LoadResult::Loaded);
        EXPECT_EQ(records, loadedOnce);
    }
}

TEST_F(DataFileSafety, EveryRowIsReadWhateverItsLineEnd)
{
    // Files edited in other programs: line ends of every kind, mixed. Each case lists the line ends after the
    // header and after each of the three rows; every row must load, take a typed line beside it and come back
    // from the save.
    struct Case
    {
        const char *name;
        std::array<const char *, 4> ends;
    };
    const Case cases[] = {
        { "LF header and rows, the last row CR LF", { "\n", "\n", "\n", "\r\n" } },
        { "LF header, CR LF rows", { "\n", "\r\n", "\r\n", "\r\n" } },
        { "CR LF header and rows, one LF row", { "\r\n", "\r\n", "\n", "\r\n" } },
        { "a lone CR among CR LF", { "\r\n", "\r", "\r\n", "\r\n" } },
        { "lone CRs throughout", { "\r", "\r", "\r", "\r" } },
        { "LF throughout, the header CR LF", { "\r\n", "\n", "\n", "\n" } },
    };
    const char *rowTexts[] = { "2027,01,07,first", "2027,01,08,second", "毎年,毎月,15,third" };
    for (const bool rich : { false, true }) {
        const QString name = rich ? QStringLiteral("m.hyrc") : QStringLiteral("m.CSV");
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(rich ? "rich: " : "plain: ") + c.name);
            std::string head = sjisRaw(rich ? kRichHead : kPlainHead);
            head.pop_back();
            std::string bytes = head + c.ends[0];
            for (std::size_t i = 0; i < 3; ++i)
                bytes += sjisRaw(rowTexts[i]) + (rich ? ",,{\\rtf1 r}" : "") + c.ends[i + 1];
            dir.writeBytes(name, bytes);
            ASSERT_EQ(load(name, rich), LoadResult::Loaded);
            EXPECT_EQ(keysOf(records), sjisRaw("2027-01-07 2027-01-08 毎年-毎月-15"));
            EXPECT_EQ(records[1][DayRecord::Plain], "second");
            EXPECT_FALSE(datafileguard::isProtected(filePath));

            ASSERT_TRUE(
                InsertDayRecord(records, row("2027", "01", "09", "typed", "", rich ? "{\\rtf1 t}" : "")));
            ASSERT_EQ(save(name, rich), SaveResult::Saved);
            ASSERT_EQ(load(name, rich), LoadResult::Loaded);
            EXPECT_EQ(keysOf(records), sjisRaw("2027-01-07 2027-01-08 2027-01-09 毎年-毎月-15"));
            EXPECT_EQ(records[3][DayRecord::Plain], "third");
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
}

TEST_F(DataFileSafety, ALineBreakInsideAQuotedCellStaysInItsRow)
{
    // A spreadsheet program writes CR LF rows and an LF alone for a line break inside a cell, quoting the
    // cell. That LF is part of the article, in the load and in every save after it; an LF outside quotes
    // still ends the row.
    const std::string bytes
        = sjis(kPlainHead) + "2027,01,07,\"one\ntwo, three\"\r\n2027,01,08,x\n2027,01,09,y\r\n";
    dir.writeBytes("q.CSV", bytes);
    ASSERT_EQ(load("q.CSV", false), LoadResult::Loaded);
    EXPECT_EQ(keysOf(records), "2027-01-07 2027-01-08 2027-01-09");
    EXPECT_EQ(records[0][DayRecord::Plain], "one\ntwo, three");
    // Unquoted in the table, the writer quotes it again for its LF alone.
    records[0][DayRecord::Plain] = "one\ntwo";
    ASSERT_EQ(save("q.CSV", false), SaveResult::Saved);
    const std::string once = dir.readBytes("q.CSV");
    ASSERT_EQ(load("q.CSV", false), LoadResult::Loaded);
    EXPECT_EQ(keysOf(records), "2027-01-07 2027-01-08 2027-01-09");
    EXPECT_EQ(records[0][DayRecord::Plain], "one\ntwo");
    ASSERT_EQ(save("q.CSV", false), SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("q.CSV"), once);
}

// A file saved back from a spreadsheet program: a weekday code taken as a number loses its zero, every row
// ends with as many fields as the widest (an empty image field behind a recurring row's article), texts may
// be quoted, the key's too, and a line break typed into a cell is an LF inside the quoted cell in a file of
// LF line ends. Each row is read as it was, character for character, and written back in this program's
// shape.
TEST_F(DataFileSafety, WhatASpreadsheetProgramSavesBackIsReadAsTheRowsItHeld)
{
    struct Case
    {
        const char *name;
        const char *line; // after the header, without its line end
        const char *key;
        const char *article;
    };
    const Case cases[] = {
        { "weekday code without its zero", "毎年,毎週,3,水曜の会議", "毎年-毎週-03", "水曜の会議" },
        { "nth weekday code without its zero", "毎年,第２,1,第二月曜,", "毎年-第２-01", "第二月曜" },
        { "yearly row with an empty image field", "毎年,05,05,こどもの日,", "毎年-05-05", "こどもの日" },
        { "one-digit yearly row with an empty image field", "毎年,5,5,子供,", "毎年-05-05", "子供" },
        { "monthly row with an empty image field", "毎年,毎月,25,家賃,", "毎年-毎月-25", "家賃" },
        { "weekday row with an empty image field", "毎年,毎週,03,会議,", "毎年-毎週-03", "会議" },
        { "empty yearly article with an empty image field", "毎年,12,24,,", "毎年-12-24", "" },
        { "quoted yearly article with a comma", "毎年,01,02,\"a,b\",", "毎年-01-02", "a,b" },
        { "a yearly article's own comma stays", "毎年,01,01,a,b", "毎年-01-01", "a,b" },
        { "every text quoted", "\"毎年\",\"05\",\"05\",\"子供の日\",", "毎年-05-05", "子供の日" },
        { "quoted weekday key", "\"毎年\",\"毎週\",3,\"会議\"", "毎年-毎週-03", "会議" },
        { "quoted memo day", "2026,12,\"ﾒﾓ\",\"memo text\",", "2026-12-ﾒﾓ", "memo text" },
    };
    for (const char *end : { "\r\n", "\n" }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (end[0] == '\n' ? " (LF)" : " (CR LF)"));
            boxes.boxes.clear();
            const std::string head = sjisRaw(kPlainHead);
            dir.writeBytes("s.CSV", head.substr(0, head.size() - 1) + end + sjisRaw(c.line) + end);
            ASSERT_EQ(load("s.CSV", false), LoadResult::Loaded);
            EXPECT_EQ(keysOf(records), sjisRaw(c.key));
            EXPECT_EQ(records[0][DayRecord::Plain], sjisRaw(c.article));
            EXPECT_TRUE(boxes.boxes.empty());
            const RecordTable read = records;
            ASSERT_EQ(save("s.CSV", false), SaveResult::Saved);
            ASSERT_EQ(load("s.CSV", false), LoadResult::Loaded);
            EXPECT_EQ(records, read);
        }
    }

    // A line break in a cell, in a file of LF line ends; a quote left open still ends at a row's start, the
    // year quoted or not. Rich files, which no spreadsheet program writes, keep every LF a line end.
    dir.writeBytes("s.CSV",
        sjisRaw(kPlainHead)
            + "2026,12,01,\"first line\nsecond line\"\n2026,12,02,\"open\n2026,12,03,three\n"
              "2026,12,04,\"open\n\"2026\",\"12\",\"05\",\"five\",\n");
    ASSERT_EQ(load("s.CSV", false), LoadResult::Loaded);
    EXPECT_EQ(keysOf(records), "2026-12-01 2026-12-02 2026-12-03 2026-12-04 2026-12-05");
    EXPECT_EQ(records[0][DayRecord::Plain], "first line\nsecond line");
    EXPECT_EQ(records[2][DayRecord::Plain], "three");
    EXPECT_EQ(records[4][DayRecord::Plain], "five");
    dir.writeBytes("s.hyrc", sjisRaw(kRichHead) + "2025,06,04,\"a\nb\",,\n2025,06,05,q5,,\n");
    ASSERT_EQ(load("s.hyrc", true), LoadResult::Loaded);
    EXPECT_EQ(count, 3);
}

TEST_F(DataFileSafety, EmptyLinesAreNoRecords)
{
    // Line ends doubled in a transfer (CR CR LF) leave an empty line behind every row. The limit and its
    // message count the rows; the file loads whole, stays open to the writers and comes back with single
    // line ends.
    struct Case
    {
        int rows;
        int loaded;
        const char *warning; // empty: none
    };
    const Case cases[] = {
        { 1601, 1601, "" },
        { 3001, 3000, "3000件のデータが保存されています" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        boxes.boxes.clear();
        std::string doubled = sjisRaw(kPlainHead);
        doubled.pop_back();
        doubled += "\r\r\n";
        std::string single = sjis(kPlainHead);
        for (int i = 0; i < c.rows; ++i) {
            const std::string line = "2000,01,01,line" + std::to_string(i);
            doubled += line + "\r\r\n";
            if (i < c.loaded)
                single += line + "\r\n";
        }
        dir.writeBytes("d.CSV", doubled);
        ASSERT_EQ(load("d.CSV", false), LoadResult::Loaded);
        EXPECT_EQ(count, c.loaded);
        if (*c.warning == '\0') {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_FALSE(datafileguard::isProtected(filePath));
            ASSERT_EQ(save("d.CSV", false), SaveResult::Saved);
            EXPECT_EQ(dir.readBytes("d.CSV"), single);
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_TRUE(boxes.boxes[0].text.startsWith(QString::fromUtf8(c.warning)))
                << boxes.boxes[0].text.toStdString();
            EXPECT_TRUE(datafileguard::isProtected(filePath));
        }
    }
}

TEST_F(DataFileSafety, AStrayQuoteOnAnLfRowKeepsToItsRow)
{
    // In a CR LF file, rows ended by LF alone. A quote inside an article (5" screen) opens nothing: only a
    // field that begins with a quote runs on past a line end.
    const std::string bytes = sjis(kPlainHead)
        + "2026,12,07,5\" screen\n2026,12,08,eight\n2026,12,09,nine\r\n2026,12,10,\"a\nb\"\r\n";
    dir.writeBytes("q.CSV", bytes);
    ASSERT_EQ(load("q.CSV", false), LoadResult::Loaded);
    EXPECT_EQ(keysOf(records), "2026-12-07 2026-12-08 2026-12-09 2026-12-10");
    EXPECT_EQ(records[0][DayRecord::Plain], "5\" screen");
    EXPECT_EQ(records[3][DayRecord::Plain], "a\nb");
    ASSERT_EQ(save("q.CSV", false), SaveResult::Saved);
    const std::string once = dir.readBytes("q.CSV");
    EXPECT_EQ(once,
        sjis(kPlainHead)
            + "2026,12,07,\"5\"\" screen\"\r\n2026,12,08,eight\r\n"
              "2026,12,09,nine\r\n2026,12,10,\"a\nb\"\r\n");
    ASSERT_EQ(load("q.CSV", false), LoadResult::Loaded);
    EXPECT_EQ(keysOf(records), "2026-12-07 2026-12-08 2026-12-09 2026-12-10");
    ASSERT_EQ(save("q.CSV", false), SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("q.CSV"), once);
}

// The load finds a NUL in its line scan and asks about UTF-8 only for a text without one: on random files of
// Shift-JIS, UTF-8, both mixed, NULs and every kind of line end it asks exactly where the NUL search and the
// encoding test, run apart on the whole bytes, say so; and whatever it loads, it remembers as the file holds
// it.
TEST_F(DataFileSafety, TheEncodingQuestionComesExactlyWhereTheSeparateChecksSayAndTheLoadRemembersTheFile)
{
    const std::vector<std::string> heads = { sjis(kPlainHead), sjis(kRichHead), kPlainHead, kRichHead,
        std::string("\xEF\xBB\xBF") + kPlainHead, std::string("\xEF\xBB\xBF") + kRichHead, "", "a,b\r\n" };
    const std::vector<std::string> sjisPieces
        = { sjisRaw("今日は晴れ"), sjisRaw("ｶﾀｶﾅ"), sjisRaw("表"), "\x82\xA0", "\xE0\xA0", "\xEA\x9F" };
    const std::vector<std::string> utf8Pieces = { "今日は晴れ", "ｶﾀｶﾅ", "表", "\xF0\x9F\x98\x80", "é" };
    const std::vector<std::string> common
        = { "2024,01,02,", "毎年", ",", "\"", "x", " ", "\r\n", "\n", "\r", "\r\r\n", "\n\n", ":::", ",][{" };
    std::mt19937 random(34);
    const auto pick = [&](const std::vector<std::string> &v) { return v[random() % v.size()]; };
    int asked = 0;
    for (int k = 0; k < 600; ++k) {
        const bool rich = random() % 2;
        const int flavour = static_cast<int>(random() % 4); // Shift-JIS, UTF-8, both, raw bytes as well
        std::string bytes = pick(heads);
        const int parts = static_cast<int>(random() % 40);
        for (int p = 0; p < parts; ++p) {
            const unsigned what = random() % 10;
            if (what < 5)
                bytes += pick(common);
            else if (flavour == 0 || (flavour >= 2 && what < 7))
                bytes += pick(sjisPieces);
            else if (flavour == 1 || flavour == 2 || what < 9)
                bytes += pick(utf8Pieces);
            else
                bytes += static_cast<char>(random() % 256);
        }
        if (random() % 8 == 0)
            bytes.insert(random() % (bytes.size() + 1), 1, '\0');
        const bool utf8 = bytes.find('\0') == std::string::npos && utf8text::isUtf8(bytes);
        asked += utf8;

        SCOPED_TRACE(testing::Message() << "case " << k << (rich ? " rich" : " plain"));
        const QString name = rich ? QStringLiteral("r.hyrc") : QStringLiteral("r.CSV");
        dir.writeBytes(name, bytes);
        outsidechanges::clearAll();
        boxes.boxes.clear();
        boxes.answers = { int(msgbox::IdCancel) }; // no conversion: the file stays as written
        const LoadResult result = load(name, rich);
        const bool question
            = !boxes.boxes.empty() && boxes.boxes[0].caption == QStringLiteral(u"文字コードの確認");
        ASSERT_EQ(question, utf8);
        ASSERT_EQ(result == LoadResult::NotShiftJis, utf8);
        if (result == LoadResult::Loaded) {
            // As it now stands: a rich load whose colour step ran has rewritten it.
            EXPECT_FALSE(outsidechanges::changedSince(filePath));
            dir.writeBytes(name, dir.readBytes(name) + "2024,01,03,more\r\n");
            EXPECT_TRUE(outsidechanges::changedSince(filePath));
        }
    }
    EXPECT_GT(asked, 50); // the generator does reach the question
    outsidechanges::clearAll();
}
