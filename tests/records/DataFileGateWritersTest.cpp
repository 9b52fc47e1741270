// Writers side by side on one data file: another program writing between the gate's last look and its
// write, copies of this program writing through the gate at once, files that recover after a refusal.
#include "records/DataFileGate.h"

#include "platform/FileIo.h"
#include "platform/WriterLock.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/OutsideChanges.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Every fsync of this test program passes here, so a test can act in the moment between the gate's last
// look and its rename: the write of the temporary is flushed then. Every exchange of two names passes here as
// well, so a test can act in the moment after a write took the name.
namespace syncwindow {
std::function<void()> once; // run at the next flush of a temporary of the data file, then cleared
QString prefix; // ".a.CSV."
QString flushed; // the name of the temporary being flushed, while once runs
std::function<void()> afterExchange; // run after the next exchange with a temporary of the data file
std::function<void()> beforeUnlink; // run before the next removal of a temporary of the data file
QString unlinking; // the name being removed, while beforeUnlink runs
std::function<void()> atRead; // run at the next positioned read of a temporary of the data file
std::function<void()> afterLook; // run, until cleared, whenever a read of the data file reaches its end
QString data; // "a.CSV"
int exchanges = 0; // the exchanges of a temporary with the data file so far
} // namespace syncwindow

namespace {
bool isTemporaryName(const QString &path)
{
    return QFileInfo(path).fileName().startsWith(syncwindow::prefix);
}

void runOnce(std::function<void()> &hook)
{
    const std::function<void()> act = std::move(hook);
    hook = nullptr;
    act();
}

QString nameOf(int fd)
{
    char link[64];
    char name[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, name, sizeof name - 1);
    return n > 0 ? QFile::decodeName(QByteArray(name, static_cast<int>(n))) : QString();
}

void beforeRead(int fd)
{
    if (syncwindow::atRead && isTemporaryName(nameOf(fd)))
        runOnce(syncwindow::atRead);
}
} // namespace

extern "C" int unlink(const char *path)
{
    if (syncwindow::beforeUnlink && isTemporaryName(QFile::decodeName(path))) {
        syncwindow::unlinking = QFileInfo(QFile::decodeName(path)).fileName();
        runOnce(syncwindow::beforeUnlink);
    }
    return static_cast<int>(::syscall(SYS_unlink, path));
}

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    const auto r = static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, count));
    if (r == 0 && syncwindow::afterLook && QFileInfo(nameOf(fd)).fileName() == syncwindow::data) {
        const std::function<void()> act = syncwindow::afterLook;
        act();
    }
    return r;
}

extern "C" ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    beforeRead(fd);
    return static_cast<ssize_t>(::syscall(SYS_pread64, fd, buffer, count, offset));
}

extern "C" ssize_t pread64(int fd, void *buffer, size_t count, off_t offset)
{
    beforeRead(fd);
    return static_cast<ssize_t>(::syscall(SYS_pread64, fd, buffer, count, offset));
}

extern "C" int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    const int r = static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
    if (r == 0 && (flags & RENAME_EXCHANGE) && isTemporaryName(QFile::decodeName(from))) {
        ++syncwindow::exchanges;
        if (syncwindow::afterExchange)
            runOnce(syncwindow::afterExchange);
    }
    return r;
}

