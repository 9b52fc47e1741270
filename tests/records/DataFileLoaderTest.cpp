#include "records/DataFileLoader.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileWriter.h"
#include "records/OutsideChanges.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/MessageRecorder.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

const char kPlainHead[] = "年,月,日,プレーン記事,画像パス\n";

std::string richHead(COLORREF c)
{
    return "年,月,日,プレーン記事,画像パス,リッチ記事" + std::to_string(c) + "\n";
}

class LoaderTest : public DataFileFixture
{ };

} // namespace

TEST_F(LoaderTest, PlainFileOfTheCurrentLayout)
{
    struct Case
    {
        const char *name;
        const char *body; // data lines after the header
        RecordTable expected;
    };
    const Case cases[] = {
        { "one-digit month and day", "2024,1,5,x\n", tableOf({ row("2024", "01", "05", "x") }) },
        { "quoted article and images", "2024,01,05,\"a,b\",c.jpg;d.jpg\n",
            tableOf({ row("2024", "01", "05", "a,b", "c.jpg;d.jpg") }) },
        { "doubled quotes", "2024,01,05,\"say \"\"hi\"\"\"\n",
            tableOf({ row("2024", "01", "05", "say \"hi\"") }) },
        { "opening quote only", "2024,01,05,\"abc\n", tableOf({ row("2024", "01", "05", "\"abc") }) },
        { "quoted images undouble their quotes", "2024,01,05,x,\"/a,b\"\".jpg\"\n",
            tableOf({ row("2024", "01", "05", "x", "/a,b\".jpg") }) },
        { "yearly article keeps its commas", "毎年,01,01,a,b\n",
            tableOf({ row("毎年", "01", "01", "a,b") }) },
        { "kinds sorted, file order within",
            "毎年,第２,03,w2\n毎年,毎月,32,end\n毎年,12,24,y1\n2024,02,01,d\n毎年,毎週,00,w0\n毎年,1,2,y2\n"
            "2023,11,ﾒﾓ,m\n",
            tableOf(
                { row("2024", "02", "01", "d"), row("2023", "11", "ﾒﾓ", "m"), row("毎年", "12", "24", "y1"),
                    row("毎年", "01", "02", "y2"), row("毎年", "毎月", "32", "end"),
                    row("毎年", "第２", "03", "w2"), row("毎年", "毎週", "00", "w0") }) },
        { "monthly day of one digit", "毎年,毎月,5,pay\n", tableOf({ row("毎年", "毎月", "05", "pay") }) },
        { "one-off marker", "2024,02,03,a,特定日\n", tableOf({ row("2024", "02", "03", "a", "特定日") }) },
        { "last line without line end is not read", "2024,01,05,x\n2024,01,06,y",
            tableOf({ row("2024", "01", "05", "x") }) },
        { "line-break markers stay", "2024,01,05,a:::b\n", tableOf({ row("2024", "01", "05", "a:::b") }) },
    };
    for (const Case &c : cases) {
        dir.writeText("d.CSV", std::string(kPlainHead) + c.body);
        EXPECT_EQ(loadPlain("d.CSV"), LoadResult::Loaded) << c.name;
        EXPECT_EQ(keysOf(records), keysOf(c.expected)) << c.name;
        EXPECT_EQ(records, c.expected) << c.name;
        EXPECT_EQ(mirror, records) << c.name;
        EXPECT_EQ(count, c.expected.count()) << c.name;
    }
    // Only the file whose last line has no line end says that it was read in part.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        QStringLiteral(u"このデータファイルは途中までしか読み込めませんでした")));
}

TEST_F(LoaderTest, LfOnlyLoadsLikeCrLf)
{
    const std::string crlf = sjis(std::string(kPlainHead) + "2024,01,05,x,a.jpg\n毎年,01,01,y\n");
    dir.writeBytes("crlf.CSV", crlf);
    ASSERT_EQ(loadPlain("crlf.CSV"), LoadResult::Loaded);
    const RecordTable expected = records;
    ASSERT_EQ(expected.count(), 2);
    dir.writeBytes("lf.CSV", sjisRaw(std::string(kPlainHead) + "2024,01,05,x,a.jpg\n毎年,01,01,y\n"));
    ASSERT_EQ(loadPlain("lf.CSV"), LoadResult::Loaded);
    EXPECT_EQ(records, expected);
}

TEST_F(LoaderTest, OldFourColumnLayout)
{
    dir.writeText("old.CSV",
        "年,月,日,記事\n2024,01,05,\"a,b\"\n毎年,毎週,00,01,,weekly\n毎年,第１,02,nth\n"
        "毎年,毎月,10,m\n");
    ASSERT_EQ(loadPlain("old.CSV"), LoadResult::Loaded);
    const RecordTable expected = tableOf({
        row("2024", "01", "05", "\"a,b\""),
        row("毎年", "", "02", "nth"), // first-weekday lines are read as yearly ones here
        row("毎年", "毎月", "10", "m"),
        // The weekday line of this layout has no form in the current one: it loads as the row that a save
        // and a load give it, so the first save changes nothing more.
        row("毎年", "毎週", "00", "01,,weekly"),
    });
    EXPECT_EQ(keysOf(records), keysOf(expected));
    EXPECT_EQ(records, expected);
}

