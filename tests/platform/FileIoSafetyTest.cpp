// Saves through symbolic links, the folder flush after the rename, and the clean-up of what interrupted saves
// left behind.
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"

#include "tests/common/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <vector>

// Every fsync of this test program passes through here, so a test can see which files and folders were
// flushed, and in what state the target was at that moment.
namespace syncwatch {
struct Sync
{
    bool folder = false;
    ino_t inode = 0;
    ino_t targetInode = 0; // of the watched path when the flush happened
};
bool watching = false;
QByteArray target;
std::vector<Sync> syncs;
std::function<void(int fd)> during; // called at the flush of a file (not a folder)
} // namespace syncwatch

extern "C" int fsync(int fd)
{
    if (syncwatch::watching) {
        struct stat st
        {
        }, t {};
        ::fstat(fd, &st);
        ::lstat(syncwatch::target.constData(), &t);
        syncwatch::syncs.push_back({ S_ISDIR(st.st_mode), st.st_ino, t.st_ino });
        if (!S_ISDIR(st.st_mode) && syncwatch::during)
            syncwatch::during(fd);
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString &path, bool follow = true)
{
    struct stat st
    {
    };
    if (follow)
        ::stat(native(path).constData(), &st);
    else
        ::lstat(native(path).constData(), &st);
    return st;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A save through a link writes the file the link names, in that file's folder, keeping its mode; the link
// stays a link.
TEST(FileIoLinks, WritesTheFileALinkNames)
{
    struct Case
    {
        const char *name;
        QString link; // relative to the folder "links"
        QString linkTarget; // what the link holds
        QString file; // the file finally written, relative to the temporary folder
        bool fileExists;
    };
    const std::vector<Case> cases = {
        { "relative link into another folder", "Hiyomi.INI", "../real/Hiyomi.INI", "real/Hiyomi.INI", true },
        { "absolute link", "data.CSV", "@/real/data.CSV", "real/data.CSV", true },
        { "link to a link", "chain.hyrc", "step.hyrc", "real/chain.hyrc", true },
        { "dangling link", "new.CSV", "../real/new.CSV", "real/new.CSV", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("links"));
        QDir(dir.path()).mkpath(QStringLiteral("real"));
        const QString file = dir.file(c.file);
        if (c.fileExists) {
            dir.writeBytes(c.file, "old");
            ::chmod(native(file).constData(), 0604);
        }
        QString linkTarget = c.linkTarget;
        linkTarget.replace(QStringLiteral("@"), dir.path());
        const QString link = dir.file(QStringLiteral("links/") + c.link);
        if (QString(c.name) == QStringLiteral("link to a link")) {
            ASSERT_EQ(::symlink(native(dir.file(QStringLiteral("real/chain.hyrc"))).constData(),
                          native(dir.file(QStringLiteral("links/step.hyrc"))).constData()),
                0);
        }
        ASSERT_EQ(::symlink(native(linkTarget).constData(), native(link).constData()), 0);
        const QStringList linkFolderBefore = entries(dir.file(QStringLiteral("links")));

        syncwatch::syncs.clear();
        syncwatch::target = native(file);
        syncwatch::watching = true;
        QString why;
        const bool written = fileio::writeFileAtomic(link, "new contents", &why);
        syncwatch::watching = false;
        ASSERT_TRUE(written) << why.toStdString();

        EXPECT_TRUE(S_ISLNK(statOf(link, false).st_mode));
        EXPECT_EQ(dir.readBytes(c.file), "new contents");
        if (c.fileExists) {
            EXPECT_EQ(statOf(file).st_mode & 07777, 0604u);
        }
        EXPECT_EQ(entries(dir.file(QStringLiteral("links"))), linkFolderBefore); // nothing left or made there
        EXPECT_EQ(entries(dir.file(QStringLiteral("real"))), QStringList { QFileInfo(file).fileName() });
        // The folder flushed is the one the file is in.
        ASSERT_FALSE(syncwatch::syncs.empty());
        EXPECT_TRUE(syncwatch::syncs.back().folder);
        EXPECT_EQ(syncwatch::syncs.back().inode, statOf(dir.file(QStringLiteral("real"))).st_ino);
    }
}

TEST(FileIoLinks, SettingsAndBackupCopiesGoThroughLinksToo)
{
    TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("real"));
    dir.writeText("real/Hiyomi.INI", "[Settings]\nRichMode=1\n");
    dir.writeBytes("real/Hiyomi.CSV", "records");
    ASSERT_EQ(::symlink("real/Hiyomi.INI", native(dir.file("Hiyomi.INI")).constData()), 0);
    ASSERT_EQ(::symlink("real/Hiyomi.CSV.bak", native(dir.file("Hiyomi.CSV.bak")).constData()), 0);

    ProfileFile ini(dir.file("Hiyomi.INI"));
    ASSERT_TRUE(ini.writeString("Settings", "FileBackup", "1"));
    EXPECT_TRUE(S_ISLNK(statOf(dir.file("Hiyomi.INI"), false).st_mode));
    EXPECT_EQ(dir.readBytes("real/Hiyomi.INI"), sjis("[Settings]\nRichMode=1\nFileBackup=1\n"));

    ASSERT_TRUE(fileio::copyFile(dir.file("real/Hiyomi.CSV"), dir.file("Hiyomi.CSV.bak")));
    EXPECT_TRUE(S_ISLNK(statOf(dir.file("Hiyomi.CSV.bak"), false).st_mode));
    EXPECT_EQ(dir.readBytes("real/Hiyomi.CSV.bak"), "records");
}

TEST(FileIoLinks, ALoopOfLinksFailsAndChangesNothing)
{
    TempDir dir;
    ASSERT_EQ(::symlink("b", native(dir.file("a")).constData()), 0);
    ASSERT_EQ(::symlink("a", native(dir.file("b")).constData()), 0);
    QString why;
    EXPECT_FALSE(fileio::writeFileAtomic(dir.file("a"), "x", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(entries(dir.path()), (QStringList { "a", "b" }));
}

// The file is flushed before the rename and the folder after it, so the rename itself is on disk when the
// save is reported done.
TEST(FileIoDurability, TheFolderIsFlushedAfterTheRename)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.hyrc", "old");
    const QString path = dir.file("Hiyomi.hyrc");
    syncwatch::syncs.clear();
    syncwatch::target = native(path);
    syncwatch::watching = true;
    const bool written = fileio::writeFileAtomic(path, "new");
    syncwatch::watching = false;
    ASSERT_TRUE(written);

    const ino_t newInode = statOf(path).st_ino;
    ASSERT_EQ(syncwatch::syncs.size(), 2u);
    EXPECT_FALSE(syncwatch::syncs[0].folder);
    EXPECT_EQ(syncwatch::syncs[0].inode, newInode); // the new file's bytes, while still under its own name
    EXPECT_NE(syncwatch::syncs[0].targetInode, newInode);
    EXPECT_TRUE(syncwatch::syncs[1].folder);
    EXPECT_EQ(syncwatch::syncs[1].inode, statOf(dir.path()).st_ino);
    EXPECT_EQ(syncwatch::syncs[1].targetInode, newInode); // after the rename
}

void makeOld(const QString &path)
{
    const timespec times[2] = { { 1000000000, 0 }, { 1000000000, 0 } }; // 2001
    ::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Interrupted saves leave ".name.XXXXXX" beside the file; only those (of this file, regular, ours, not in
// use by a save under way) are removed.
TEST(FileIoTemporaries, StaleTemporariesOfTheFileAreRemovedAndNothingElse)
{
    TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("real"));
    dir.writeBytes("Hiyomi.hyrc", "data");
    dir.writeBytes("real/Hiyomi.INI", "settings");
    ASSERT_EQ(::symlink("real/Hiyomi.INI", native(dir.file("Hiyomi.INI")).constData()), 0);
    const QStringList stale = { ".Hiyomi.hyrc.a1B2c3", ".Hiyomi.hyrc.ZZZZZZ" };
    const QStringList kept = {
        "Hiyomi.hyrc.a1B2c3", // no leading dot
        ".Hiyomi.hyrc.a1B2c", // five characters
        ".Hiyomi.hyrc.a1B2c34", // seven
        ".Hiyomi.hyrc.a1-2c3", // not mkstemp's alphabet
        ".Hiyomi.hyrc.bak.a1B2c3", // another file's
        ".Other.hyrc.a1B2c3",
        ".Hiyomi.hyrc.f0lder", // a folder
        ".Hiyomi.hyrc.l1nkXX", // a link
        ".Hiyomi.hyrc.fresh1", // made a moment ago
        ".Hiyomi.hyrc.inUse1", // a save under way holds it
    };
    for (const QString &name : stale + kept) {
        if (name.endsWith(QStringLiteral("f0lder")))
            QDir(dir.path()).mkpath(name);
        else if (name.endsWith(QStringLiteral("l1nkXX")))
            ::symlink("Hiyomi.hyrc", native(dir.file(name)).constData());
        else
            dir.writeBytes(name, "partial");
        if (!name.endsWith(QStringLiteral("fresh1")))
            makeOld(dir.file(name));
    }
    const int inUse = ::open(native(dir.file(".Hiyomi.hyrc.inUse1")).constData(), O_RDWR);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);
    // Beside a link's file too.
    dir.writeBytes("real/.Hiyomi.INI.Qw3rty", "partial");
    makeOld(dir.file("real/.Hiyomi.INI.Qw3rty"));
    dir.writeBytes(".Hiyomi.INI.As4dfg", "partial");
    makeOld(dir.file(".Hiyomi.INI.As4dfg"));

    fileio::removeStaleTemporaries(dir.file("Hiyomi.hyrc"));
    fileio::removeStaleTemporaries(dir.file("Hiyomi.INI"));
    ::close(inUse);

    QStringList expected = kept;
    expected << "Hiyomi.hyrc"
             << "Hiyomi.INI"
             << "real";
    expected.sort();
    EXPECT_EQ(entries(dir.path()), expected);
    EXPECT_EQ(entries(dir.file("real")), QStringList { "Hiyomi.INI" });
    EXPECT_EQ(dir.readBytes("Hiyomi.hyrc"), "data");
}

// A clean-up that runs while a save is under way (another program starting) leaves the save's temporary
// alone, however old it looks.
TEST(FileIoTemporaries, ASaveUnderWayKeepsItsTemporary)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.CSV", "old");
    const QString path = dir.file("Hiyomi.CSV");
    syncwatch::syncs.clear();
    syncwatch::target = native(path);
    syncwatch::during = [&](int fd) {
        const timespec old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
        ::futimens(fd, old);
        fileio::removeStaleTemporaries(path);
    };
    syncwatch::watching = true;
    const bool written = fileio::writeFileAtomic(path, "new");
    syncwatch::watching = false;
    syncwatch::during = nullptr;
    EXPECT_TRUE(written);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), "new");
}

} // namespace