extern "C" int fsync(int fd)
{
    if (syncwindow::once) {
        char link[64];
        char name[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, name, sizeof name - 1);
        if (n > 0) {
            name[n] = '\0';
            const QString file = QFileInfo(QFile::decodeName(name)).fileName();
            if (file.startsWith(syncwindow::prefix) && file.size() == syncwindow::prefix.size() + 6) {
                const std::function<void()> act = std::move(syncwindow::once);
                syncwindow::once = nullptr;
                syncwindow::flushed = file;
                act();
            }
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

const char kHead[] = "年,月,日,プレーン記事,画像パス\n";

// Appends as a shell's >> does. False when the row went nowhere: the file the name led to when it was
// opened had no name left when the row was written (a program's writing through a file it opened before
// the name moved on is beyond what any writer of the name can see).
bool appendTo(const QString &file, const std::string &line)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    struct stat st {};
    const bool reached = ::fstat(fd, &st) == 0 && st.st_nlink > 0;
    ::close(fd);
    return reached;
}

// How often each row ("2026,12,03,text") stands in the file.
std::map<std::string, int> rowCounts(const std::string &bytes)
{
    RecordTable t;
    EXPECT_EQ(ReadDataFileChecked(bytes, false, t), CheckedRead::Complete) << bytes;
    std::map<std::string, int> out;
    for (int i = 0, n = t.count(); i < n; ++i)
        ++out[t[i][DayRecord::Year] + "," + t[i][DayRecord::Month] + "," + t[i][DayRecord::Day] + ","
            + t[i][DayRecord::Plain]];
    return out;
}

QStringList questions(const MessageRecorder &boxes)
{
    QStringList out;
    for (const msgbox::Request &b : boxes.boxes)
        if (b.buttons != msgbox::Buttons::Ok)
            out << b.text;
    return out;
}

// The hidden names beside the data file: a write's temporaries and leftovers.
QStringList hiddenIn(const QString &folder)
{
    QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    out.removeIf([](const QString &n) { return !n.startsWith(QLatin1Char('.')); });
    return out;
}

class DataFileGateSwap : public DataFileFixture
{
protected:
    void SetUp() override
    {
        DataFileFixture::SetUp();
        outsidechanges::clearAll();
        dir.writeBytes("a.CSV", sjis(kHead) + "2026,12,01,one\r\n");
        ASSERT_EQ(loadPlain("a.CSV"), LoadResult::Loaded);
        syncwindow::prefix = QStringLiteral(".a.CSV.");
        syncwindow::data = QStringLiteral("a.CSV");
    }
    // Each case a run of its own on the one-row file: the texts an earlier case held for the file are no
    // older copy here. The page holds that row and one typed.
    void startAgain()
    {
        outsidechanges::noteHeld({}, RecordTable());
        dir.writeBytes("a.CSV", sjis(kHead) + "2026,12,01,one\r\n");
        ASSERT_EQ(loadPlain("a.CSV"), LoadResult::Loaded);
        boxes.boxes.clear();
        records = tableOf({ row("2026", "12", "01", "one"), row("2026", "12", "02", "ours") });
    }
    void TearDown() override
    {
        syncwindow::once = nullptr;
        syncwindow::afterExchange = nullptr;
        syncwindow::beforeUnlink = nullptr;
        syncwindow::atRead = nullptr;
        syncwindow::afterLook = nullptr;
        outsidechanges::clearAll();
        DataFileFixture::TearDown();
    }
    DataFileTarget target(bool backup = false) const { return { filePath, 0, backup, 0 }; }

    datafilegate::Written writeBy(bool pageWrite)
    {
        if (!pageWrite)
            return datafilegate::write(records, target(true), datafilegate::Layout::Page, datafilegate::Asking::Ask);
        datafilegate::PageWrite w(records, target(true), datafilegate::Asking::Ask, nullptr);
        return w.finish();
    }
};

// Another program writes in the moment after the gate's last look, while the new file is being written:
// its row is taken in and written with this program's, nothing is asked, and nothing is left beside the file.
TEST_F(DataFileGateSwap, AWriteBetweenTheLastLookAndTheReplacementIsTakenIn)
{
    struct Case
    {
        const char *name;
        bool pageWrite;
        bool rename; // the other program replaces the file (a save of its own) rather than appending
    };
    const Case cases[] = {
        { "append, the gate's write", false, false },
        { "append, the page write", true, false },
        { "its own save, the gate's write", false, true },
        { "its own save, the page write", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAgain());
        syncwindow::once = [&] {
            if (c.rename) {
                std::string whole = sjis(kHead) + "2026,12,01,one\r\n2026,12,03,theirs\r\n";
                ASSERT_TRUE(fileio::writeFileAtomic(dir.file("other.tmp"), whole));
                ASSERT_EQ(::rename(QFile::encodeName(dir.file("other.tmp")).constData(),
                              QFile::encodeName(dir.file("a.CSV")).constData()),
                    0);
            } else {
                appendTo(dir.file("a.CSV"), "2026,12,03,theirs\r\n");
            }
        };
        syncwindow::exchanges = 0;
        const datafilegate::Written w = writeBy(c.pageWrite);
        EXPECT_FALSE(syncwindow::once) << "the other program never wrote";
        EXPECT_EQ(w.save, SaveResult::Saved);
        // Once as it was, once with the other program's row: nothing more came in.
        EXPECT_EQ(syncwindow::exchanges, 2);
        const std::map<std::string, int> expected { { "2026,12,01,one", 1 }, { "2026,12,02,ours", 1 },
            { "2026,12,03,theirs", 1 } };
        EXPECT_EQ(rowCounts(dir.readBytes("a.CSV")), expected);
        EXPECT_TRUE(questions(boxes).isEmpty()) << questions(boxes).join("|").toStdString();
        // The .bak copy is of the file before this save, as ever.
        EXPECT_EQ(hiddenIn(dir.path()), QStringList());
        EXPECT_FALSE(datafilegate::changedSince(filePath)) << "the file written is the one remembered";
        // The next write has nothing more to take in.
        boxes.boxes.clear();
        EXPECT_EQ(writeBy(c.pageWrite).save, SaveResult::Saved);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    }
}

// The client of a network or FUSE file system (sshfs) answers a stat from a cache for a while: after the
// server or another machine replaced the file, a stat still gives its old size and times, and there is no
// exchanging rename to find the change at the write. Another program's save is found by its bytes then.
TEST_F(DataFileGateSwap, AnotherProgramsSaveIsTakenInWhereTheFileSystemAnswersAStatFromACache)
{
    for (const bool pageWrite : { false, true }) {
        SCOPED_TRACE(pageWrite ? "the page write" : "the gate's write");
        fileio::cacheStampsForTesting(true);
        outsidechanges::noteHeld({}, RecordTable());
        dir.writeBytes("a.CSV", sjis(kHead) + "2026,12,01,one\r\n");
        // Older than a clock tick when read, so its stamp could be taken at its word.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_EQ(loadPlain("a.CSV"), LoadResult::Loaded);
        ASSERT_TRUE(fileio::stampOf(dir.file("a.CSV"))); // the stamp the client keeps
        boxes.boxes.clear();
        records = tableOf({ row("2026", "12", "01", "one"), row("2026", "12", "02", "ours") });

        const std::string theirs = sjis(kHead) + "2026,12,01,one\r\n2026,12,03,theirs\r\n";
        ASSERT_TRUE(fileio::writeFileAtomic(dir.file("other.tmp"), theirs));
        ASSERT_EQ(::rename(QFile::encodeName(dir.file("other.tmp")).constData(),
                      QFile::encodeName(dir.file("a.CSV")).constData()),
            0);
        const datafilegate::Written w = writeBy(pageWrite);
        fileio::cacheStampsForTesting(false);
        EXPECT_EQ(w.save, SaveResult::Saved);
        const std::map<std::string, int> expected { { "2026,12,01,one", 1 }, { "2026,12,02,ours", 1 },
            { "2026,12,03,theirs", 1 } };
        EXPECT_EQ(rowCounts(dir.readBytes("a.CSV")), expected);
        EXPECT_TRUE(questions(boxes).isEmpty()) << questions(boxes).join("|").toStdString();
    }
}

// The file the write set aside is written to after it was read (by a program that opened it before), and
// the write itself has another program's row by then: both rows are taken in, and nothing is left beside the
// file.
TEST_F(DataFileGateSwap, RowsWrittenToTheFileSetAsideAndToTheWriteThatReplacedItAreBothTakenIn)
{
    for (const bool pageWrite : { false, true }) {
        SCOPED_TRACE(pageWrite ? "the page write" : "the gate's write");
        ASSERT_NO_FATAL_FAILURE(startAgain());
        bool wrote = false;
        syncwindow::once = [&] {
            // After the last look: the write replaces this and sets it aside.
            appendTo(dir.file("a.CSV"), "2026,12,03,theirs\r\n");
            // The next write, which holds that row.
            syncwindow::once = [&] {
                QStringList aside = hiddenIn(dir.path());
                aside.removeAll(syncwindow::flushed);
                ASSERT_EQ(aside.size(), 1) << aside.join("|").toStdString();
                EXPECT_TRUE(appendTo(dir.file(aside[0]), "2026,12,04,late\r\n"));
                EXPECT_TRUE(appendTo(dir.file("a.CSV"), "2026,12,05,more\r\n"));
                wrote = true;
            };
        };
        const datafilegate::Written w = writeBy(pageWrite);
        EXPECT_TRUE(wrote);
        EXPECT_EQ(w.save, SaveResult::Saved);
        const std::map<std::string, int> expected { { "2026,12,01,one", 1 }, { "2026,12,02,ours", 1 },
            { "2026,12,03,theirs", 1 }, { "2026,12,04,late", 1 }, { "2026,12,05,more", 1 } };
        EXPECT_EQ(rowCounts(dir.readBytes("a.CSV")), expected);
        EXPECT_TRUE(questions(boxes).isEmpty()) << questions(boxes).join("|").toStdString();
        EXPECT_TRUE(hiddenIn(dir.path()).isEmpty()) << hiddenIn(dir.path()).join("|").toStdString();
    }
}

// The file the write replaced is as last read, and a program that opened it before writes to it as it is
// removed: once before it loses its name, and once more through its handle while the write reads it again.
// Both rows are taken in.
TEST_F(DataFileGateSwap, RowsWrittenToTheReplacedFileAsItIsRemovedAreTakenIn)
{
    records = tableOf({ row("2026", "12", "01", "one"), row("2026", "12", "02", "ours") });
    int handle = -1;
    syncwindow::beforeUnlink = [&] {
        handle = ::open(QFile::encodeName(dir.file(syncwindow::unlinking)).constData(), O_WRONLY | O_APPEND);
        ASSERT_GE(handle, 0);
        EXPECT_TRUE(appendTo(dir.file(syncwindow::unlinking), "2026,12,03,theirs\r\n"));
        syncwindow::atRead = [&] {
            const std::string more = "2026,12,04,more\r\n";
            EXPECT_EQ(::write(handle, more.data(), more.size()), static_cast<ssize_t>(more.size()));
        };
    };
    const datafilegate::Written w
        = datafilegate::write(records, target(), datafilegate::Layout::Page, datafilegate::Asking::Ask);
    ASSERT_GE(handle, 0) << "nothing was removed";
    ::close(handle);
    EXPECT_FALSE(syncwindow::atRead) << "nothing read the file again";
    EXPECT_EQ(w.save, SaveResult::Saved);
    const std::map<std::string, int> expected { { "2026,12,01,one", 1 }, { "2026,12,02,ours", 1 },
        { "2026,12,03,theirs", 1 }, { "2026,12,04,more", 1 } };
    EXPECT_EQ(rowCounts(dir.readBytes("a.CSV")), expected);
    EXPECT_TRUE(questions(boxes).isEmpty()) << questions(boxes).join("|").toStdString();
    EXPECT_TRUE(hiddenIn(dir.path()).isEmpty()) << hiddenIn(dir.path()).join("|").toStdString();
}

// A row another program appended to this program's write while it had the name is taken in as the write
// makes way for that program's file, and its file is removed: the row is on disk nowhere else. A file that
// then changes after every look does not end the write before a write holds that row.
TEST_F(DataFileGateSwap, ARowTakenInFromAWriteThatMadeWayIsWrittenThoughTheFileKeepsChanging)
{
    for (const bool pageWrite : { false, true }) {
        SCOPED_TRACE(pageWrite ? "the page write" : "the gate's write");
        ASSERT_NO_FATAL_FAILURE(startAgain());
        int more = 0;
        std::map<std::string, int> expected { { "2026,12,01,one", 1 }, { "2026,12,02,ours", 1 },
            { "2026,12,03,theirs", 1 }, { "2026,12,04,late", 1 } };
        // Our write has the name: a row goes to it.
        syncwindow::afterExchange = [&] { appendTo(dir.file("a.CSV"), "2026,12,04,late\r\n"); };
        // The file it replaced grows while it is read, so it goes back under the name...
        syncwindow::atRead = [&] {
            const QStringList aside = hiddenIn(dir.path());
            ASSERT_EQ(aside.size(), 1) << aside.join("|").toStdString();
            appendTo(dir.file(aside[0]), "2026,12,03,theirs\r\n");
            // ...and from then on a row is appended after each look, eight times.
            syncwindow::afterLook = [&] {
                if (more == 8)
                    return;
                const std::string r = QStringLiteral("2026,12,%1,more").arg(10 + more++).toStdString();
                appendTo(dir.file("a.CSV"), r + "\r\n");
                expected[r] = 1;
            };
        };
        const datafilegate::Written w = writeBy(pageWrite);
        syncwindow::afterLook = nullptr;
        EXPECT_FALSE(syncwindow::atRead) << "the replaced file was not read";
        EXPECT_EQ(w.save, SaveResult::Saved) << boxes.texts().join("|").toStdString();
        EXPECT_GT(more, 4) << "the file did not keep changing";
        EXPECT_EQ(rowCounts(dir.readBytes("a.CSV")), expected);
        EXPECT_TRUE(questions(boxes).isEmpty()) << questions(boxes).join("|").toStdString();
        EXPECT_TRUE(hiddenIn(dir.path()).isEmpty()) << hiddenIn(dir.path()).join("|").toStdString();
    }
}

// What came in that window and cannot be taken in as it stands (half a file) goes back under the name, as
// the other program left it: nothing of it is written over.
TEST_F(DataFileGateSwap, HalfAFileWrittenInThatMomentIsPutBack)
{
    const std::string half = sjis(kHead) + "2026,12,01,one\r\n2026,12,03,the";
    records = tableOf({ row("2026", "12", "01", "one"), row("2026", "12", "02", "ours") });
    syncwindow::once = [&] { appendTo(dir.file("a.CSV"), "2026,12,03,the"); };
    const datafilegate::Written w
        = datafilegate::write(records, target(), datafilegate::Layout::Page, datafilegate::Asking::Ask);
    EXPECT_EQ(w.save, SaveResult::Protected);
    EXPECT_EQ(dir.readBytes("a.CSV"), half);
    EXPECT_EQ(hiddenIn(dir.path()), QStringList());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"書き込んでいる途中"))) << boxes.texts()[0].toStdString();
}

