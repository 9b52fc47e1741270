#include "platform/ProfileFile.h"

#include "tests/common/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class ProfileFileTest : public ::testing::Test
{
protected:
    TempDir dir;
    ProfileFile ini{dir.file("Hiyomi.INI")};
};

TEST_F(ProfileFileTest, MissingFileReadsAsEmpty)
{
    EXPECT_EQ(ini.readString("Settings", "FilePath", "def"), "def");
    EXPECT_EQ(ini.readInt("Settings", "RichMode", 7), 7);
    EXPECT_TRUE(ini.sectionNames().empty());
    EXPECT_TRUE(ini.readSection("Settings").empty());
}

TEST_F(ProfileFileTest, WritesCp932WithCrLfAndReadsBack)
{
    ASSERT_TRUE(ini.writeString("Settings", "FilePath", sjisRaw("/home/u/日記.CSV")));
    ASSERT_TRUE(ini.writeString("Settings", "RichMode", "1"));
    ASSERT_TRUE(ini.writeString("Hyouji", "KijiFont", sjisRaw("ＭＳ Ｐゴシック")));
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"),
              sjis("[Settings]\nFilePath=/home/u/日記.CSV\nRichMode=1\n[Hyouji]\nKijiFont=ＭＳ Ｐゴシック\n"));
    EXPECT_EQ(ini.readString("settings", "filepath"), sjisRaw("/home/u/日記.CSV"));
    EXPECT_EQ(ini.readInt("SETTINGS", "RichMode", 0), 1);
    ASSERT_TRUE(ini.writeString("Settings", "richmode", "0"));
    EXPECT_EQ(ini.readInt("Settings", "RichMode", 5), 0);
    EXPECT_EQ(ini.readSection("Settings").size(), 2u);
}

TEST_F(ProfileFileTest, ReadLimitCutsAtCharacterBoundary)
{
    dir.writeText("Hiyomi.INI", "[S]\nK=  あいう  \nN=-42x\nE=abc\nB=4294967295\n");
    EXPECT_EQ(ini.readString("S", "K"), sjisRaw("あいう"));
    EXPECT_EQ(ini.readString("S", "K", {}, 6), sjisRaw("あい"));
    EXPECT_EQ(ini.readString("S", "K", {}, 5), sjisRaw("あい"));
    EXPECT_EQ(ini.readString("S", "K", {}, 4), sjisRaw("あ"));
    EXPECT_EQ(ini.readInt("S", "N", 0), -42);
    EXPECT_EQ(ini.readInt("S", "E", 9), 0);
    EXPECT_EQ(static_cast<unsigned>(ini.readInt("S", "B", 0)), 4294967295u);
}

TEST_F(ProfileFileTest, TokuteibiSectionPathsCompareExactly)
{
    ASSERT_TRUE(ini.writeString("Tokuteibi@/a/Hiyomi.CSV", "00", "x"));
    ASSERT_TRUE(ini.writeString("Tokuteibi@/a/hiyomi.csv", "00", "y"));
    EXPECT_EQ(ini.readString("TOKUTEIBI@/a/Hiyomi.CSV", "00"), "x");
    EXPECT_EQ(ini.readString("Tokuteibi@/a/hiyomi.csv", "00"), "y");
    EXPECT_EQ(ini.sectionNames().size(), 2u);
}

TEST_F(ProfileFileTest, DeleteKeySectionAndWholeSectionWrite)
{
    dir.writeText("Hiyomi.INI", "; kept\n[A]\n00=a\n01=b\n\n[B]\nk=v\n");
    ASSERT_TRUE(ini.deleteKey("A", "00"));
    EXPECT_EQ(ini.readString("A", "00", "gone"), "gone");
    ASSERT_TRUE(ini.writeSection("A", {{"00", "x"}, {"01", "y"}, {"02", "z"}}));
    ASSERT_TRUE(ini.writeString("B", "k2", "v2"));
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), sjis("; kept\n[A]\n00=x\n01=y\n02=z\n\n[B]\nk=v\nk2=v2\n"));
    ASSERT_TRUE(ini.deleteSection("a"));
    EXPECT_EQ(ini.sectionNames(), std::vector<std::string>{"B"});
    EXPECT_TRUE(ini.deleteKey("missing", "k")); // nothing to do is not a failure
}

TEST_F(ProfileFileTest, RefusesNamesThatWouldBreakTheFile)
{
    EXPECT_FALSE(ini.writeString("A]", "k", "v"));
    EXPECT_FALSE(ini.writeString("A\r\nB", "k", "v"));
    EXPECT_FALSE(ini.writeString("A", "k=1", "v"));
    EXPECT_FALSE(ini.writeString("A", "k", "v\nX=1"));
    EXPECT_FALSE(ini.writeString("", "k", "v"));
    EXPECT_FALSE(ini.writeSection("A", {{"ok", "v"}, {"bad=", "v"}}));
    EXPECT_TRUE(ini.sectionNames().empty());
}

