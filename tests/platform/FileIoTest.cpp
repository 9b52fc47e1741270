#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "platform/SystemErrorText.h"

#include "tests/common/FileSizeLimit.h"
#include "tests/common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A large old file is let go of apart from the write; the result is the same.
TEST(FileIo, AtomicWriteReplacesWholeFileAndKeepsPermissions)
{
    for (const std::string &old : {std::string("old contents that are longer"), std::string(3u << 20, 'x')}) {
        TempDir dir;
        const QString path = dir.file("Hiyomi.CSV");
        dir.writeBytes("Hiyomi.CSV", old);
        ::chmod(QFile::encodeName(path).constData(), 0640);
        const std::string replacement = old.size() > 100 ? std::string(2u << 20, 'y') : "new\r\n";
        ASSERT_TRUE(fileio::writeFileAtomic(path, replacement));
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), replacement);
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Hiyomi.CSV"}); // no temporary left
    }
}

// A data file kept in a folder shared by a group: each save puts a new file in its place, which stays the
// owner's and the group's with its mode, so the others can still write it. A backup copy and the file a
// conversion puts in the old one's place take the original's. (Giving a file to another owner takes the
// superuser, as the tests run.)
TEST(FileIo, EveryWriteKeepsTheOwnerGroupAndModeOfTheFileItStandsFor)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs the superuser";
    constexpr uid_t kOwner = 65534;
    constexpr gid_t kGroup = 50;
    TempDir dir;
    const QString path = dir.file("Hiyomi.CSV");
    dir.writeBytes("Hiyomi.CSV", "old\r\n");
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    const auto expectShared = [&](const QString &p) {
        SCOPED_TRACE(p.toStdString());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, kOwner);
        EXPECT_EQ(st.st_gid, kGroup);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
    };

    ASSERT_TRUE(fileio::writeFileAtomic(path, "new\r\n"));
    expectShared(path);
    fileio::Exchange exchange;
    ASSERT_TRUE(fileio::writeFileExchanging(path, "newer\r\n", 1 << 20, &exchange, [] { return true; }));
    if (exchange.exchanged)
        fileio::removeLeftover(exchange);
    expectShared(path);
    // An older backup of another mode and owner takes the data file's as well.
    dir.writeBytes("Hiyomi.CSV.bak", "older\r\n");
    ASSERT_TRUE(fileio::copyFile(path, path + QStringLiteral(".bak")));
    expectShared(path + QStringLiteral(".bak"));
    ASSERT_TRUE(fileio::writeFileAtomic(dir.file("Hiyomi.hyrc"), "x\r\n", nullptr, nullptr, nullptr, path));
    expectShared(dir.file("Hiyomi.hyrc"));
}