TEST_F(LoaderTest, EmptyFileAndHeaderOnlyEmptyTheTables)
{
    for (const char *body : { "", "年,月,日,プレーン記事,画像パス\n" }) {
        records = tableOf({ row("2024", "01", "01", "old") });
        mirror = records;
        dir.writeText("e.CSV", body);
        EXPECT_EQ(loadPlain("e.CSV"), LoadResult::Loaded);
        EXPECT_EQ(records.count(), 0);
        EXPECT_EQ(mirror.count(), 0);
        EXPECT_EQ(count, 0);
    }
    // Text after a NUL byte is not data.
    dir.writeBytes("nul.CSV",
        sjis(std::string(kPlainHead) + "2024,01,05,x\n")
            + std::string("\0"
                          "2024,01,06,y\r\n",
                15));
    EXPECT_EQ(loadPlain("nul.CSV"), LoadResult::Loaded);
    EXPECT_EQ(count, 1);
}

// An editor may leave off the last line end: a file that is its header alone is still a data file, empty, and
// one of the other format is refused as that format, not as "no data file".
TEST_F(LoaderTest, AHeaderWithoutItsLineEndIsADataFileWithoutRows)
{
    const std::string plainHeader = sjisRaw("年,月,日,プレーン記事,画像パス");
    const std::string richHeader = sjisRaw("年,月,日,プレーン記事,画像パス,リッチ記事");
    struct Case
    {
        const char *name;
        bool rich;
        std::string bytes;
        LoadResult result;
        std::string after; // the file afterwards
    };
    const Case cases[] = {
        { "plain", false, plainHeader, LoadResult::Loaded, plainHeader },
        { "rich", true, richHeader + "7", LoadResult::Loaded, richHeader + "7" },
        { "rich, colour step", true, richHeader + "0", LoadResult::Loaded, richHeader + "7" },
        { "rich in plain mode", false, richHeader + "7", LoadResult::OtherFormat, richHeader + "7" },
        { "plain in rich mode", true, plainHeader, LoadResult::OtherFormat, plainHeader },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        datafileguard::clearAll();
        records = tableOf({ row("2024", "01", "01", "old") });
        mirror = records;
        dir.writeBytes("h.dat", c.bytes);
        EXPECT_EQ(c.rich ? loadRich("h.dat", RichColourState { 1, 7, 0, 0 }) : loadPlain("h.dat"), c.result);
        EXPECT_EQ(dir.readBytes("h.dat"), c.after);
        if (c.result == LoadResult::Loaded) {
            EXPECT_EQ(records.count(), 0);
            EXPECT_EQ(mirror.count(), 0);
            EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
            EXPECT_FALSE(datafileguard::isProtected(filePath));
            RecordTable read = tableOf({ row("2024", "01", "01", "old") });
            EXPECT_EQ(ReadDataFileBytes(c.bytes, c.rich, read), ParseResult::Complete);
            EXPECT_EQ(read.count(), 0);
        } else {
            EXPECT_EQ(records.count(), 1);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral(u"このファイルは")))
                << boxes.boxes[0].text.toStdString();
        }
    }
}

TEST_F(LoaderTest, ABlankLineDoesNotHideTheRowsAfterIt)
{
    dir.writeText("b.CSV", std::string(kPlainHead) + "2024,01,05,x\n\n2024,01,06,y\n");
    ASSERT_EQ(loadPlain("b.CSV"), LoadResult::Loaded);
    EXPECT_EQ(keysOf(records), "2024-01-05 2024-01-06");
    EXPECT_EQ(count, 2);
}

TEST_F(LoaderTest, SizeLimit)
{
    const std::string head = sjis(std::string(kPlainHead) + "2024,01,05,x\n");
    std::string exact = head;
    exact.resize(kMaxDataFileBytes, 'z'); // a last line without line end, which is not read
    dir.writeBytes("exact.CSV", exact);
    EXPECT_EQ(loadPlain("exact.CSV"), LoadResult::Loaded);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u); // read in part, and said so
    boxes.boxes.clear();

    exact.push_back('z');
    dir.writeBytes("over.CSV", exact);
    const RecordTable before = records;
    EXPECT_EQ(loadPlain("over.CSV"), LoadResult::TooLarge);
    EXPECT_EQ(records, before);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral(u"指定されたファイルは、データ量が多すぎます"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral(u"ヒヨミ！のファイル制限"));
    EXPECT_EQ(boxes.boxes[0].icon, msgbox::Icon::Warning);

    // The refused file is safe from the next save of the old records until it loads.
    EXPECT_EQ(SaveDataFile(records, DataFileTarget { filePath, 0, false, 0 }), SaveResult::Protected);
    EXPECT_EQ(dir.readBytes("over.CSV"), exact);
}

TEST_F(LoaderTest, LineCountWarning)
{
    struct Case
    {
        int lines;
        int loaded;
        QString warning; // empty: none
    };
    const Case cases[] = {
        { 2989, 2989, {} },
        { 2990, 2990, QStringLiteral(u"2990件のデータが保存されています\n上限は3000件です\n\n") },
        { 3005, 3000, QStringLiteral(u"3000件のデータが保存されています\n上限は3000件です\n\n") },
    };
    for (const Case &c : cases) {
        boxes.boxes.clear();
        std::string text = std::string(kPlainHead);
        for (int i = 0; i < c.lines; ++i)
            text += "2000,01,01,line" + std::to_string(i) + "\n";
        dir.writeText("n.CSV", text);
        EXPECT_EQ(loadPlain("n.CSV"), LoadResult::Loaded);
        EXPECT_EQ(count, c.loaded);
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.lines;
            EXPECT_TRUE(boxes.boxes[0].text.startsWith(c.warning)) << boxes.boxes[0].text.toStdString();
            EXPECT_TRUE(
                boxes.boxes[0].text.endsWith(QStringLiteral(u"特定日は改めて登録する必要があります")));
            EXPECT_EQ(boxes.boxes[0].icon, msgbox::Icon::None);
        }
    }
}

