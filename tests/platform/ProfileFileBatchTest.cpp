// Writes collected in a batch: one replace of the file for all of them, and nothing half done when the
// writer dies on the way.
#include "platform/ProfileFile.h"

#include "tests/common/ReplaceCounter.h"
#include "tests/common/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// The flush watch of this test program (FileIoSafetyTest.cpp): it sees every fsync of a file.
namespace syncwatch {
extern bool watching;
extern QByteArray target;
extern std::function<void(int fd)> during;
} // namespace syncwatch

namespace {

const std::string kBefore = "[Settings]\r\nA=1\r\nB=2\r\n[Old]\r\nX=1\r\n[Tokuteibi@/d/H.CSV]\r\n00=x\r\n";

TEST(ProfileFileBatch, CollectsTheWritesAndPutsThemInOneReplaceKeepingTheOtherProgramsKeys)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.INI", kBefore);
    const QString path = dir.file("Hiyomi.INI");
    ReplaceCounter replaces(path);
    ASSERT_TRUE(replaces.watching());
    ProfileFile ini(path);
    {
        ProfileFile::Batch batch(ini);
        EXPECT_TRUE(ini.writeInt("Settings", "A", 10));
        EXPECT_TRUE(ini.writeString("New", "C", " 3 "));
        EXPECT_TRUE(ini.deleteKey("Settings", "B"));
        EXPECT_TRUE(ini.deleteSection("Old"));
        EXPECT_TRUE(ini.writeSection("Tokuteibi@/d/H.CSV", { { "00", "y" }, { "01", "z" } }));
        // A name that would break the file is refused at once; the rest of the batch goes on.
        EXPECT_FALSE(ini.writeString("Bad]", "K", "v"));
        EXPECT_FALSE(ini.writeString("Settings", "K=", "v"));

        // Reads through the batched file see its writes; the file is as it was.
        EXPECT_EQ(ini.readInt("Settings", "A", 0), 10);
        EXPECT_EQ(ini.readString("New", "C"), "3");
        EXPECT_FALSE(ini.hasKey("Settings", "B"));
        EXPECT_EQ(
            ini.readSection("Tokuteibi@/d/H.CSV"), (ProfileFile::Entries { { "00", "y" }, { "01", "z" } }));
        EXPECT_EQ(ini.sectionNames(), (std::vector<std::string> { "Settings", "Tokuteibi@/d/H.CSV", "New" }));
        EXPECT_EQ(ProfileFile(path).readInt("Settings", "A", 0), 1);
        EXPECT_EQ(dir.readBytes("Hiyomi.INI"), kBefore);
        EXPECT_EQ(replaces.count(), 0);

        // The other program writes meanwhile; the commit applies the batch to the file as it then stands.
        ProfileFile(path).writeInt("YearCalPos", "YearCalLeft", 5);
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(replaces.count(), 2);
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"),
        "[Settings]\r\nA=10\r\n[Tokuteibi@/d/H.CSV]\r\n00=y\r\n01=z\r\n[YearCalPos]\r\nYearCalLeft=5\r\n"
        "[New]\r\nC=3\r\n");

    // The commit ended the batch: the next write goes to the file at once.
    EXPECT_TRUE(ini.writeInt("Settings", "A", 11));
    EXPECT_EQ(replaces.count(), 3);
}

TEST(ProfileFileBatch, WritesNothingWithoutACommitOrAChange)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.INI", kBefore);
    const QString path = dir.file("Hiyomi.INI");
    ReplaceCounter replaces(path);
    ProfileFile ini(path);
    {
        ProfileFile::Batch dropped(ini);
        ini.writeInt("Settings", "A", 5);
        ini.deleteSection("Old");
    }
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), kBefore);
    {
        // Values as they are and deletes of what is not there change nothing: no replace.
        ProfileFile::Batch same(ini);
        ini.writeInt("Settings", "A", 1);
        ini.writeString("Settings", "B", "2 ");
        ini.deleteKey("None", "X");
        EXPECT_TRUE(same.commit());
        EXPECT_TRUE(same.commit()); // a second commit has nothing left
    }
    EXPECT_EQ(replaces.count(), 0);
    {
        // A copy is not part of the batch: it writes at once.
        ProfileFile::Batch batch(ini);
        ProfileFile copy = ini;
        copy.writeInt("Settings", "A", 7);
        EXPECT_EQ(replaces.count(), 1);
    }
    EXPECT_EQ(ini.readInt("Settings", "A", 0), 7);
}

