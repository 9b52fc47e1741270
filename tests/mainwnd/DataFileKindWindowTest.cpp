#include "platform/DataFileDialog.h"
#include "platform/ProfileFile.h"
#include "tests/common/FifoWatch.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <deque>
#include <sys/stat.h>

// Which file it is: the window takes a data file's format and encoding from its bytes, not from its name.
namespace {

std::string richFile(const std::string &lines)
{
    return std::string(words::kRichHeader) + "0\r\n" + lines;
}

class DataFileKindWindowTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_previous = datafiledialog::setHandler([this](const datafiledialog::Request &) {
            if (answers.empty())
                return QString();
            const QString a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override
    {
        datafiledialog::setHandler(std::move(m_previous));
        MainWindowTest::TearDown();
    }
    void start(int mode, const QString &name)
    {
        writeIni("[Settings]\nRichMode=" + std::to_string(mode) + "\nFilePath=" + dir.file(name).toStdString()
            + "\n");
        restart();
    }
    void startRich(const QString &name) { start(1, name); }
    // A new window on the settings as they stand, as the next start of the program.
    void restart()
    {
        dlg.reset();
        dlg = std::make_unique<CHiyomiDlg>();
        dlg->show();
        ready();
    }
    void save() { QTest::keyClick(dlg.get(), Qt::Key_F5); }
    int storedMode() const { return ProfileFile(dir.file("Hiyomi.INI")).readInt("Settings", "RichMode", 0); }
    QTextEdit *memoCell() { return dlg->cell(MonthPage::kMemoSlot); }

    std::deque<QString> answers;

private:
    datafiledialog::Handler m_previous;
};

// The mode question where the file's header, not its name, calls for the switch: it says what the file is
// (or, at the start, that it is the data file the settings name).
QString questionByContent(const QString &lead, const QString &path, bool toRich)
{
    return lead + (toRich ? QStringLiteral(u"リッチモード（hyrc 形式）") : QStringLiteral(u"プレーンモード（CSV 形式）"))
        + QStringLiteral(u"のデータファイルです\n") + path + QStringLiteral("\n\n")
        + (toRich ? QStringLiteral(u"現在プレーンモードなので、リッチモードに切り替えて開きます\n\n"
                                   u"その後、プレーンモードを続けるには\n「スタイル設定」でプレーンモードに戻してください\n"
                                   u"その場合、このファイルの文字装飾情報はなくなります")
                  : QStringLiteral(u"現在リッチモードなので、プレーンモードに切り替えて開きます\n\n"
                                   u"その後、リッチモードを続けるには\n「スタイル設定」でリッチモードに切り替えてください"));
}

} // namespace

// A file is read by the reader of the format its header names, whatever its name; where that format is not
// the current mode's, the mode question comes first, and Cancel leaves the window and the file as they were.
// The next start takes the file as the open command did: the header decides there too, not the name.
TEST_F(DataFileKindWindowTest, OpeningAFileGoesByWhatItHolds)
{
    const std::string plainRows = "2025,01,01,old\r\n2026,04,12," + sjisRaw("桜") + "\r\n";
    const std::string richRows
        = "2026,04,12,bold,," + std::string("{\\rtf1\\ansi\\ansicpg932 {\\b bold}\\par}") + "\r\n";
    struct Case
    {
        const char *name;
        bool startRich;
        const char *file;
        std::string bytes;
        QString question; // empty: none
        int answer;
        int modeAfter;
        QString day12; // what day 12 shows afterwards
    };
    const Case cases[] = {
        { "plain mine.csv in rich mode", true, "mine.csv", plainFile(plainRows), kToPlainQuestion,
            msgbox::IdOk, 0, QStringLiteral(u"桜") },
        { "plain mine.csv in rich mode, cancelled", true, "mine.csv", plainFile(plainRows), kToPlainQuestion,
            msgbox::IdCancel, 1, QString() },
        { "plain notes.hyrc in plain mode", false, "notes.hyrc", plainFile(plainRows), QString(), 0, 0,
            QStringLiteral(u"桜") },
        { "rich x.CSV in plain mode", false, "x.CSV", richFile(richRows),
            questionByContent(QStringLiteral(u"このファイルは"), dir.file("x.CSV"), true), msgbox::IdOk, 1,
            QStringLiteral("bold") },
        { "rich x.CSV in rich mode", true, "x.CSV", richFile(richRows), QString(), 0, 1,
            QStringLiteral("bold") },
    };
    for (const Case &c : cases) {
        dlg.reset();
        for (const char *f : { "Hiyomi.INI", "Hiyomi.CSV", "start.hyrc", "mine.csv", "notes.hyrc", "x.CSV" })
            QFile::remove(dir.file(f));
        dir.writeBytes(c.file, c.bytes);
        if (c.startRich) {
            dir.writeBytes("start.hyrc", richFile(""));
            startRich("start.hyrc");
        } else {
            open();
        }
        const std::string startPath = dlg->m_FilePath;
        rec.boxes.clear();
        if (c.answer)
            rec.answers = { c.answer };
        answers = { dir.file(c.file) };
        dlg->OnFileOpen();

        if (c.question.isEmpty()) {
            EXPECT_TRUE(rec.boxes.empty()) << c.name << ": " << rec.texts().join("|").toStdString();
        } else {
            ASSERT_FALSE(rec.boxes.empty()) << c.name;
            EXPECT_EQ(rec.boxes[0].text, c.question) << c.name;
            EXPECT_EQ(rec.boxes.size(), 1u) << c.name << ": " << rec.texts().join("|").toStdString();
        }
        EXPECT_EQ(dlg->m_RichMode, c.modeAfter) << c.name;
        EXPECT_EQ(dayCell(12)->toPlainText(), c.day12) << c.name;
        if (c.answer == msgbox::IdCancel) {
            EXPECT_EQ(dlg->m_FilePath, startPath) << c.name;
            EXPECT_EQ(dir.readBytes(c.file), c.bytes) << c.name;
            continue;
        }
        EXPECT_EQ(dlg->m_FilePath, dir.modelPath(c.file)) << c.name;
        EXPECT_EQ(storedMode(), c.modeAfter) << c.name;

        // A typed line and a save keep every article the file held.
        ready();
        typeAtEnd(dayCell(20), QStringLiteral("typed"));
        save();
        const std::string after = dir.readBytes(c.file);
        EXPECT_NE(after.find("2026,04,20,typed"), std::string::npos) << c.name;
        if (c.modeAfter == 0) {
            EXPECT_EQ(after.rfind(words::kPlainHeader, 0), 0u) << c.name;
            EXPECT_NE(after.find(plainRows), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(after.rfind(words::kRichHeader, 0), 0u) << c.name;
            EXPECT_NE(after.find(richRows), std::string::npos) << c.name;
        }

        rec.boxes.clear();
        restart();
        EXPECT_TRUE(rec.boxes.empty()) << c.name << ": " << rec.texts().join("|").toStdString();
        EXPECT_EQ(dlg->m_FilePath, dir.modelPath(c.file)) << c.name;
        EXPECT_EQ(dlg->windowTitle().toStdString(),
            (QStringLiteral(u"ヒヨミ！ - ") + dir.file(c.file)).toStdString())
            << c.name;
        EXPECT_EQ(dlg->m_RichMode, c.modeAfter) << c.name;
        EXPECT_EQ(dayCell(12)->toPlainText(), c.day12) << c.name;
        EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("typed")) << c.name;
        EXPECT_EQ(dir.readBytes(c.file), after) << c.name;
    }
}

// At the start the window's mode comes from the settings; a file of the other format asks the mode question,
// saying that the set data file holds the other format, whatever its name. Refused, the file is not read and
// no save can write the empty page over it.
TEST_F(DataFileKindWindowTest, AtTheStartAFileOfTheOtherFormatAsksAndIsNeverOverwritten)
{
    struct Case
    {
        const char *name;
        int mode; // at the start
        const char *file;
        std::string bytes;
        QString question;
        QString day12; // after OK
    };
    const QString kSetFile = QStringLiteral(u"設定されているデータファイルは、\n");
    const Case cases[] = {
        { "plain notes.hyrc in rich mode", 1, "notes.hyrc", plainFile("2026,04,12,kept\r\n"),
            questionByContent(kSetFile, dir.file("notes.hyrc"), false), QStringLiteral("kept") },
        { "rich mine.csv in plain mode", 0, "mine.csv",
            richFile("2026,04,12,bold,,{\\rtf1 {\\b bold}\\par}\r\n"),
            questionByContent(kSetFile, dir.file("mine.csv"), true), QStringLiteral("bold") },
    };
    for (const Case &c : cases) {
        for (const int answer : { int(msgbox::IdOk), int(msgbox::IdCancel) }) {
            SCOPED_TRACE(std::string(c.name) + (answer == msgbox::IdOk ? ", OK" : ", cancelled"));
            dlg.reset();
            QFile::remove(dir.file("Hiyomi.INI"));
            dir.writeBytes(c.file, c.bytes);
            rec.boxes.clear();
            rec.answers = { answer };
            start(c.mode, c.file);
            ASSERT_FALSE(rec.boxes.empty());
            EXPECT_EQ(rec.boxes[0].text, c.question);
            EXPECT_EQ(dlg->m_FilePath, dir.modelPath(c.file));
            if (answer == msgbox::IdOk) {
                EXPECT_EQ(dlg->m_RichMode, 1 - c.mode);
                EXPECT_EQ(storedMode(), 1 - c.mode);
                EXPECT_EQ(dayCell(12)->toPlainText(), c.day12);
                continue;
            }
            EXPECT_EQ(dlg->m_RichMode, c.mode);
            ASSERT_EQ(rec.boxes.size(), 2u);
            EXPECT_TRUE(rec.boxes[1].text.contains(dir.file(c.file))) << rec.boxes[1].text.toStdString();
            typeAtEnd(dayCell(20), QStringLiteral("typed"));
            save();
            EXPECT_EQ(dir.readBytes(c.file), c.bytes);
        }
    }
}

// A file saved as UTF-8 is converted to Shift-JIS only with consent, its original kept beside it, and a day
// whose characters Shift-JIS lacks is named. A row nobody touched keeps its bytes through a typed save.
TEST_F(DataFileKindWindowTest, AUtf8FileIsConvertedWithConsentAndKeptBeside)
{
    const std::string utf8 = "\xEF\xBB\xBF" + std::string("年,月,日,プレーン記事,画像パス\r\n")
        + "2026,04,12,日本語のメモ\r\n2026,04,13,한국어\r\n";
    for (const int answer : { int(msgbox::IdCancel), int(msgbox::IdOk) }) {
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.CSV.utf8"));
        dir.writeBytes("Hiyomi.CSV", utf8);
        rec.boxes.clear();
        rec.answers = { answer };
        open();
        ASSERT_FALSE(rec.boxes.empty());
        const QString question = rec.boxes[0].text;
        EXPECT_TRUE(question.contains(QStringLiteral("UTF-8")) && question.contains(dir.file("Hiyomi.CSV")))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("2026/04/13"))) << question.toStdString();
        EXPECT_FALSE(question.contains(QStringLiteral("2026/04/12"))) << question.toStdString();
        typeAtEnd(dayCell(20), QStringLiteral("typed"));
        save();
        if (answer == msgbox::IdCancel) {
            EXPECT_TRUE(dayCell(12)->toPlainText().isEmpty());
            EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), utf8);
            EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.CSV.utf8")));
            continue;
        }
        EXPECT_EQ(dayCell(12)->toPlainText(), QStringLiteral(u"日本語のメモ"));
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV.utf8"), utf8);
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
            plainFile(
                "2026,04,12," + sjisRaw("日本語のメモ") + "\r\n2026,04,13,???\r\n2026,04,20,typed\r\n"));
    }
}