// Half a file goes back under the name; this program's write, which had the name for that moment, was
// written to meanwhile (a row appended) or replaced (another copy's save). What that holds is not left
// hidden beside the file: it is taken into the table, for the write that follows once the file is whole.
TEST_F(DataFileGateSwap, WhatReachedTheWriteThatMakesWayForHalfAFileIsTakenIn)
{
    enum class Way { Appended, Replaced, AppendedAsItGoes };
    struct Case
    {
        const char *name;
        Way way;
    };
    const Case cases[] = { { "a row appended", Way::Appended }, { "another copy's save", Way::Replaced },
        { "a row appended after it was compared", Way::AppendedAsItGoes } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAgain());
        const std::string half = sjis(kHead) + "2026,12,01,one\r\n2026,12,03,the";
        syncwindow::once = [&] { appendTo(dir.file("a.CSV"), "2026,12,03,the"); };
        bool wrote = false;
        std::function<void()> &when
            = c.way == Way::AppendedAsItGoes ? syncwindow::beforeUnlink : syncwindow::afterExchange;
        when = [&] {
            if (c.way == Way::AppendedAsItGoes) {
                EXPECT_TRUE(appendTo(dir.file(syncwindow::unlinking), "2026,12,04,late\r\n"));
            } else if (c.way == Way::Replaced) {
                const std::string save
                    = sjis(kHead) + "2026,12,01,one\r\n2026,12,02,ours\r\n2026,12,04,late\r\n";
                ASSERT_TRUE(fileio::writeFileAtomic(dir.file("other.tmp"), save));
                ASSERT_EQ(::rename(QFile::encodeName(dir.file("other.tmp")).constData(),
                              QFile::encodeName(dir.file("a.CSV")).constData()),
                    0);
            } else {
                EXPECT_TRUE(appendTo(dir.file("a.CSV"), "2026,12,04,late\r\n"));
            }
            wrote = true;
        };
        const datafilegate::Written w
            = datafilegate::write(records, target(), datafilegate::Layout::Page, datafilegate::Asking::Ask);
        EXPECT_TRUE(wrote);
        EXPECT_EQ(w.save, SaveResult::Protected);
        EXPECT_EQ(dir.readBytes("a.CSV"), half);
        EXPECT_TRUE(hiddenIn(dir.path()).isEmpty()) << hiddenIn(dir.path()).join("|").toStdString();
        std::map<std::string, int> held;
        for (int i = 0; i < records.count(); ++i)
            ++held[records[i][DayRecord::Day] + "," + records[i][DayRecord::Plain]];
        const std::map<std::string, int> expected { { "01,one", 1 }, { "02,ours", 1 }, { "04,late", 1 } };
        EXPECT_EQ(held, expected);
        EXPECT_TRUE(questions(boxes).isEmpty()) << questions(boxes).join("|").toStdString();
    }
}