TEST_F(LoaderTest, FileWithoutLineEndIsNotRead)
{
    records = tableOf({ row("2024", "01", "01", "old") });
    dir.writeText("x.CSV", "no line end at all");
    EXPECT_EQ(loadPlain("x.CSV"), LoadResult::NoLineEnd);
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(SaveDataFile(records, DataFileTarget { filePath, 0, false, 0 }), SaveResult::Protected);
}

TEST_F(LoaderTest, MissingFileFirstRun)
{
    settings.writeString("Settings", "FilePath", dir.modelPath("gone.CSV"));
    settings.writeString("Tokuteibi@/elsewhere/other.CSV", "00", "x");
    records = tableOf({ row("2024", "01", "01", "kept") });
    EXPECT_EQ(loadPlain("gone.CSV"), LoadResult::FirstRun);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral(u"初めての方へ"));
    EXPECT_EQ(boxes.boxes[0].icon, msgbox::Icon::Information);
    EXPECT_EQ(boxes.boxes[0].text,
        QStringLiteral(
            u"直接記入式カレンダー「ヒヨミ！」をお試し戴き、有り難うございます。\n\n"
            u"カレンダーの大きさは、ウィンドウのエッジやコーナーをドラッグすれば自由に変えられます。\n\n"
            u"色や文字フォントなどは、メニューの「スタイル設定」で好みのものに変えられます。\n\n"
            u"データファイルは、既定では実行ファイルと同じフォルダに Hiyomi.CSV が作成されますが、"
            u"メニューの「別のファイル名で保存」でフォルダとファイル名を指定すると、"
            u"そのファイルが作成されます。\n\n"
            u"また、「スタイル設定」で 【リッチモード】 に切り替えると、"
            u"記事欄の文字の色を変えたり太字にしたり装飾できるようになります。\n"
            u"この場合、ファイル形式が CSV ではなく独自の hyrc 形式となります。\n\n\n"
            u"【マウス操作】 カレンダー上（年月あたり）で右クリックするとメニューが出ます。\n"
            u"【キー操作】 F1 または Ctrl + H でヘルプが出ます。"
            u"メニューのショートカットキーを見てください。\n\n\n"
            u"＜注＞\nCSV 形式のデータファイルは、エクセル等の外部アプリで編集できます。\n"
            u"hyrc 形式のファイルは、外部アプリで編集できません。"));
    EXPECT_TRUE(QFile::exists(dir.file("gone.CSV")));
    EXPECT_EQ(QFile(dir.file("gone.CSV")).size(), 0);
    const std::string defaultPath = cp932::encode(dir.path() + QStringLiteral("/Hiyomi.CSV"));
    EXPECT_EQ(filePath, defaultPath);
    EXPECT_EQ(settings.readString("Settings", "FilePath", {}, 260), defaultPath);
    EXPECT_EQ(records.count(), 1); // untouched

    boxes.boxes.clear();
    EXPECT_EQ(loadRich("gone2.hyrc", {}), LoadResult::FirstRun);
    EXPECT_EQ(filePath, cp932::encode(dir.path() + QStringLiteral("/Hiyomi.hyrc")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral(u"初めての方へ"));
    EXPECT_EQ(boxes.boxes[0].text,
        QStringLiteral(
            u"直接記入式カレンダー「ヒヨミ！」をお試し戴き、有り難うございます。\n\n"
            u"カレンダーの大きさは、ウィンドウのエッジやコーナーをドラッグすれば自由に変えられます。\n\n"
            u"色や文字フォントなどは、メニューの「スタイル設定」で好みのものに変えられます。\n\n"
            u"データファイルは、既定では実行ファイルと同じフォルダに Hiyomi.hyrc が作成されますが、"
            u"メニューの「別のファイル名で保存」でフォルダとファイル名を指定すると、"
            u"そのファイルが作成されます。\n\n\n"
            u"【マウス操作】 カレンダー上（年月あたり）で右クリックするとメニューが出ます。\n"
            u"【キー操作】 Ctrl + H でヘルプが出ます。\n\n\n"
            u"＜注＞このメッセージが再び表示されることはありません。"));
}

TEST_F(LoaderTest, MissingFileFirstRunDoesNotOfferAnUnloadedDefaultFileToTheWriters)
{
    dir.writeText("Hiyomi.CSV", std::string(kPlainHead) + "2024,01,01,someone's data\n");
    EXPECT_EQ(loadPlain("gone.CSV"), LoadResult::FirstRun);
    EXPECT_EQ(SaveDataFile(RecordTable(), DataFileTarget { filePath, 0, false, 0 }), SaveResult::Protected);
    EXPECT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::Loaded);
    EXPECT_EQ(SaveDataFile(records, DataFileTarget { filePath, 0, false, 0 }), SaveResult::Saved);
}