TEST(FileIo, FailuresAreReportedAndLeaveTheTargetAlone)
{
    TempDir dir;
    QString why;
    EXPECT_FALSE(fileio::writeFileAtomic(dir.file("no/such/folder/x.CSV"), "x", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(fileio::readWholeFile(dir.file("missing.CSV")).has_value());
    EXPECT_FALSE(fileio::readWholeFile(dir.path()).has_value()); // a folder is not a data file
    EXPECT_EQ(fileio::size(dir.file("missing.CSV")), -1);

    if (::geteuid() != 0) { // root writes anywhere
        dir.writeBytes("ro.CSV", "keep");
        ::chmod(QFile::encodeName(dir.path()).constData(), 0500);
        EXPECT_FALSE(fileio::writeFileAtomic(dir.file("ro.CSV"), "lost"));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        EXPECT_EQ(dir.readBytes("ro.CSV"), "keep");
    }
}

// A file made read-only keeps its bytes and mode through either kind of write, for root as well (the
// replacement by rename would need only the folder's permission); writable again, it is written. Nor does a
// write put a file in the place of a pipe or a folder.
TEST(FileIo, AReadOnlyFileIsNotReplaced)
{
    const std::vector<std::pair<const char *, std::function<bool(const QString &, int *)>>> writes {
        { "atomic", [](const QString &p, int *e) { return fileio::writeFileAtomic(p, "new", nullptr, e); } },
        { "exchanging",
            [](const QString &p, int *e) {
                fileio::Exchange ex;
                const bool ok = fileio::writeFileExchanging(p, "new", 100, &ex, {}, e);
                if (ok && ex.exchanged)
                    fileio::removeLeftover(ex);
                return ok;
            } },
    };
    for (const auto &[name, write] : writes) {
        for (const mode_t mode : { 0444, 0400, 0000 }) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(mode));
            TempDir dir;
            const QString path = dir.file("Hiyomi.CSV");
            dir.writeBytes("Hiyomi.CSV", "old");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
            int number = 0;
            EXPECT_FALSE(write(path, &number));
            EXPECT_EQ(number, EACCES);
            struct stat st
            {
            };
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
            EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), "old");
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Hiyomi.CSV" });
            EXPECT_TRUE(write(path, &number));
            EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), "new");
        }
        // A pipe another program reads, or a folder, under the name stays what it is.
        for (const bool pipe : { true, false }) {
            SCOPED_TRACE(std::string(name) + (pipe ? " pipe" : " folder"));
            TempDir dir;
            const QString path = dir.file("Hiyomi.CSV");
            if (pipe)
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else
                ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.CSV")));
            int number = 0;
            EXPECT_FALSE(write(path, &number));
            EXPECT_EQ(number, pipe ? ENODEV : EISDIR);
            struct stat st
            {
            };
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_TRUE(pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
            EXPECT_EQ(QDir(dir.path())
                          .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList { "Hiyomi.CSV" });
        }
    }
}

// A write cut short (here by a file-size limit, as a full disk would) must fail and leave the old file.
TEST(FileIo, ShortWriteFailsAndKeepsTheOldFile)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.CSV", "old");
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    const bool written = fileio::writeFileAtomic(dir.file("Hiyomi.CSV"), std::string(1000, 'x'));
    limit.lift();
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Hiyomi.CSV"});
}

// The caller learns what stopped a write: a full disk and a quota (injected: a test cannot fill a real one
// without changing the machine), a short write and a folder nobody may create files in (real).
TEST(FileIo, TheErrnoOfTheFailedStepIsCarriedOut)
{
    struct Case
    {
        const char *name;
        int injected; // 0: a real failure
        std::set<int> expected;
    };
    const Case cases[] = {
        { "disk full", ENOSPC, { ENOSPC } },
        { "quota", EDQUOT, { EDQUOT } },
        { "short write", 0, { EFBIG } },
        { "read-only folder", 0, { EACCES, EROFS } },
    };
    for (const Case &c : cases) {
        TempDir dir;
        dir.writeBytes("Hiyomi.CSV", "old");
        QString path = dir.file("Hiyomi.CSV");
        int number = -1;
        QString why;
        bool written = true;
        if (c.injected) {
            fileio::failWritesForTesting(c.injected);
            written = fileio::writeFileAtomic(path, "new", &why, &number);
            fileio::failWritesForTesting(0);
        } else if (c.expected.count(EFBIG)) {
            FileSizeLimit limit(16);
            ASSERT_TRUE(limit.active());
            written = fileio::writeFileAtomic(path, std::string(1000, 'x'), &why, &number);
        } else if (::geteuid() != 0) {
            ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
            written = fileio::writeFileAtomic(path, "new", &why, &number);
            ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        } else {
            // Permission bits do not stop root; sysfs refuses a new file to anyone (read-only where it is
            // mounted so).
            written = fileio::writeFileAtomic(QStringLiteral("/sys/Hiyomi.CSV"), "new", &why, &number);
        }
        EXPECT_FALSE(written) << c.name;
        EXPECT_TRUE(c.expected.count(number)) << c.name << ": " << number;
        EXPECT_FALSE(why.isEmpty()) << c.name;
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), "old") << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Hiyomi.CSV" })
            << c.name;
    }

    // A write that succeeds after one that failed says nothing went wrong.
    TempDir dir;
    int number = -1;
    EXPECT_TRUE(fileio::writeFileAtomic(dir.file("Hiyomi.CSV"), "new", nullptr, &number));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), "new");
}