// A file made too large (or unreadable) by another program is refused with its cause; put right, it is
// read again at the next write and the protection ends.
TEST_F(DataFileGateSwap, AFileTooLargeOrUnreadableIsRefusedOnlyUntilItIsPutRight)
{
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
        std::function<void()> mend;
        const char16_t *cause;
    };
    const QString file = dir.file("a.CSV");
    const std::string good = sjis(kHead) + "2026,12,01,one\r\n2026,12,03,theirs\r\n";
    std::vector<Case> cases {
        { "too large", [&] { dir.writeBytes("a.CSV", std::string(kMaxDataFileBytes + 10, 'x')); },
            [&] { dir.writeBytes("a.CSV", good); }, u"6,400,000バイト" },
    };
    if (::geteuid() != 0) // the superuser reads whatever the permissions say
        cases.push_back({ "unreadable", [&] { QFile::setPermissions(file, QFileDevice::WriteOwner); },
            [&] {
                QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                dir.writeBytes("a.CSV", good);
            },
            u"アクセス権" });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startAgain());
        c.spoil();
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(datafilegate::write(records, target(), datafilegate::Layout::Page, datafilegate::Asking::Ask)
                          .save,
                SaveResult::Protected);
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf16(c.cause))) << boxes.texts()[0].toStdString();
        c.mend();
        boxes.boxes.clear();
        EXPECT_EQ(datafilegate::write(records, target(), datafilegate::Layout::Page, datafilegate::Asking::Ask).save,
            SaveResult::Saved)
            << boxes.texts().join("|").toStdString();
        EXPECT_FALSE(datafileguard::isProtected(filePath));
        const std::map<std::string, int> expected { { "2026,12,01,one", 1 }, { "2026,12,02,ours", 1 },
            { "2026,12,03,theirs", 1 } };
        EXPECT_EQ(rowCounts(dir.readBytes("a.CSV")), expected);
    }
}