TEST_F(LoaderTest, MissingFileWithRegisteredSpecificDays)
{
    struct Case
    {
        const char *name;
        bool writeFilePath;
        const char *sectionSuffix; // appended to "Tokuteibi@" + the stored path
        int longSectionsBefore = 0; // sections of other files with 2,000-byte names, listed first
    };
    const Case cases[] = {
        { "exact section", true, "" },
        { "section of a longer path", true, ".old" },
        { "no FilePath key: any section matches", false, "whatever" },
        { "section listed after long names", true, "", 3 },
    };
    for (const Case &c : cases) {
        QFile::remove(settings.path());
        boxes.boxes.clear();
        const std::string missing = dir.modelPath("moved.CSV");
        for (int i = 0; i < c.longSectionsBefore; ++i)
            settings.writeString("Tokuteibi@/" + std::string(2000, char('a' + i)) + ".CSV", "00", "x");
        if (c.writeFilePath)
            settings.writeString("Settings", "FilePath", missing);
        settings.writeString(
            "Tokuteibi@" + (c.writeFilePath ? missing : std::string()) + c.sectionSuffix, "00", "x");
        records = tableOf({ row("2024", "01", "01", "kept") });
        EXPECT_EQ(loadPlain("moved.CSV"), LoadResult::MissingRegistered) << c.name;
        EXPECT_EQ(filePath, missing) << c.name;
        if (c.writeFilePath) {
            EXPECT_EQ(settings.readString("Settings", "FilePath", {}, std::string::npos), missing) << c.name;
        }
        EXPECT_FALSE(QFile::exists(dir.file("moved.CSV"))) << c.name;
        EXPECT_EQ(records.count(), 1) << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral(u"ファイルエラー"));
        EXPECT_EQ(boxes.boxes[0].icon, msgbox::Icon::Information);
        EXPECT_TRUE(
            boxes.boxes[0].text.startsWith(QStringLiteral(u"INIファイルに特定日の登録がされていますが、\n")));
    }
}

// A switch between plain and rich killed after it set the file aside as NAME.rsv, before the settings named
// the new file: the file the settings name is missing and its rows are in the .rsv. The load offers it back
// under its name and reads it; declined (or Escape), nothing is created or moved, and nothing is written
// under the name. Never the first run's empty file.
TEST_F(LoaderTest, AMissingFileSetAsideByACutShortSwitchIsOfferedBack)
{
    const std::string kept = std::string(kPlainHead) + "2024,01,01,kept\n";
    for (const int answer : { int(msgbox::IdYes), int(msgbox::IdNo), int(msgbox::IdClosed) }) {
        SCOPED_TRACE(answer);
        datafileguard::clearAll();
        QFile::remove(dir.file("a.CSV"));
        dir.writeText("a.CSV.rsv", kept);
        settings.writeString("Settings", "FilePath", dir.modelPath("a.CSV"));
        boxes.boxes.clear();
        boxes.answers = { answer };
        records = RecordTable();
        const LoadResult r = loadPlain("a.CSV");
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_TRUE(boxes.boxes[0].text.contains(dir.file("a.CSV.rsv"))) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(filePath, dir.modelPath("a.CSV"));
        if (answer == msgbox::IdYes) {
            EXPECT_EQ(r, LoadResult::Loaded);
            EXPECT_EQ(records.count(), 1);
            EXPECT_EQ(dir.readBytes("a.CSV"), sjis(kept));
            EXPECT_FALSE(QFile::exists(dir.file("a.CSV.rsv")));
        } else {
            EXPECT_EQ(r, LoadResult::MissingRegistered);
            EXPECT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
            EXPECT_FALSE(QFile::exists(dir.file("a.CSV")));
            EXPECT_EQ(dir.readBytes("a.CSV.rsv"), sjis(kept));
            EXPECT_EQ(SaveDataFile(records, DataFileTarget { filePath, 0, false, 0 }), SaveResult::Protected);
            EXPECT_FALSE(QFile::exists(dir.file("a.CSV")));
        }
    }
}

TEST_F(LoaderTest, PresentFileRecordsAnEmptyFilePath)
{
    dir.writeText("d.CSV", kPlainHead);
    loadPlain("d.CSV");
    EXPECT_EQ(settings.readString("Settings", "FilePath", {}, 260), dir.modelPath("d.CSV"));
    settings.writeString("Settings", "FilePath", "/other");
    loadPlain("d.CSV");
    EXPECT_EQ(settings.readString("Settings", "FilePath", {}, 260), "/other");
}

TEST_F(LoaderTest, RichFileFields)
{
    const std::string body = richHead(16384)
        + "2024,01,05,\"a,b\",c.jpg,{\\rtf1 x,\"y\"}\n"
          "2024,01,03,x,,,][{new\n"
          "2024,01,04,x,,\n"
          "2024,01,06,noseparator\n"
          "2024,01,07,x,img\n"
          "毎年,03,03,hina,,{\\rtf1 h}\n"
          "毎年,04,04,noseparator\n"
          "毎年,毎月,32,end,,{\\rtf1 e}\n"
          "毎年,第３,02,w,,{\\rtf1 w}\n";
    dir.writeText("r.hyrc", body);
    ASSERT_EQ(loadRich("r.hyrc", RichColourState { 1, 16384, 0, 0 }), LoadResult::Loaded);
    const RecordTable expected = tableOf({
        row("2024", "01", "05", "a,b", "c.jpg", "{\\rtf1 x,\"y\"}"),
        row("2024", "01", "04", "x", "", ""),
        row("2024", "01", "06", "", "", ""),
        row("2024", "01", "07", "x", "", ""),
        row("2024", "01", "03", "x", "", ",][{new"),
        row("毎年", "03", "03", "hina", "", "{\\rtf1 h}"),
        row("毎年", "04", "04", "", "", ""),
        row("毎年", "毎月", "32", "end", "", "{\\rtf1 e}"),
        row("毎年", "第３", "02", "w", "", "{\\rtf1 w}"),
    });
    EXPECT_EQ(keysOf(records), keysOf(expected));
    EXPECT_EQ(records, expected);
    EXPECT_EQ(mirror, records);
    EXPECT_EQ(dir.readBytes("r.hyrc"), sjis(body)); // colour equal: untouched
}