// In plain mode a row the user did not edit keeps its bytes through a save, even bytes its cell cannot give
// back: one of the characters Shift-JIS spells twice, and a byte that is no Shift-JIS at all.
TEST_F(DataFileKindWindowTest, AnUntouchedPlainRowKeepsItsBytes)
{
    const std::string rows = "2026,04,10,a\x87\x90z\r\n2026,04,11,b\xFFz\r\n";
    open(rows);
    typeAtEnd(dayCell(20), QStringLiteral("typed"));
    save();
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile(rows + "2026,04,20,typed\r\n"));

    // An edited row takes what its cell holds.
    typeAtEnd(dayCell(10), QStringLiteral("!"));
    save();
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,10,a" + sjisRaw("≒") + "z!\r\n"), std::string::npos);
}

// Rich mode: a memo with plain text and no RTF shows its text, and typing adds to it.
TEST_F(DataFileKindWindowTest, ARichMemoWithoutRtfShowsItsPlainText)
{
    dir.writeBytes("m.hyrc", richFile("2026,04," + std::string(words::kMemoDay) + ",memo text,,\r\n"));
    startRich("m.hyrc");
    EXPECT_EQ(memoCell()->toPlainText(), QStringLiteral("memo text"));

    typeAtEnd(memoCell(), QStringLiteral(" more"));
    save();
    dlg.reset();
    startRich("m.hyrc");
    EXPECT_EQ(memoCell()->toPlainText(), QStringLiteral("memo text more"));
}