TEST_F(ProfileFileTest, DamagedFileReadsWhatItCan)
{
    std::string junk(1, '\0');
    junk += "\xFF\xFE[[[\r\n[Settings\r\nnoequals\r\nRichMode=1\r\n=novalue\r\n[";
    junk.push_back('\0');
    junk += "\x81";
    dir.writeBytes("Hiyomi.INI", junk);
    EXPECT_EQ(ini.readInt("Settings", "RichMode", 0), 1);
    EXPECT_NO_THROW(ini.sectionNames());
    ASSERT_TRUE(ini.writeString("Settings", "FileBackup", "1"));
    EXPECT_EQ(ini.readInt("Settings", "RichMode", 0), 1);
    EXPECT_EQ(ini.readInt("Settings", "FileBackup", 0), 1);
}

// A file an editor saved with a UTF-8 byte-order mark: the mark hides no section, and a write leaves one
// section of that name, without the mark.
TEST_F(ProfileFileTest, AByteOrderMarkHidesNoSection)
{
    dir.writeBytes("Hiyomi.INI", "\xEF\xBB\xBF[Settings]\r\nFilePath=/a/b.CSV\r\n[Hyouji]\r\nX=1\r\n");
    EXPECT_EQ(ini.readString("Settings", "FilePath"), "/a/b.CSV");
    ASSERT_TRUE(ini.writeString("Settings", "RichMode", "1"));
    EXPECT_EQ(
        dir.readBytes("Hiyomi.INI"), "[Settings]\r\nFilePath=/a/b.CSV\r\nRichMode=1\r\n[Hyouji]\r\nX=1\r\n");
}

// A file an editor saved as UTF-8 reads as the program's own: its Japanese path and the specific days
// under it come through. A write puts the file in Shift-JIS and keeps its bytes as they were beside it.
TEST_F(ProfileFileTest, AFileSavedAsUtf8ReadsInShiftJisAndKeepsItsOriginal)
{
    const std::string utf8
        = "[Settings]\r\nFilePath=/home/u/日記.CSV\r\n[Tokuteibi@/home/u/日記.CSV]\r\n00=誕生日 ①\r\n";
    dir.writeBytes("Hiyomi.INI", utf8);
    EXPECT_EQ(ini.readString("Settings", "FilePath"), sjisRaw("/home/u/日記.CSV"));
    EXPECT_EQ(ini.readString(sjisRaw("Tokuteibi@/home/u/日記.CSV"), "00").substr(0, 6), sjisRaw("誕生日"));
    ASSERT_TRUE(ini.writeString("Settings", "RichMode", "1"));
    const std::string head = sjis("[Settings]\nFilePath=/home/u/日記.CSV\nRichMode=1\n");
    EXPECT_EQ(dir.readBytes("Hiyomi.INI").substr(0, head.size()), head);
    EXPECT_EQ(dir.readBytes("Hiyomi.INI.utf8"), utf8);
    // The kept original holds the user's notes as the file did: the user's alone, whatever the file's mode.
    EXPECT_EQ(QFileInfo(dir.file("Hiyomi.INI.utf8")).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Written once in Shift-JIS, the file is the program's own again: the next write keeps no second copy.
    ASSERT_TRUE(ini.writeString("Settings", "RichMode", "0"));
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.INI.utf8.2")));
}

// A UTF-8 file with characters Shift-JIS lacks (a folder named with an accented letter) is read, those
// characters as '?', and never written: a write would store the path mangled. Its own bytes stay as they are.
TEST_F(ProfileFileTest, AUtf8FileWithCharactersShiftJisLacksIsReadAndNeverWritten)
{
    const std::string utf8
        = "\xEF\xBB\xBF[Settings]\r\nFilePath=/home/u/café/日記.CSV\r\n[Recent File]\r\n0=/𠮷/a.CSV\r\n";
    dir.writeBytes("Hiyomi.INI", utf8);
    QString why;
    EXPECT_EQ(ini.status(&why), ProfileFile::Status::Lossy);
    EXPECT_TRUE(why.contains(QStringLiteral(u"（é𠮷）"))) << why.toStdString();
    EXPECT_EQ(ini.readString("Settings", "FilePath"), sjisRaw("/home/u/caf?/日記.CSV"));
    EXPECT_FALSE(ini.writeString("Settings", "RichMode", "1"));
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), utf8);
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.INI.utf8")));
}

// Two processes writing different keys of one file at the same moment lose nothing.
TEST_F(ProfileFileTest, ConcurrentWritersFromTwoProcessesLoseNothing)
{
    constexpr int kKeys = 60;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            ProfileFile mine(dir.file("Hiyomi.INI"));
            bool ok = true;
            for (int i = 0; i < kKeys; ++i)
                ok = mine.writeString(c == 0 ? "YearCalPos" : "Settings", "K" + std::to_string(i), std::to_string(i)) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ini.readSection("YearCalPos").size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(ini.readSection("Settings").size(), static_cast<std::size_t>(kKeys));
}

} // namespace