// A sync tool writing the file in place: half of it now, all of it a moment later. The write waits that
// moment once; a file still half-written is said to be in the middle of being written.
TEST_F(DataFileGateSwap, AFileBeingWrittenIsReadAgainAfterAShortWait)
{
    const std::string whole = sjis(kHead) + "2026,12,01,one\r\n2026,12,03,theirs\r\n";
    records = tableOf({ row("2026", "12", "01", "one"), row("2026", "12", "02", "ours") });
    dir.writeBytes("a.CSV", whole.substr(0, whole.size() - 4));
    std::thread syncTool([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        appendTo(dir.file("a.CSV"), whole.substr(whole.size() - 4));
    });
    const datafilegate::Written w
        = datafilegate::write(records, target(), datafilegate::Layout::Page, datafilegate::Asking::Ask);
    syncTool.join();
    EXPECT_EQ(w.save, SaveResult::Saved) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(rowCounts(dir.readBytes("a.CSV")).count("2026,12,03,theirs"), 1u);

    // Still half a file after the wait: no word of "not a data file" or of Save As.
    boxes.boxes.clear();
    const std::string now = dir.readBytes("a.CSV");
    const std::string cut = now.substr(0, now.size() - 3);
    dir.writeBytes("a.CSV", cut);
    EXPECT_EQ(datafilegate::write(records, target(), datafilegate::Layout::Page, datafilegate::Asking::Ask).save,
        SaveResult::Protected);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"書き込んでいる途中のよう")));
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"しばらくしてから、もう一度保存")));
    EXPECT_FALSE(boxes.boxes[0].text.contains(QStringLiteral(u"別のファイル名で保存")));
    EXPECT_EQ(dir.readBytes("a.CSV"), cut);
}