// A writer killed while it writes the batch (here at a flush, between the temporary's last byte and the
// rename over the file) leaves every key old; one that got through leaves every key new. One write per
// key would leave a mixture after the second flush.
TEST(ProfileFileBatch, AWriterKilledOnTheWayLeavesAllOldOrAllNew)
{
    constexpr int kKeys = 12;
    for (int killAt = 1; killAt <= 3; ++killAt) {
        SCOPED_TRACE(killAt);
        TempDir dir;
        std::string before = "[Settings]\r\n";
        for (int k = 0; k < kKeys; ++k)
            before += "K" + std::to_string(k) + "=old\r\n";
        dir.writeBytes("Hiyomi.INI", before);
        const QString path = dir.file("Hiyomi.INI");

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int flushes = 0;
            syncwatch::target = QFile::encodeName(path);
            syncwatch::during = [&flushes, killAt](int) {
                if (++flushes == killAt)
                    ::raise(SIGKILL);
            };
            syncwatch::watching = true;
            ProfileFile ini(path);
            ProfileFile::Batch batch(ini);
            for (int k = 0; k < kKeys; ++k)
                ini.writeString("Settings", "K" + std::to_string(k), "new");
            ::_exit(batch.commit() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_EQ(killed, killAt == 1); // one flush of a file per batch
        EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

        const ProfileFile after(path);
        const std::string first = after.readString("Settings", "K0");
        EXPECT_EQ(first, killed ? "old" : "new");
        for (int k = 1; k < kKeys; ++k)
            EXPECT_EQ(after.readString("Settings", "K" + std::to_string(k)), first) << k;
    }
}

} // namespace

// After a write the next call reads what was written without parsing the file again; it must find exactly
// what a fresh read of the same bytes finds, damaged lines and all.
TEST(ProfileFileBatch, WhatAWriteLeavesReadsAsAFreshReadOfTheFile)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.INI",
        "junk line\r\n[Settings\r\nA = 1 \r\n=nokey\r\nlone\rcr=2\r\n\r\n[]\r\nE=\r\n[Tokuteibi@/d/H.CSV]\r\n"
        "00=x\r\n\r\n[settings]\r\nA=shadowed\r\nlast=no line end");
    const QString path = dir.file("Hiyomi.INI");
    ProfileFile ini(path);
    {
        ProfileFile::Batch batch(ini);
        ini.writeString("Settings", "A", "9");
        ini.writeString("Settings", "New", "n");
        ini.writeString("", "E", "e"); // refused: no section name
        ini.writeSection("Tokuteibi@/d/H.CSV", { { "00", "y" } });
        ini.writeString("Added", "K", "v");
        ini.deleteKey("settings", "last");
        ASSERT_TRUE(batch.commit());
    }
    ini.writeString("Added", "K2", "v2"); // a single write after the batch's, on what it left

    // The same bytes under another name are read and indexed afresh.
    dir.writeBytes("Fresh.INI", dir.readBytes("Hiyomi.INI"));
    const ProfileFile fresh(dir.file("Fresh.INI"));
    ASSERT_EQ(ini.sectionNames(), fresh.sectionNames());
    for (const std::string &section : fresh.sectionNames()) {
        SCOPED_TRACE(section);
        EXPECT_EQ(ini.readSection(section), fresh.readSection(section));
    }
    EXPECT_EQ(ini.readString("Settings", "A"), "9");
    EXPECT_EQ(ini.readString("Settings", "lone\rcr"), fresh.readString("Settings", "lone\rcr"));
    EXPECT_EQ(ini.readString("Added", "K2"), "v2");
}