TEST(FileIo, CopyRenameCreate)
{
    TempDir dir;
    dir.writeBytes("a", "AAA");
    dir.writeBytes("b", "BBBBBB");
    ASSERT_TRUE(fileio::copyFile(dir.file("a"), dir.file("b")));
    EXPECT_EQ(dir.readBytes("b"), "AAA");

    EXPECT_FALSE(fileio::renameNoReplace(dir.file("a"), dir.file("b")));
    EXPECT_EQ(dir.readBytes("a"), "AAA");
    ASSERT_TRUE(fileio::renameNoReplace(dir.file("a"), dir.file("a.rsv")));
    EXPECT_FALSE(fileio::exists(dir.file("a")));
    EXPECT_EQ(dir.readBytes("a.rsv"), "AAA");

    ASSERT_TRUE(fileio::createEmptyFile(dir.file("c")));
    EXPECT_EQ(fileio::size(dir.file("c")), 0);
    EXPECT_TRUE(fileio::isRegularFile(dir.file("c")));
    EXPECT_FALSE(fileio::isRegularFile(dir.path()));
    ASSERT_TRUE(fileio::removeFile(dir.file("c")));
    EXPECT_FALSE(fileio::removeFile(dir.file("c")));
}

TEST(FileIo, ModelPathsAreCp932)
{
    TempDir dir;
    const std::string model = dir.modelPath(QStringLiteral(u"日記.CSV"));
    ASSERT_TRUE(fileio::writeFileAtomic(fileio::pathFromModel(model), "x"));
    EXPECT_EQ(dir.readBytes(QStringLiteral(u"日記.CSV")), "x");
}

// What a failed file operation says reaches the user's boxes: it is Japanese, not the system's English. The
// settings file's reason for being unreadable is told the same way.
TEST(FileIo, AFailureIsToldInTheUsersWords)
{
    TempDir dir;
    dir.writeBytes("plain", "x"); // a path through a plain file: ENOTDIR, for root too
    const QString through = dir.file("plain/x.CSV");
    const QString expected = systemerror::text(ENOTDIR);
    QString why;
    EXPECT_FALSE(fileio::writeFileAtomic(through, "x", &why));
    EXPECT_EQ(why, expected);
    EXPECT_FALSE(fileio::writeNewFile(through, "x", &why));
    EXPECT_EQ(why, expected);
    EXPECT_FALSE(fileio::createEmptyFile(through, &why));
    EXPECT_EQ(why, expected);
    EXPECT_FALSE(fileio::readWholeFile(through, &why).has_value());
    EXPECT_EQ(why, expected);
    EXPECT_FALSE(fileio::readWholeFile(dir.path(), &why).has_value());
    EXPECT_EQ(why, QStringLiteral(u"通常のファイルではありません。"));
    QString reason;
    EXPECT_EQ(ProfileFile(dir.file("plain/Hiyomi.INI")).status(&reason), ProfileFile::Status::Unreadable);
    EXPECT_EQ(reason, expected);
    EXPECT_NE(expected, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
}

// A new file never takes a name something has: a file that is there keeps its bytes, and a link, even one to
// nothing in another folder, is neither followed nor replaced.
TEST(FileIo, ANewFileNeverTakesATakenName)
{
    TempDir dir, other;
    dir.writeBytes("file", "kept");
    const QString missing = other.file("missing");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(dir.file("link")).constData()),
        0);
    for (const char *name : { "file", "link" }) {
        SCOPED_TRACE(name);
        const QString path = dir.file(QString::fromLatin1(name));
        QString why;
        int number = 0;
        EXPECT_FALSE(fileio::createEmptyFile(path, &why));
        EXPECT_EQ(why, systemerror::text(EEXIST));
        EXPECT_FALSE(fileio::writeNewFile(path, "new", &why, &number));
        EXPECT_EQ(number, EEXIST);
        EXPECT_TRUE(fileio::nameTaken(path));
    }
    EXPECT_EQ(dir.readBytes("file"), "kept");
    EXPECT_TRUE(QFileInfo(dir.file("link")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Nothing was left behind either.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList { "file", "link" }));
}

} // namespace