// A file whose data stops early (a NUL, a last line without its line end) and that nobody is writing: as the
// load read it, or as another program left it a while ago (an editor that drops the last line end). Both
// writes refuse it at once with its own cause and its way out, not as a write going on that waiting would
// mend, and leave it.
TEST_F(DataFileGateSwap, AFileWhoseDataStopsEarlyAndStaysSoIsRefusedForWhatItIs)
{
    const std::string nul(1, '\0');
    const std::string head = sjis(kHead) + "2026,12,01,one\r\n";
    for (const bool loaded : { true, false }) {
        for (const std::string &bytes :
            { head + nul + "2026,12,03,after\r\n", head + "2026,12,03,unended" }) {
            for (const bool pageWrite : { false, true }) {
                SCOPED_TRACE(::testing::PrintToString(bytes) + (loaded ? ", loaded so" : ", written so since")
                    + (pageWrite ? ", page write" : ", write"));
                ASSERT_NO_FATAL_FAILURE(startAgain());
                dir.writeBytes("a.CSV", bytes);
                if (loaded) {
                    ASSERT_EQ(loadPlain("a.CSV"), LoadResult::Loaded);
                    boxes.boxes.clear();
                } else {
                    QFile f(dir.file("a.CSV"));
                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                    ASSERT_TRUE(f.setFileTime(
                        QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
                }
                EXPECT_EQ(writeBy(pageWrite).save, SaveResult::Protected);
                ASSERT_EQ(boxes.boxes.size(), 1u);
                EXPECT_TRUE(boxes.boxes[0].text.startsWith(
                    QStringLiteral(u"このデータファイルは途中までしか読み込めなかった")))
                    << boxes.texts()[0].toStdString();
                EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"別のファイル名で保存")));
                EXPECT_EQ(dir.readBytes("a.CSV"), bytes);
                EXPECT_TRUE(hiddenIn(dir.path()).isEmpty()) << hiddenIn(dir.path()).join("|").toStdString();
            }
        }
    }
}