TEST_F(LoaderTest, RichColourStep)
{
    // 0x0C000C: red 12, blue 12. The table also holds blue 128, which a prefix match would spoil.
    const COLORREF stored = rgbColor(12, 0, 12);
    const COLORREF now = rgbColor(0, 64, 0);
    const std::string rtfA = "{\\rtf1{\\colortbl ;\\red12\\green0\\blue12;\\red12\\green0\\blue128;}\\cf1 a}";
    const std::string body = richHead(stored) + "2024,01,05,a,," + rtfA + "\n";
    dir.writeText("c.hyrc", body);
    ASSERT_EQ(loadRich("c.hyrc", RichColourState { 1, now, 0, 0 }), LoadResult::Loaded);
    const std::string rtfNew
        = "{\\rtf1{\\colortbl ;\\red0\\green64\\blue0;\\red12\\green0\\blue128;}\\cf1 a}";
    EXPECT_EQ(dir.readBytes("c.hyrc"), sjis(richHead(now) + "2024,01,05,a,," + rtfNew + "\n"));
    EXPECT_EQ(records[0][DayRecord::Rich], rtfNew);

    // Same colour, no pending style change: untouched. In plain mode the step never runs.
    const std::string same = sjis(richHead(now) + "2024,01,05,a,," + rtfA + "\n");
    dir.writeBytes("s.hyrc", same);
    loadRich("s.hyrc", RichColourState { 1, now, 0, 0 });
    EXPECT_EQ(dir.readBytes("s.hyrc"), same);
    dir.writeBytes("p.hyrc", sjis(body));
    loadRich("p.hyrc", RichColourState { 0, now, 0, 0 });
    EXPECT_EQ(dir.readBytes("p.hyrc"), sjis(body));

    // The style dialog changed the colour this run, and the file still carries the colour from before.
    dir.writeBytes("b.hyrc", same);
    loadRich("b.hyrc", RichColourState { 1, now, now, 1 });
    EXPECT_EQ(dir.readBytes("b.hyrc"), same); // entries equal: only the header is rewritten, to the same text
    dir.writeBytes("b2.hyrc", sjis(body));
    loadRich("b2.hyrc", RichColourState { 1, now, stored, 1 });
    EXPECT_EQ(dir.readBytes("b2.hyrc"), sjis(richHead(now) + "2024,01,05,a,," + rtfNew + "\n"));

    // A file whose data stops early (bytes behind a NUL, a last line without its line end) may be one another
    // program is still writing, and the load says it is not written over: it stays byte for byte as it was,
    // while the table takes the new colour. A rewrite would swap out the file that writer goes on writing.
    const std::string unended = "2024,01,06,b,,{\\rtf1{\\colortbl ;\\red12\\green0\\blue12;}\\cf1 b";
    const std::string stopsEarly[]
        = { sjis(body) + std::string(1, '\0') + "junk\\red12\\green0\\blue12;", sjis(body + unended) };
    for (const std::string &file : stopsEarly) {
        SCOPED_TRACE(file.substr(file.size() - 20));
        boxes.boxes.clear();
        datafileguard::clearAll();
        dir.writeBytes("z.hyrc", file);
        ASSERT_EQ(loadRich("z.hyrc", RichColourState { 1, now, 0, 0 }), LoadResult::Loaded);
        EXPECT_EQ(dir.readBytes("z.hyrc"), file);
        EXPECT_EQ(records[0][DayRecord::Rich], rtfNew);
        ASSERT_EQ(boxes.boxes.size(), 1u); // the text not read is named
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(
            QStringLiteral(u"このデータファイルは途中までしか読み込めませんでした")));
    }
}

