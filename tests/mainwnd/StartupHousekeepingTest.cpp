// What Hiyomi does at start before its window reads anything.
#include "mainwnd/StartupHousekeeping.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/WriterLock.h"

#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class StartupHousekeepingTest : public ::testing::Test
{
protected:
    void SetUp() override { programinfo::overrideProgramFolder(dir.path()); }
    void TearDown() override { programinfo::overrideProgramFolder(QString()); }

    void makeStale(const QString &name)
    {
        dir.writeBytes(name, "half a save");
        const timespec old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
        ::utimensat(AT_FDCWD, QFile::encodeName(dir.file(name)).constData(), old, 0);
    }

    QStringList hidden() const
    {
        return QDir(dir.path()).entryList({ QStringLiteral(".*") }, QDir::Files | QDir::Hidden);
    }

    TempDir dir;
    MessageRecorder rec;
};

TEST_F(StartupHousekeepingTest, UnreadableSettingsAreReportedOnce)
{
    QDir(dir.path()).mkpath(QStringLiteral("Hiyomi.INI")); // there, but no file to read
    startupHousekeeping();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(QStringLiteral(u"設定ファイルを読み込めません。\n")))
        << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[0].text.contains(dir.file("Hiyomi.INI")));
    // Why, in the user's words, and what to do.
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"理由：通常のファイルではありません。")))
        << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[0].text.endsWith(QStringLiteral(u"ヒヨミ！を起動し直してください。")));
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral(u"設定ファイルエラー"));
    EXPECT_EQ(rec.boxes[0].icon, msgbox::Icon::Warning);
}

TEST_F(StartupHousekeepingTest, SettingsThatCannotBeWrittenWithoutLossAreReported)
{
    dir.writeBytes("Hiyomi.INI", "[Settings]\r\nFilePath=/home/u/café/日記.CSV\r\n");
    startupHousekeeping();
    ASSERT_EQ(rec.boxes.size(), 1u);
    const QString &text = rec.boxes[0].text;
    EXPECT_TRUE(text.contains(dir.file("Hiyomi.INI")));
    EXPECT_TRUE(text.contains(QStringLiteral(u"Shift-JIS で表せない文字（é）"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(u"このファイルは書き換えません"))) << text.toStdString();
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral(u"設定ファイルエラー"));
}

TEST_F(StartupHousekeepingTest, ReadableOrAbsentSettingsSayNothing)
{
    startupHousekeeping();
    dir.writeText("Hiyomi.INI", "[Settings]\nRichMode=1\n");
    startupHousekeeping();
    EXPECT_TRUE(rec.boxes.empty());
}

// Interrupted saves of the settings, of the data file the settings name, and of its backup copy.
TEST_F(StartupHousekeepingTest, TemporariesOfInterruptedSavesAreRemoved)
{
    QDir(dir.path()).mkpath(QStringLiteral("diary"));
    dir.writeText("Hiyomi.INI", "[Settings]\nRichMode=1\nFilePath=diary/日記.hyrc\n");
    dir.writeBytes(QStringLiteral(u"diary/日記.hyrc"), "data");
    makeStale(".Hiyomi.INI.k3Jd9a");
    makeStale(QStringLiteral(u"diary/.日記.hyrc.Ab12Cd"));
    makeStale(QStringLiteral(u"diary/.日記.hyrc.bak.Ab12Cd"));
    makeStale(".Hiyomi.hyrc.Ab12Cd"); // the default file's, not the one in use: left alone
    startupHousekeeping();
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(hidden(), QStringList { ".Hiyomi.hyrc.Ab12Cd" });
    EXPECT_EQ(QDir(dir.file("diary")).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral(u"日記.hyrc") });
    EXPECT_EQ(dir.readBytes(QStringLiteral(u"diary/日記.hyrc")), "data");
}

TEST_F(StartupHousekeepingTest, WithoutSettingsTheDefaultDataFilesTemporariesGo)
{
    makeStale(".Hiyomi.CSV.Zz00Zz");
    startupHousekeeping();
    EXPECT_TRUE(hidden().isEmpty());
}

// A save killed a moment before this start left its temporary: it goes at once, as no copy is writing. While
// a copy writes (it holds the writers' lock), a young temporary may be its own and stays.
TEST_F(StartupHousekeepingTest, AKilledSavesTemporaryGoesAtOnceUnlessACopyIsWriting)
{
    dir.writeText("Hiyomi.INI", "[Settings]\nRichMode=0\nFilePath=a.CSV\n");
    dir.writeBytes("a.CSV", "data");
    dir.writeBytes(".a.CSV.Kill01", "half a save");
    dir.writeBytes(".a.CSV.bak.Kill02", "half a copy");
    {
        const WriterLock writing(dir.file("a.CSV"));
        ASSERT_TRUE(writing.held());
        startupHousekeeping();
        EXPECT_EQ(hidden().size(), 2) << hidden().join(' ').toStdString();
    }
    startupHousekeeping();
    EXPECT_TRUE(hidden().isEmpty()) << hidden().join(' ').toStdString();
    EXPECT_EQ(dir.readBytes("a.CSV"), "data");
    EXPECT_TRUE(rec.boxes.empty());
}

} // namespace