// A file its owner made read-only is not written over (a new file under its name would need only the
// folder's permission): the write fails and says why, the file keeps its bytes and its mode, and once the
// file may be written again the same write goes through.
TEST_F(DataFileGateSwap, AReadOnlyFileIsNotWrittenOver)
{
    const QByteArray file = QFile::encodeName(dir.file("a.CSV"));
    for (const bool pageWrite : { false, true }) {
        SCOPED_TRACE(pageWrite ? "page write" : "write");
        ASSERT_NO_FATAL_FAILURE(startAgain());
        const std::string before = dir.readBytes("a.CSV");
        ASSERT_EQ(::chmod(file.constData(), 0444), 0);
        EXPECT_EQ(writeBy(pageWrite).save, SaveResult::Failed);
        EXPECT_EQ(dir.readBytes("a.CSV"), before);
        struct stat st
        {
        };
        ASSERT_EQ(::stat(file.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral(u"書き込む権限がない")))
            << boxes.texts()[0].toStdString();
        EXPECT_TRUE(hiddenIn(dir.path()).isEmpty()) << hiddenIn(dir.path()).join("|").toStdString();

        ASSERT_EQ(::chmod(file.constData(), 0644), 0);
        boxes.boxes.clear();
        EXPECT_EQ(writeBy(pageWrite).save, SaveResult::Saved) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(rowCounts(dir.readBytes("a.CSV")).count("2026,12,02,ours"), 1u);
    }
}

// Another copy whose rounds outlast the wait for the writers' lock: for a moment the file is that copy's
// write from before it took in what the write replaced, with a row this program read missing. That is no
// deletion: the write waits for the lock again rather than ask, and takes in the file the copy ends with.
TEST_F(DataFileGateSwap, AnotherCopyHalfWayThroughItsRoundsIsWaitedForNotAskedAbout)
{
    dir.writeBytes("a.CSV", sjis(kHead) + "2026,12,01,one\r\n2026,12,03,theirs\r\n");
    ASSERT_EQ(loadPlain("a.CSV"), LoadResult::Loaded);
    records = tableOf({ row("2026", "12", "01", "one"), row("2026", "12", "03", "theirs"),
        row("2026", "12", "02", "ours") });
    auto other = std::make_unique<WriterLock>(dir.file("a.CSV"), 0);
    ASSERT_TRUE(other->held());
    ASSERT_TRUE(
        fileio::writeFileAtomic(dir.file("a.CSV"), sjis(kHead) + "2026,12,01,one\r\n2026,12,05,other\r\n"));
    std::thread copy([&] {
        // Past this write's wait for the lock, and within its second wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(WriterLock::kDefaultWaitMs + 600));
        fileio::writeFileAtomic(
            dir.file("a.CSV"), sjis(kHead) + "2026,12,01,one\r\n2026,12,03,theirs\r\n2026,12,05,other\r\n");
        other.reset();
    });
    const datafilegate::Written w
        = datafilegate::write(records, target(), datafilegate::Layout::Page, datafilegate::Asking::Ask);
    copy.join();
    EXPECT_EQ(w.save, SaveResult::Saved);
    EXPECT_TRUE(questions(boxes).isEmpty()) << questions(boxes).join("|").toStdString();
    const std::map<std::string, int> expected { { "2026,12,01,one", 1 }, { "2026,12,02,ours", 1 },
        { "2026,12,03,theirs", 1 }, { "2026,12,05,other", 1 } };
    EXPECT_EQ(rowCounts(dir.readBytes("a.CSV")), expected);
}

// One writer process of the test below: it adds a row of its own year at a time and writes its table
// through the gate, answering yes (keep) to whatever is asked, and tells what was saved and asked.
TEST(DataFileGateWriterChild, DISABLED_Run)
{
    const std::string path = qgetenv("HIYOMI_GATE_FILE").toStdString();
    const int id = qEnvironmentVariableIntValue("HIYOMI_GATE_WRITER");
    const int ms = qEnvironmentVariableIntValue("HIYOMI_GATE_MS");
    ASSERT_FALSE(path.empty());
    MessageRecorder boxes;
    RecordTable table;
    const std::optional<std::string> bytes = fileio::readWholeFile(QString::fromStdString(path));
    ASSERT_TRUE(bytes);
    ASSERT_EQ(ReadDataFileChecked(*bytes, false, table), CheckedRead::Complete);
    outsidechanges::remember(path, *bytes);
    const DataFileTarget target { path, 0, true, 0 };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int made = 0;
    int saved = 0;
    // Past the time, on until something is saved (a loaded machine is slow), within a bound.
    const auto limit = until + std::chrono::seconds(20);
    while (made < 300
        && (std::chrono::steady_clock::now() < until || (saved == 0 && std::chrono::steady_clock::now() < limit))) {
        table[table.count()] = row(std::to_string(2030 + id), QStringLiteral("%1").arg(1 + made / 28, 2, 10, QLatin1Char('0')).toStdString(),
            QStringLiteral("%1").arg(1 + made % 28, 2, 10, QLatin1Char('0')).toStdString(),
            "w" + std::to_string(id) + "n" + std::to_string(made));
        ++made;
        if (datafilegate::write(table, target, datafilegate::Layout::Table, datafilegate::Asking::Ask).save
            == SaveResult::Saved)
            saved = made;
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (made % 5)));
    }
    std::printf("SAVED %d OF %d\n", saved, made);
    if (qEnvironmentVariableIsSet("HIYOMI_GATE_VERBOSE"))
        for (const msgbox::Request &b : boxes.boxes)
            std::printf("BOX %s\n", b.text.simplified().left(60).toUtf8().constData());
    for (const msgbox::Request &b : boxes.boxes)
        if (b.buttons != msgbox::Buttons::Ok)
            std::printf("QUESTION %s\n", b.text.simplified().toUtf8().constData());
    std::fflush(stdout);
}

