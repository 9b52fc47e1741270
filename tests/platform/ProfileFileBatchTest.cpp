// Writes collected in a batch: one replace of the file for all of them, and nothing half done when the
// writer dies on the way. Writes held back on a file for a while: none lost, none out of order.
#include "platform/ProfileFile.h"

#include "tests/common/MessageRecorder.h"
#include "tests/common/ReplaceCounter.h"
#include "tests/common/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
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

// Every write of this program to the held file, through any ProfileFile and a batch's commit among them,
// waits for the release and goes in then, in one replace and in the order made, onto what the other program
// wrote meanwhile; every read of this program sees it before.
TEST(ProfileFileHold, HoldsThisProgramsWritesUntilTheReleasePutsThemInInOrder)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.INI", kBefore);
    const QString path = dir.file("Hiyomi.INI");
    ReplaceCounter replaces(path);
    ASSERT_TRUE(replaces.watching());
    // The other program: it writes when told to.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        char byte = 0;
        const bool told = ::read(go[0], &byte, 1) == 1;
        ::_exit(told && ProfileFile(path).writeInt("YearCalPos", "YearCalLeft", 5) ? 0 : 1);
    }
    ::close(go[0]);
    ProfileFile a(path), b(path);
    {
        ProfileFile::Hold hold(path);
        EXPECT_TRUE(a.writeInt("Settings", "A", 10));
        EXPECT_TRUE(b.deleteKey("Settings", "A")); // order matters: the key goes, then comes back below
        EXPECT_TRUE(a.deleteSection("Old"));
        {
            ProfileFile::Batch batch(b);
            b.writeInt("Settings", "A", 12);
            b.writeSection("Tokuteibi@/d/H.CSV", { { "00", "y" } });
            EXPECT_TRUE(batch.commit());
        }
        EXPECT_TRUE(a.writeString("Recent File", "0", "/d/H.CSV"));
        EXPECT_FALSE(a.writeString("Bad]", "K", "v"));

        const ProfileFile reader(path);
        EXPECT_EQ(reader.readInt("Settings", "A", 0), 12);
        EXPECT_EQ(reader.readString("Recent File", "0"), "/d/H.CSV");
        EXPECT_EQ(reader.sectionNames(),
            (std::vector<std::string> { "Settings", "Tokuteibi@/d/H.CSV", "Recent File" }));
        EXPECT_EQ(dir.readBytes("Hiyomi.INI"), kBefore);
        EXPECT_EQ(replaces.count(), 0);

        // The other program's write is not held: it goes in at once.
        ASSERT_EQ(::write(go[1], "w", 1), 1);
        ::close(go[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(other, &status, 0), other);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(replaces.count(), 1);
        EXPECT_EQ(reader.readInt("YearCalPos", "YearCalLeft", 0), 5);
        EXPECT_EQ(reader.readInt("Settings", "A", 0), 12);

        EXPECT_TRUE(hold.release());
        EXPECT_EQ(replaces.count(), 2);
        EXPECT_EQ(dir.readBytes("Hiyomi.INI"),
            "[Settings]\r\nB=2\r\nA=12\r\n[Tokuteibi@/d/H.CSV]\r\n00=y\r\n[YearCalPos]\r\nYearCalLeft=5\r\n"
            "[Recent File]\r\n0=/d/H.CSV\r\n");
        // Released: the next write goes in at once.
        EXPECT_TRUE(a.writeInt("Settings", "B", 3));
        EXPECT_EQ(replaces.count(), 3);
    }
    EXPECT_EQ(replaces.count(), 3);

    // A hold that ends without a release writes what it holds as it ends.
    {
        ProfileFile::Hold hold(path);
        a.writeInt("Settings", "B", 4);
    }
    EXPECT_EQ(ProfileFile(path).readInt("Settings", "B", 0), 4);
    EXPECT_EQ(replaces.count(), 4);

    // Held twice (two windows at once): each release writes what is held by then; the file is let go by the
    // second.
    {
        ProfileFile::Hold first(path), second(path);
        a.writeInt("Settings", "B", 5);
        EXPECT_TRUE(first.release());
        EXPECT_EQ(replaces.count(), 5);
        a.writeInt("Settings", "B", 6);
        EXPECT_EQ(replaces.count(), 5);
        EXPECT_TRUE(second.release());
        EXPECT_EQ(replaces.count(), 6);
        a.writeInt("Settings", "B", 7);
        EXPECT_EQ(replaces.count(), 7);
    }
    EXPECT_NE(dir.readBytes("Hiyomi.INI").find("B=7\r\n"), std::string::npos);
}

// A release that another program's lock keeps out past the wait names it once and loses nothing: the writes,
// and those made after it, stay held for the next release, which no longer waits for that lock.
TEST(ProfileFileHold, AReleaseKeptOutByAnotherProgramsLockKeepsTheWritesForTheNextOne)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.INI", kBefore);
    const QString path = dir.file("Hiyomi.INI");
    MessageRecorder rec;
    const int previousWait = ProfileFile::setLockWaitMs(100);
    // A descriptor of its own takes the lock as another program would.
    const int holder
        = ::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    ProfileFile ini(path);
    ProfileFile::Hold hold(path);
    ini.writeInt("Settings", "A", 10);
    EXPECT_FALSE(hold.release());
    ASSERT_EQ(rec.boxes.size(), 1u);
    // The writes are tried again on their own: the box must not send the user to change them again.
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"自動的に保存されます"))) << rec.boxes[0].text.toStdString();
    EXPECT_FALSE(rec.boxes[0].text.contains(QStringLiteral(u"もう一度変更"))) << rec.boxes[0].text.toStdString();
    ini.writeInt("Settings", "B", 20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(hold.release());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50)); // no second wait
    EXPECT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), kBefore);
    EXPECT_EQ(ini.readInt("Settings", "A", 0), 10);

    ::flock(holder, LOCK_UN);
    ::close(holder);
    EXPECT_TRUE(hold.release());
    const ProfileFile after(dir.file("Hiyomi.INI"));
    EXPECT_EQ(after.readInt("Settings", "A", 0), 10);
    EXPECT_EQ(after.readInt("Settings", "B", 0), 20);
    EXPECT_TRUE(after.hasKey("Old", "X"));
    ProfileFile::setLockWaitMs(previousWait);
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

// A file no write can change as it stands takes no write into a hold: the write fails at once, so its caller
// says so, instead of looking done until a release that can never write it.
TEST(ProfileFileHold, AFileNoWriteCanChangeTakesNoneIntoTheHold)
{
    TempDir dir;
    const QString path = dir.file("Hiyomi.INI");
    const std::string lossy = "[Settings]\r\nFilePath=/home/u/café/日記.CSV\r\n";
    dir.writeBytes("Hiyomi.INI", lossy);
    ProfileFile ini(path);
    {
        ProfileFile::Hold hold(path);
        EXPECT_FALSE(ini.writeInt("Settings", "A", 10));
        EXPECT_EQ(ini.readInt("Settings", "A", 0), 0);
    }
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), lossy);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    ProfileFile::Hold hold(path);
    EXPECT_FALSE(ini.writeInt("Settings", "A", 10));
}