// The colour step lengthens the file; near the limit it would write one the next load refuses. The file is
// then left as it was and still loads, the tables take the new colour, and the user is told.
TEST_F(LoaderTest, RichColourStepNeverWritesAFileTheLoaderWouldRefuse)
{
    const COLORREF now = rgbColor(255, 255, 255);
    const std::string line = "2024,01,05,a,,{\\rtf1{\\colortbl ;\\red0\\green0\\blue0;}\\cf1 ";
    std::string file = sjis(richHead(0) + line);
    file.append(static_cast<std::size_t>(kMaxDataFileBytes) - file.size() - 3, 'a');
    file += "}\r\n";
    ASSERT_EQ(static_cast<long long>(file.size()), kMaxDataFileBytes);
    dir.writeBytes("big.hyrc", file);

    ASSERT_EQ(loadRich("big.hyrc", RichColourState { 1, now, 0, 0 }), LoadResult::Loaded);
    EXPECT_EQ(dir.readBytes("big.hyrc"), file);
    EXPECT_EQ(records[0][DayRecord::Rich].rfind("{\\rtf1{\\colortbl ;\\red255\\green255\\blue255;}", 0), 0u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(
        boxes.boxes[0].text.startsWith(QStringLiteral(u"データ量が多すぎるので、保存しませんでした。")));
}

TEST_F(LoaderTest, RichColourStepThatCannotWriteLeavesTablesAndFile)
{
    // A file-size limit below the file's size makes the rewrite fail, for root too (unlike permissions).
    const std::string body = sjis(richHead(1) + "2024,01,05,a,,\n");
    dir.writeBytes("c.hyrc", body);
    records = tableOf({ row("2024", "01", "01", "old") });
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    const LoadResult r = loadRich("c.hyrc", RichColourState { 1, 2, 0, 0 });
    limit.lift();
    EXPECT_EQ(r, LoadResult::RewriteFailed);
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(dir.readBytes("c.hyrc"), body);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        QStringLiteral(u"ファイルを開くことができません\n\nファイルが大きすぎます。")))
        << boxes.boxes[0].text.toStdString();

    // A full disk is named as such.
    datafileguard::clearAll();
    fileio::failWritesForTesting(ENOSPC);
    const LoadResult full = loadRich("c.hyrc", RichColourState { 1, 2, 0, 0 });
    fileio::failWritesForTesting(0);
    EXPECT_EQ(full, LoadResult::RewriteFailed);
    EXPECT_EQ(dir.readBytes("c.hyrc"), body);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes[1].text.startsWith(
        QStringLiteral(u"ファイルを開くことができません\n\nディスクの空き容量")));
}

TEST_F(LoaderTest, SaveThenLoadRoundTrips)
{
    const RecordTable t = tableOf({
        row("2023", "11", "05", "買い物:::\"list\", 2", "/p,x/a.jpg;/p/b.jpg", "{\\rtf1 a,b}"),
        row("2023", "11", "ﾒﾓ", "1,2"),
        row("2024", "02", "03", "一回", "特定日", "{\\rtf1 c}"),
        row("毎年", "12", "25", "xmas", "", "{\\rtf1 d}"),
        row("毎年", "毎月", "32", "月末", "", "{\\rtf1 e}"),
        row("毎年", "第４", "05", "金曜", "", "{\\rtf1 f}"),
        row("毎年", "毎週", "00", "\"", "", ""),
    });
    for (int rich : { 0, 1 }) {
        const QString name = rich ? QStringLiteral("t.hyrc") : QStringLiteral("t.CSV");
        ASSERT_EQ(SaveDataFile(t, DataFileTarget { dir.modelPath(name), rich, false, 7 }), SaveResult::Saved);
        ASSERT_EQ(
            rich ? loadRich(name, RichColourState { 1, 7, 0, 0 }) : loadPlain(name), LoadResult::Loaded);
        RecordTable expected = t;
        if (!rich)
            for (int i = 0; i < expected.count(); ++i)
                expected[i][DayRecord::Rich].clear();
        EXPECT_EQ(records, expected) << rich;
    }
}

TEST_F(LoaderTest, ReloadOverFullerTablesLeavesNothingOfTheOldFile)
{
    // Both tables full to the spare row, every column set, as after a large file was loaded and edited.
    RecordTable full = fullTable(RecordTable::kRows);
    for (int i = 0; i < RecordTable::kRows; ++i) {
        full[i][DayRecord::Images] = "old.jpg";
        full[i][DayRecord::Rich] = "{\\rtf1 old}";
    }
    const std::string body = "2024,01,05,\"a,\"\"b\"\"\",\"/p,q.jpg\"\n毎年,毎月,5,m\n";
    const RecordTable expectedPlain
        = tableOf({ row("2024", "01", "05", "a,\"b\"", "/p,q.jpg"), row("毎年", "毎月", "05", "m") });

    records = full;
    mirror = full;
    dir.writeText("r.CSV", std::string(kPlainHead) + body);
    ASSERT_EQ(loadPlain("r.CSV"), LoadResult::Loaded);
    EXPECT_EQ(records, expectedPlain);
    EXPECT_EQ(count, 2);
    // The plain load owns the first five columns of the mirror; its rich column is left as it was.
    for (int i = 0; i < RecordTable::kRows; ++i) {
        for (int c = 0; c < DayRecord::Rich; ++c)
            ASSERT_EQ(mirror[i][c], expectedPlain[i][c]) << i << ' ' << c;
        ASSERT_EQ(mirror[i][DayRecord::Rich], "{\\rtf1 old}") << i;
    }

    records = full;
    mirror = full;
    dir.writeText("r.hyrc",
        richHead(7) + "2024,01,05,\"a,\"\"b\"\"\",\"/p,q.jpg\",{\\rtf1 r}\n毎年,毎月,5,m,,{\\rtf1 s}\n");
    ASSERT_EQ(loadRich("r.hyrc", RichColourState { 1, 7, 0, 0 }), LoadResult::Loaded);
    const RecordTable expectedRich = tableOf({ row("2024", "01", "05", "a,\"b\"", "/p,q.jpg", "{\\rtf1 r}"),
        row("毎年", "毎月", "05", "m", "", "{\\rtf1 s}") });
    EXPECT_EQ(records, expectedRich);
    EXPECT_EQ(mirror, expectedRich);
    EXPECT_EQ(count, 2);
}