// Several copies of the program, each with its own table, write through the gate on one file for a few
// seconds while another program appends rows: every row anyone wrote is in the file exactly once, and no
// copy asks about a row nobody deleted.
TEST(DataFileGateWriters, SeveralCopiesAndAnAppenderLoseNoRowAndAskNothingFalse)
{
    TempDir dir;
    dir.writeBytes("a.CSV", sjis(kHead) + "2026,12,01,one\r\n");
    const QString file = dir.file("a.CSV");
    constexpr int kWriters = 3;
    constexpr int kMs = 3000;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int id = 0; id < kWriters; ++id) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HIYOMI_GATE_FILE", file);
        env.insert("HIYOMI_GATE_WRITER", QString::number(id));
        env.insert("HIYOMI_GATE_MS", QString::number(kMs));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
            { "--gtest_filter=DataFileGateWriterChild.DISABLED_Run", "--gtest_also_run_disabled_tests" });
        ASSERT_TRUE(p->waitForStarted(10000));
        writers.push_back(std::move(p));
    }
    // The other program: a row at a time, appended as a shell's >> does, while the copies run.
    std::vector<std::string> appended;
    std::thread appender([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMs + 1500);
        for (int k = 0; std::chrono::steady_clock::now() < until && k < 300; ++k) {
            const std::string r = QStringLiteral("%1,%2,%3,append%4")
                                      .arg(2040 + k / 336)
                                      .arg(1 + k / 28 % 12, 2, 10, QLatin1Char('0'))
                                      .arg(1 + k % 28, 2, 10, QLatin1Char('0'))
                                      .arg(k)
                                      .toStdString();
            if (appendTo(file, r + "\r\n"))
                appended.push_back(r);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    });
    // The watchdog: a copy that does not end in time is ended, and the test fails.
    std::vector<std::string> outputs;
    for (auto &p : writers) {
        if (!p->waitForFinished(120000)) {
            p->kill();
            p->waitForFinished(5000);
            ADD_FAILURE() << "a writer hung";
        }
        outputs.push_back(p->readAllStandardOutput().toStdString());
    }
    appender.join();

    const std::map<std::string, int> counts = rowCounts(dir.readBytes("a.CSV"));
    for (int id = 0; id < kWriters; ++id) {
        const std::string &out = outputs[static_cast<std::size_t>(id)];
        const auto at = out.find("SAVED ");
        ASSERT_NE(at, std::string::npos) << out;
        const int saved = std::stoi(out.substr(at + 6));
        EXPECT_GT(saved, 0) << out;
        for (int n = 0; n < saved; ++n) {
            const std::string r = QStringLiteral("%1,%2,%3,w%4n%5")
                                      .arg(2030 + id)
                                      .arg(1 + n / 28, 2, 10, QLatin1Char('0'))
                                      .arg(1 + n % 28, 2, 10, QLatin1Char('0'))
                                      .arg(id)
                                      .arg(n)
                                      .toStdString();
            const auto c = counts.find(r);
            EXPECT_EQ(c == counts.end() ? 0 : c->second, 1) << r;
        }
        EXPECT_EQ(out.find("QUESTION"), std::string::npos) << out;
    }
    int lost = 0;
    for (const std::string &r : appended) {
        const auto c = counts.find(r);
        lost += c == counts.end() ? 1 : 0;
        EXPECT_LE(c == counts.end() ? 0 : c->second, 1) << r;
    }
    EXPECT_EQ(lost, 0) << "of " << appended.size() << " appended rows";
    EXPECT_EQ(counts.count("2026,12,01,one"), 1u);
}

} // namespace
