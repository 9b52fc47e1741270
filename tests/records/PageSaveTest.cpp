// The page save's writer: where its work runs, and what a caller can count on whatever becomes of it.
#include "records/DataFileWriter.h"

#include "records/DataFileGuard.h"
#include "records/OutsideChanges.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tests/records/RecordsTestSupport.h"

#include <QDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <new>
#include <set>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const char kHead[] = "年,月,日,プレーン記事,画像パス\n";

class PageSaveTest : public ::testing::Test
{
protected:
    void SetUp() override { datafileguard::clearAll(); }
    void TearDown() override
    {
        outsidechanges::clearAll();
        datafileguard::clearAll();
    }
    DataFileTarget target(const QString &name) const { return DataFileTarget { dir.modelPath(name), 0, false, 0 }; }
    // Nothing but the data files: no temporary was left beside them.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    TempDir dir;
    MessageRecorder boxes;
};

// Writes one after another run on one thread kept for them, not the caller's (a thread made afresh for each
// write starts on the caller's core and takes it from the caller). Writes at once do not wait for each other.
TEST_F(PageSaveTest, WritesRunOnAKeptThreadAndWritesAtOnceDoNotWaitForEachOther)
{
    const RecordTable t = tableOf({ row("2024", "01", "05", "x") });
    std::vector<pid_t> writers;
    for (int i = 0; i < 3; ++i) {
        PageSave save(t, target("a.CSV"), {}, {}, [&](const RecordTable &) { writers.push_back(::gettid()); });
        ASSERT_EQ(save.finish(nullptr), SaveResult::Saved);
    }
    ASSERT_EQ(writers.size(), 3u);
    EXPECT_NE(writers[0], ::gettid());
    EXPECT_EQ(writers[1], writers[0]);
    EXPECT_EQ(writers[2], writers[0]);

    // The first write waits (within a bound) until the second has read its table.
    std::mutex m;
    std::condition_variable cv;
    bool secondRead = false;
    bool firstWaited = false;
    PageSave first(t, target("a.CSV"), {}, {}, [&](const RecordTable &) {
        std::unique_lock lock(m);
        firstWaited = cv.wait_for(lock, 20s, [&] { return secondRead; });
    });
    PageSave second(t, target("b.CSV"), {}, {}, [&](const RecordTable &) {
        const std::lock_guard lock(m);
        secondRead = true;
        cv.notify_all();
    });
    EXPECT_EQ(second.finish(nullptr), SaveResult::Saved);
    EXPECT_EQ(first.finish(nullptr), SaveResult::Saved);
    EXPECT_TRUE(firstWaited) << "the second write waited for the first";
    EXPECT_EQ(dir.readBytes("b.CSV"), sjis(kHead) + "2024,01,05,x\r\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

// The writer runs out of memory while it reads the table: the caller waiting for the table is let go, the
// writers' lock is let go (done is told), the caller hears of the failure, the file is as it was with nothing
// left beside it, and the next write is written.
TEST_F(PageSaveTest, AThrowOnTheWriterReleasesTheCallerAndLeavesTheFileWhole)
{
    const std::string old = sjis(kHead) + "2024,01,01,old\r\n";
    dir.writeBytes("a.CSV", old);
    const RecordTable t = tableOf({ row("2024", "01", "05", "new") });
    std::atomic<int> done { 0 };
    {
        PageSave save(
            t, target("a.CSV"), [] { return true; }, [&] { ++done; },
            [](const RecordTable &) { throw std::bad_alloc(); });
        save.waitTableRead();
        EXPECT_THROW(save.finish(nullptr), std::bad_alloc);
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(dir.readBytes("a.CSV"), old);
    EXPECT_EQ(files(), QStringList { "a.CSV" });

    PageSave again(t, target("a.CSV"), [] { return true; }, [&] { ++done; });
    EXPECT_EQ(again.finish(nullptr), SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("a.CSV"), sjis(kHead) + "2024,01,05,new\r\n");
    EXPECT_EQ(done, 2);
}

// A save that goes unfinished (the window taken down while its write is still under way) is waited for as it
// goes: the file is written whole and the writer is done with everything the caller handed it.
TEST_F(PageSaveTest, ASaveThatGoesWhileItsWriteIsUnderWayWaitsForIt)
{
    dir.writeBytes("a.CSV", sjis(kHead) + "2024,01,01,old\r\n");
    const RecordTable t = tableOf({ row("2024", "01", "05", "new") });
    std::atomic<bool> done { false };
    // What the caller handed in lives on the caller's side; the writer must have let it go as well.
    auto handedIn = std::make_shared<int>(0);
    std::promise<void> looking;
    {
        PageSave save(
            t, target("a.CSV"),
            [&looking, handedIn] {
                looking.set_value();
                std::this_thread::sleep_for(300ms); // a slow disk: the write is still under way below
                return true;
            },
            [&] { done = true; });
        looking.get_future().wait();
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(handedIn.use_count(), 1);
    EXPECT_EQ(dir.readBytes("a.CSV"), sjis(kHead) + "2024,01,05,new\r\n");
    EXPECT_EQ(files(), QStringList { "a.CSV" });
}

// Meets the others of a write's reads of its table: each waits (within a bound) until all have come, so they
// meet only when each runs on a thread of its own at the same time.
struct Meeting
{
    explicit Meeting(int parties)
        : left(parties)
    { }
    bool meet()
    {
        std::unique_lock lock(m);
        threads.insert(::gettid());
        if (--left == 0)
            cv.notify_all();
        return cv.wait_for(lock, 10s, [&] { return left == 0; });
    }
    std::mutex m;
    std::condition_variable cv;
    int left;
    std::set<pid_t> threads;
};

// What else a write learns from the table is learnt side by side, and the caller who waits for the table to be
// read takes a share rather than waiting idle; the table is read by none of them once the wait returns.
TEST_F(PageSaveTest, TheReadsBesideTheTextRunSideBySideWithTheWaitingCallerTakingAShare)
{
    const RecordTable t = tableOf({ row("2024", "01", "05", "new") });
    Meeting all(3);
    std::atomic<int> met { 0 };
    std::atomic<int> running { 0 };
    const auto read = [&](const RecordTable &table) {
        ++running;
        EXPECT_EQ(table.count(), 1);
        if (all.meet())
            ++met;
        --running;
    };
    PageSave save(t, target("a.CSV"), [] { return true; }, {}, { read, read, read });
    save.waitTableRead();
    EXPECT_EQ(running, 0);
    EXPECT_EQ(met, 3);
    EXPECT_EQ(all.threads.size(), 3u);
    EXPECT_TRUE(all.threads.count(::gettid())) << "the caller took no share";
    EXPECT_EQ(save.finish(nullptr), SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("a.CSV"), sjis(kHead) + "2024,01,05,new\r\n");
}

// A read that runs out of memory on the caller's thread, while it waits for the table, does not throw there:
// the write stops as it would on the writer, the caller hears of it when it finishes, the writers' lock is let
// go and the file is as it was with nothing left beside it.
TEST_F(PageSaveTest, AReadThatThrowsOnTheWaitingCallerIsToldByFinishAndLeavesTheFileWhole)
{
    const std::string old = sjis(kHead) + "2024,01,01,old\r\n";
    dir.writeBytes("a.CSV", old);
    const RecordTable t = tableOf({ row("2024", "01", "05", "new") });
    Meeting all(3);
    std::atomic<int> done { 0 };
    const auto read = [&](const RecordTable &) {
        all.meet();
        throw std::bad_alloc();
    };
    {
        PageSave save(t, target("a.CSV"), [] { return true; }, [&] { ++done; }, { read, read, read });
        EXPECT_NO_THROW(save.waitTableRead());
        EXPECT_THROW(save.finish(nullptr), std::bad_alloc);
    }
    EXPECT_TRUE(all.threads.count(::gettid()));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(dir.readBytes("a.CSV"), old);
    EXPECT_EQ(files(), QStringList { "a.CSV" });
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
