// A settings file that is there but cannot be read, and changes made behind the reader's back.
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"

#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <linux/capability.h>
#include <mutex>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Permission bits do not stop root: while this lives, the calling thread reads and writes as the bits say.
class WithoutPermissionOverride
{
public:
    WithoutPermissionOverride()
    {
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::copy(std::begin(m_saved), std::end(m_saved), std::begin(reduced));
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride &) = delete;
    WithoutPermissionOverride &operator=(const WithoutPermissionOverride &) = delete;
    // False when root could not give up the override (then permission bits cannot make a file unreadable).
    bool effective() const { return ::geteuid() != 0 || m_active; }

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_active = false;
};

const std::string kSettings
    = "[Settings]\r\nFilePath=/home/u/Hiyomi.CSV\r\nRichMode=1\r\n[Tokuteibi@/home/u/Hiyomi.CSV]\r\n"
      "00=2024,1,1\r\n";

// A file that is there but cannot be read reads as defaults, and no write replaces it: writing would leave a
// file with one key where the user's settings were.
TEST(ProfileFileUnreadable, ReadsDefaultsAndRefusesEveryWrite)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &path)> make;
        std::function<bool(const QString &path)> unchanged;
    };
    const auto sameBytesAndMode = [](const QString &path) {
        struct stat st
        {
        };
        ::stat(native(path).constData(), &st);
        QFile f(path);
        ::chmod(native(path).constData(), 0600);
        const bool same = f.open(QIODevice::ReadOnly) && f.readAll().toStdString() == kSettings;
        return same && S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0;
    };
    const std::vector<Case> cases = {
        { "no read permission",
            [](const QString &path) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(kSettings.data(), static_cast<qint64>(kSettings.size()));
                f.close();
                ::chmod(native(path).constData(), 0);
            },
            sameBytesAndMode },
        { "a folder in its place", [](const QString &path) { QDir().mkpath(path); },
            [](const QString &path) { return QFileInfo(path).isDir(); } },
        { "a pipe in its place", [](const QString &path) { ::mkfifo(native(path).constData(), 0600); },
            [](const QString &path) {
                struct stat st
                {
                };
                return ::lstat(native(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.file("Hiyomi.INI");
        c.make(path);
        {
            WithoutPermissionOverride guard;
            if (!guard.effective()) {
                std::cout << "[  SKIPPED ] " << c.name << ": root keeps its permission override here\n";
                continue;
            }
            const ProfileFile ini(path);
            QString why;
            EXPECT_EQ(ini.status(&why), ProfileFile::Status::Unreadable);
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(ini.readString("Settings", "FilePath", "def"), "def");
            EXPECT_EQ(ini.readInt("Settings", "RichMode", 7), 7);
            EXPECT_FALSE(ini.hasKey("Settings", "RichMode"));
            EXPECT_TRUE(ini.sectionNames().empty());

            ProfileFile writable(path);
            EXPECT_FALSE(writable.writeString("Settings", "WindowLeft", "10"));
            EXPECT_FALSE(writable.writeInt("Settings", "RichMode", 0));
            EXPECT_FALSE(writable.writeSection("Tokuteibi@/home/u/Hiyomi.CSV", { { "00", "x" } }));
            EXPECT_FALSE(writable.deleteKey("Settings", "RichMode"));
            EXPECT_FALSE(writable.deleteSection("Settings"));
            ProfileFile::Batch batch(writable);
            writable.writeString("Settings", "WindowLeft", "10");
            EXPECT_FALSE(batch.commit());
        }
        EXPECT_TRUE(c.unchanged(path));
        EXPECT_EQ(QDir(dir.path())
                      .entryList(QDir::Files | QDir::Hidden | QDir::System)
                      .filter(QStringLiteral(".Hiyomi.INI.")),
            QStringList {}); // no temporary left
    }
}

TEST(ProfileFileUnreadable, AbsentIsNotUnreadable)
{
    TempDir dir;
    const ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_EQ(ini.status(), ProfileFile::Status::Absent);
    dir.writeBytes("Hiyomi.INI", kSettings);
    EXPECT_EQ(ini.status(), ProfileFile::Status::Readable);
}

void makeOld(const QString &path)
{
    const timespec times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ::utimensat(AT_FDCWD, native(path).constData(), times, 0);
}

// Every call sees the file as it stands, however the other program (or the user) changed it, and at once.
TEST(ProfileFileChanges, TheNextCallSeesEveryChange)
{
    struct Case
    {
        const char *name;
        bool oldFile; // the file was last changed long before the first read
        std::function<void(TempDir &)> change;
        const char *expected; // RichMode after the change, or nullptr: the default
    };
    const std::vector<Case> cases = {
        { "replaced by a rename", false,
            [](TempDir &d) { fileio::writeFileAtomic(d.file("Hiyomi.INI"), "[Settings]\r\nRichMode=2\r\n"); },
            "2" },
        { "rewritten in place, same size, at once", false,
            [](TempDir &d) { d.writeBytes("Hiyomi.INI", "[Settings]\r\nRichMode=3\r\n"); }, "3" },
        { "rewritten in place, same size, an old file", true,
            [](TempDir &d) { d.writeBytes("Hiyomi.INI", "[Settings]\r\nRichMode=4\r\n"); }, "4" },
        { "rewritten in place, same size and times", true,
            [](TempDir &d) {
                d.writeBytes("Hiyomi.INI", "[Settings]\r\nRichMode=5\r\n");
                makeOld(d.file("Hiyomi.INI"));
            },
            "5" },
        { "appended to", false,
            [](TempDir &d) { d.writeBytes("Hiyomi.INI", "[Settings]\r\nRichMode=1\r\n[A]\r\nB=1\r\n"); },
            "1" },
        { "removed", false, [](TempDir &d) { QFile::remove(d.file("Hiyomi.INI")); }, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.writeBytes("Hiyomi.INI", "[Settings]\r\nRichMode=1\r\n");
        if (c.oldFile)
            makeOld(dir.file("Hiyomi.INI"));
        const ProfileFile ini(dir.file("Hiyomi.INI"));
        ASSERT_EQ(ini.readString("Settings", "RichMode"), "1");
        ASSERT_EQ(ini.readString("Settings", "RichMode"), "1"); // now from what the first call kept
        c.change(dir);
        EXPECT_EQ(ini.readString("Settings", "RichMode", "none"), c.expected ? c.expected : "none");
    }
}

// The index a read uses finds what a walk through the file finds: the first section of a name, its keys up to
// the next section, names compared as the file's rules say.
TEST(ProfileFileChanges, LookUpsFollowTheFilesRules)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.INI",
        "[A]\r\nk=1\r\n[TOKUTEIBI@/d/X.CSV]\r\n00=x\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\nj=4\r\n"
        "[Tokuteibi@/d/x.csv]\r\n00=y\r\n  [ C ]  \r\n  k = 5 \r\n[D\r\nk=6");
    const ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_EQ(ini.readString("a", "K"), "1");
    EXPECT_FALSE(ini.hasKey("A", "j")); // only the first [A] counts
    EXPECT_EQ(ini.readSection("A"), (ProfileFile::Entries { { "k", "1" } }));
    EXPECT_EQ(ini.readString("tokuteibi@/d/X.CSV", "00"), "x");
    EXPECT_EQ(ini.readString("Tokuteibi@/d/x.csv", "00"), "y");
    EXPECT_FALSE(ini.hasKey("Tokuteibi@/D/X.CSV", "00"));
    EXPECT_EQ(ini.readString("C", "k"), "5");
    EXPECT_EQ(ini.readString("D", "k"), "6");
    EXPECT_EQ(ini.sectionNames(),
        (std::vector<std::string> { "A", "TOKUTEIBI@/d/X.CSV", "B", "a", "Tokuteibi@/d/x.csv", "C", "D" }));
}

} // namespace