// A reload of a file that kept its shape writes the new bytes over the old values in place, in the table and
// the mirror at once: every length a value can have, an image field on every other row (a row without one
// gets none from the row before it), and a mirror whose values no longer have the table's lengths.
TEST_F(LoaderTest, ReloadOfTheSameShapeTakesEveryNewByte)
{
    const auto shaped = [](char fill, int rows, bool rich) {
        RecordTable t;
        for (int i = 0; i < rows; ++i) {
            // Bytes that differ from one position to the next, so a copy that lands one place off shows.
            std::string plain;
            for (int k = 0; k <= i; ++k)
                plain += static_cast<char>('a' + (fill + k) % 26);
            const bool first = fill == 'a';
            char y[16], m[16], d[16];
            std::snprintf(y, sizeof y, "%04d", first ? 2024 : 1999);
            std::snprintf(m, sizeof m, "%02d", first ? i / 28 + 1 : 12 - i / 28);
            std::snprintf(d, sizeof d, "%02d", first ? i % 28 + 1 : 28 - i % 28);
            t[i] = row(y, m, d, plain, i % 2 ? "" : plain.substr(0, i % 9 + 1) + ".jpg",
                rich ? "{\\rtf1 " + plain + "}" : "");
        }
        return t;
    };
    constexpr int kRows = 80; // articles of 1 to 80 bytes
    for (const int rich : { 0, 1 }) {
        const QString name = rich ? QStringLiteral("s.hyrc") : QStringLiteral("s.CSV");
        const auto load = [&] {
            return rich ? loadRich(name, RichColourState { 1, 7, 0, 0 }) : loadPlain(name);
        };
        const auto save = [&](const RecordTable &t) {
            return SaveDataFile(t, DataFileTarget { dir.modelPath(name), rich, false, 7 });
        };
        ASSERT_EQ(save(shaped('a', kRows, rich)), SaveResult::Saved);
        ASSERT_EQ(load(), LoadResult::Loaded);
        for (int i = 0; i < kRows; i += 7)
            mirror[i][DayRecord::Plain] += "~";

        const RecordTable next = shaped('n', kRows, rich);
        ASSERT_EQ(save(next), SaveResult::Saved);
        ASSERT_EQ(load(), LoadResult::Loaded);
        EXPECT_EQ(count, kRows) << rich;
        for (int i = 0; i < RecordTable::kRows; ++i)
            for (int c = 0; c < DayRecord::kColumns; ++c) {
                ASSERT_EQ(records[i][c], next[i][c]) << rich << " row " << i << " column " << c;
                if (rich || c != DayRecord::Rich) {
                    ASSERT_EQ(mirror[i][c], next[i][c]) << rich << " row " << i << " column " << c;
                }
            }
    }
}

// A rich load leaves its mirror to be read from the bytes it read: the mirror then holds those rows, all six
// columns, whatever the file holds by the time it is asked, and whichever of its uses asks first.
TEST_F(LoaderTest, RichMirrorIsTheLoadedRowsWhenFirstAsked)
{
    const std::string body = richHead(7) + "2024,01,05,a,p.jpg,{\\rtf1 r}\n毎年,毎月,5,m,,{\\rtf1 s}\n";
    const RecordTable loaded = tableOf({ row("2024", "01", "05", "a", "p.jpg", "{\\rtf1 r}"),
        row("毎年", "毎月", "05", "m", "", "{\\rtf1 s}") });
    const auto load = [&] {
        mirror = fullTable(RecordTable::kRows);
        dir.writeText("r.hyrc", body);
        ASSERT_EQ(loadRich("r.hyrc", RichColourState { 1, 7, 0, 0 }), LoadResult::Loaded);
        ASSERT_TRUE(mirror.readingLater());
        // Another program's write after the load changes nothing of what was read.
        dir.writeText("r.hyrc", richHead(7) + "2025,02,02,other,,{\\rtf1 o}\n");
    };

    struct Case
    {
        const char *name;
        std::function<RecordTable(RecordTable &)> firstUse; // what the mirror shows to its first use
    };
    const Case cases[] = {
        { "a row", [](RecordTable &m) { return tableOf({ m[0], m[1] }); } },
        { "the count", [&](RecordTable &m) { return m.count() == 2 ? loaded : RecordTable(); } },
        { "a comparison", [&](RecordTable &m) { return m == loaded ? loaded : RecordTable(); } },
        { "a copy", [](RecordTable &m) { return RecordTable(m); } },
        { "a move", [](RecordTable &m) { return RecordTable(std::move(m)); } },
        { "two threads at once", [](RecordTable &m) {
             RecordTable a, b;
             std::thread t([&] { a = m; });
             b = m;
             t.join();
             return a == b ? a : RecordTable();
         } },
    };
    for (const Case &c : cases) {
        load();
        EXPECT_EQ(c.firstUse(mirror), loaded) << c.name;
    }

    // What replaces the waiting rows is never overwritten by them.
    load();
    mirror.clear();
    EXPECT_FALSE(mirror.readingLater());
    EXPECT_EQ(mirror, RecordTable());
    load();
    mirror = records;
    mirror[0][DayRecord::Plain] = "edited";
    EXPECT_EQ(mirror[0][DayRecord::Plain], "edited");
    EXPECT_EQ(mirror[1], loaded[1]);
}