// A program folder whose name Shift-JIS cannot spell: the settings file names the data file relative to it,
// so typed text is saved and both programs find the file again.
TEST_F(DataFileKindWindowTest, AProgramFolderShiftJisCannotSpellKeepsItsDataFile)
{
    const QString folder = dir.file(QStringLiteral(u"andré"));
    ASSERT_TRUE(QDir().mkpath(folder));
    programinfo::overrideProgramFolder(folder);
    dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    ready();
    EXPECT_TRUE(rec.texts().join("|").contains(folder)) << rec.texts().join("|").toStdString();
    EXPECT_EQ(dlg->m_FilePath, "./Hiyomi.CSV");
    const ProfileFile ini(folder + QStringLiteral("/Hiyomi.INI"));
    EXPECT_EQ(ini.readString("Settings", "FilePath", {}, 1024), "./Hiyomi.CSV");

    typeAtEnd(dayCell(20), QStringLiteral("typed"));
    save();
    QFile f(folder + QStringLiteral("/Hiyomi.CSV"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), plainFile("2026,04,20,typed\r\n"));
    f.close();

    dlg.reset();
    rec.boxes.clear();
    dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    ready();
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
    EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("typed"));
}

// A FIFO where the data file should be, named at the start or chosen with Ctrl+O: the window neither waits on
// it nor takes it for a file; it says the file cannot be read, and the pipe stays a pipe.
TEST_F(DataFileKindWindowTest, AFifoAsTheDataFileHoldsNeitherTheStartNorTheOpenCommand)
{
    const QString fifo = dir.file("pipe.CSV");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto stillAFifo = [&] {
        struct stat st;
        return ::lstat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    FifoWatchdog watchdog(fifo);

    start(0, "pipe.CSV");
    EXPECT_FALSE(watchdog.released());
    EXPECT_TRUE(rec.texts().join("|").contains(QStringLiteral(u"通常のファイルではありません")))
        << rec.texts().join("|").toStdString();
    typeAtEnd(dayCell(20), QStringLiteral("typed"));
    save();
    EXPECT_TRUE(stillAFifo());

    dlg.reset();
    QFile::remove(dir.file("Hiyomi.INI"));
    open("2026,04,10,mine\r\n");
    rec.boxes.clear();
    answers = { fifo };
    QTest::keyClick(dayCell(20), Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(watchdog.released());
    EXPECT_EQ(dlg->m_FilePath, dataPath());
    EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral("mine"));
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_TRUE(rec.boxes.back().text.contains(QStringLiteral(u"を引き続き使います")));
    EXPECT_TRUE(stillAFifo());
}