namespace {

// A peer that hangs in the middle of a write keeps the settings file's lock. A write waits a bounded time,
// then gives up without touching the file and says which file and which program (here this one, through a
// descriptor of its own); later writes neither wait again nor say it again, and the first write after the
// peer let go goes through. Should a write wait on regardless, the holder lets go after a few seconds, so
// the test fails instead of hanging.
TEST(ProfileFileLock, AHeldLockIsWaitedForABoundedTimeAndItsHolderNamed)
{
    TempDir dir;
    const QString path = dir.file("Hiyomi.INI");
    dir.writeBytes("Hiyomi.INI", "[Settings]\r\nA=1\r\n");
    MessageRecorder rec;
    const int previousWait = ProfileFile::setLockWaitMs(300);

    const int holder = ::open(native(path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(4), [&] { return done; }))
            ::flock(holder, LOCK_UN);
    });

    ProfileFile ini(path);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ini.writeString("Settings", "B", "2"));
    EXPECT_FALSE(ini.writeString("Settings", "C", "3"));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), "[Settings]\r\nA=1\r\n");
    ASSERT_EQ(rec.boxes.size(), 1u) << rec.texts().join("|").toStdString();
    const QString said = rec.boxes[0].text;
    EXPECT_TRUE(said.contains(path)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(u"（番号 %1）").arg(::getpid()))) << said.toStdString();

    ::flock(holder, LOCK_UN);
    EXPECT_TRUE(ini.writeString("Settings", "D", "4"));
    EXPECT_EQ(ini.readString("Settings", "D", ""), "4");
    {
        const std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    ::close(holder);
    ProfileFile::setLockWaitMs(previousWait);
}