// A reload in rich mode finds the mirror still waiting for the rows of the load before. Those rows would be
// read only to be dropped for the new ones: the reload leaves them unread, rows as written and rows whose
// quoting is undone alike.
TEST_F(LoaderTest, RichReloadLeavesTheWaitingMirrorUnread)
{
    struct CountingRows final : RecordTable::Later
    {
        mutable int reads = 0;
        void read(RecordTable &) const override { ++reads; }
    };
    dir.writeText("r.hyrc", richHead(7) + "2024,01,05,a,p.jpg,{\\rtf1 r}\n2024,01,06,\"b,c\",,{\\rtf1 s}\n");
    const auto waiting = std::make_shared<CountingRows>();
    mirror.later(waiting);
    ASSERT_EQ(loadRich("r.hyrc", RichColourState { 1, 7, 0, 0 }), LoadResult::Loaded);
    EXPECT_EQ(waiting->reads, 0);
    EXPECT_TRUE(mirror.readingLater());
    EXPECT_EQ(mirror.count(), 2);
    EXPECT_EQ(mirror[1][DayRecord::Plain], "b,c");
}

// A copy of a table still waiting for its rows (the window keeps one of its tables while a load of another
// file may fail) reads nothing until it is asked, and then the same rows.
TEST_F(LoaderTest, ACopyOfAWaitingTableReadsItsRowsOnlyWhenAsked)
{
    struct CountingRows final : RecordTable::Later
    {
        mutable int reads = 0;
        void read(RecordTable &t) const override
        {
            ++reads;
            t[0] = row("2024", "01", "05", "a", "", "{\\rtf1 r}");
        }
    };
    const auto waiting = std::make_shared<CountingRows>();
    mirror.later(waiting);
    RecordTable copied(mirror);
    RecordTable assigned = tableOf({ row("2023", "02", "02", "old") });
    assigned = mirror;
    EXPECT_EQ(waiting->reads, 0);
    EXPECT_TRUE(copied.readingLater());
    EXPECT_EQ(copied.count(), 1);
    EXPECT_EQ(assigned[0][DayRecord::Plain], "a");
    EXPECT_EQ(assigned[1], DayRecord());
    EXPECT_EQ(mirror, copied);
    EXPECT_EQ(waiting->reads, 3);
}

// A reload of a file whose stamp is the one the load trusted takes the bytes it kept, not the disk's. Any write
// since gives another stamp, however it tries to look the same: a rewrite of the same size with its times
// put back (ctime moves), a copy renamed over it with the same times (another inode), a rewrite within the
// tick of the first load's stamp (which was too recent to be trusted).
TEST_F(LoaderTest, AReloadTakesTheKeptBytesOnlyWhileTheStampTellsTheFileIsUnchanged)
{
    const auto body = [](const char *text) { return std::string(kPlainHead) + "2024,01,05," + text + "\n"; };
    const auto backdate = [&](const QString &name) {
        const timespec times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.file(name)).constData(), times, 0), 0);
    };
    struct Case
    {
        const char *name;
        bool settled; // the file's stamp is old enough to be trusted at the first load
        std::function<void()> change; // what happens to the file before the reload (null: nothing)
        const char *text; // the article the reload shows
    };
    const Case cases[] = {
        { "unchanged", true, nullptr, "aaaa" },
        { "rewritten in place, times put back", true,
            [&] {
                dir.writeText("k.CSV", body("bbbb"));
                backdate("k.CSV");
            },
            "bbbb" },
        { "a copy with the same times renamed over it", true,
            [&] {
                dir.writeText("copy.CSV", body("cccc"));
                backdate("copy.CSV");
                ASSERT_EQ(std::rename(QFile::encodeName(dir.file("copy.CSV")).constData(),
                              QFile::encodeName(dir.file("k.CSV")).constData()),
                    0);
            },
            "cccc" },
        { "rewritten in place at once", false, [&] { dir.writeText("k.CSV", body("dddd")); }, "dddd" },
    };
    for (const Case &c : cases) {
        outsidechanges::clearAll();
        dir.writeText("k.CSV", body("aaaa"));
        if (c.settled) {
            backdate("k.CSV");
            // The change time the back-dating set must fall behind the load by more than a clock tick.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        ASSERT_EQ(loadPlain("k.CSV"), LoadResult::Loaded) << c.name;
        const FileBytes *first = outsidechanges::current()->bytes.get();
        if (c.change)
            c.change();
        ASSERT_EQ(loadPlain("k.CSV"), LoadResult::Loaded) << c.name;
        EXPECT_EQ(records[0][DayRecord::Plain], sjis(c.text)) << c.name;
        EXPECT_EQ(outsidechanges::current()->bytes->view(), dir.readBytes("k.CSV")) << c.name;
        EXPECT_EQ(outsidechanges::current()->bytes.get() == first, !c.change) << c.name;
        EXPECT_FALSE(outsidechanges::changedSince(filePath)) << c.name;
    }
    outsidechanges::clearAll();
}

TEST_F(LoaderTest, OnlyARegularFileIsRead)
{
    // A pipe under the data file's name must neither hang the load nor count as a loaded file.
    const QString fifo = dir.file("p.CSV");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    records = tableOf({ row("2024", "01", "01", "old") });
    EXPECT_EQ(loadPlain("p.CSV"), LoadResult::ReadFailed);
    EXPECT_EQ(records.count(), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(
        boxes.boxes[0].text.startsWith(QStringLiteral(u"データファイルを読み込むことができません。")));
    EXPECT_TRUE(datafileguard::isProtected(filePath));
}