// The program holding the settings file named itself: a line break, a control character, a right-to-left
// override or bytes that are no UTF-8 in its name show as visible escapes, so the box keeps its lines and its
// reading order, and it still says what to do. The box speaks of programs, not of locks and processes.
TEST(ProfileFileLock, TheHoldersNameIsShownEscaped)
{
    struct Case
    {
        const char *name;
        QByteArray comm; // at most 15 bytes, as the kernel keeps a name
        QString shown;
    };
    const Case cases[] = {
        { "plain", "Nenrin", QStringLiteral(u"「Nenrin」") },
        { "line break", "two\nlines", QStringLiteral(u"「two\\nlines」") },
        { "right-to-left override",
            "\xE2\x80\xAE"
            "fdp.exe",
            QStringLiteral(u"「<U+202E>fdp.exe」") },
        { "bell, tab and backslash",
            "a\x07"
            "b\tc\\d",
            QStringLiteral(u"「a\\x07b\\tc\\\\d」") },
        { "not UTF-8",
            "\xFF\xFE"
            "ab",
            QStringLiteral(u"「\\xFF\\xFEab」") },
    };
    char ownName[32] = {};
    ASSERT_EQ(::prctl(PR_GET_NAME, ownName), 0);
    const int previousWait = ProfileFile::setLockWaitMs(50);
    QString plainBox;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir; // a folder of its own: a lock once given up is not waited for again
        const QString path = dir.file("Hiyomi.INI");
        const int holder = ::open(native(path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        ASSERT_EQ(::prctl(PR_SET_NAME, c.comm.constData()), 0);
        MessageRecorder rec;
        EXPECT_FALSE(ProfileFile(path).writeString("Settings", "A", "1"));
        ::prctl(PR_SET_NAME, ownName);
        ::close(holder);

        ASSERT_EQ(rec.boxes.size(), 1u);
        const QString said = rec.boxes[0].text;
        EXPECT_TRUE(said.contains(c.shown)) << said.toStdString();
        EXPECT_TRUE(said.contains(path)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral(u"終了してから"))) << said.toStdString();
        for (const QString &jargon :
            { QStringLiteral(u"ロック"), QStringLiteral(u"プロセス"), QStringLiteral("pid") })
            EXPECT_FALSE(said.contains(jargon)) << said.toStdString();
        for (const QChar ch : said)
            EXPECT_TRUE(ch == u'\n'
                || (ch.category() != QChar::Other_Control && ch.category() != QChar::Other_Format))
                << "U+" << std::hex << int(ch.unicode());
        // Every box has the lines of the plain name's box.
        if (plainBox.isEmpty())
            plainBox = said;
        EXPECT_EQ(said.count(QLatin1Char('\n')), plainBox.count(QLatin1Char('\n'))) << said.toStdString();
    }
    ProfileFile::setLockWaitMs(previousWait);
}

} // namespace
