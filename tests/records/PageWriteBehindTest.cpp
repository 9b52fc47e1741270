// A month step's write left to end behind the step: the caller goes on while the worker is still reading the
// table, and whatever would change the table or use what the worker learns from it waits for that read.
#include "records/DataFileGate.h"

#include "records/DataFileGuard.h"
#include "records/OutsideChanges.h"
#include "records/PendingWrite.h"
#include "tests/common/HeldRead.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tests/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

const char kHead[] = "年,月,日,プレーン記事,画像パス\n";

class PageWriteBehindTest : public ::testing::Test
{
protected:
    void SetUp() override { datafileguard::clearAll(); }
    void TearDown() override
    {
        datafilegate::settle();
        outsidechanges::clearAll();
        datafileguard::clearAll();
    }
    DataFileTarget target() const { return DataFileTarget { dir.modelPath("a.CSV"), 0, false, 0 }; }
    // Starts the page write of table with read as a share of its reading, and leaves it to end behind.
    template <class Read>
    void writeBehind(RecordTable &table, Read read)
    {
        datafilegate::PageWrite::endBehind(std::make_unique<datafilegate::PageWrite>(
                                               table, target(), datafilegate::Asking::Ask, nullptr, read),
            [this](const datafilegate::Written &w) { ended = w; });
    }

    TempDir dir;
    MessageRecorder boxes;
    std::optional<datafilegate::Written> ended;
};

TEST_F(PageWriteBehindTest, TheStepGoesOnWhileTheTableIsReadAndWhatComesNextWaitsForTheRead)
{
    const std::vector<std::pair<const char *, std::function<void()>>> waiters {
        { "the wait for the read", [] { pendingwrite::waitTableRead(); } },
        { "settle", [] { datafilegate::settle(); } },
    };
    for (const auto &[what, wait] : waiters) {
        SCOPED_TRACE(what);
        ended.reset();
        RecordTable table = tableOf({ row("2024", "01", "05", "new") });
        HeldRead read;
        writeBehind(table, read.part());
        EXPECT_FALSE(read.done()) << "the step waited for the table to be read";
        EXPECT_TRUE(pendingwrite::readingTable());
        EXPECT_FALSE(ended) << "the write ended before anything asked for it";

        read.releaseAfter(100ms);
        wait();
        EXPECT_TRUE(read.done());
        EXPECT_FALSE(read.timedOut());
        EXPECT_FALSE(pendingwrite::readingTable());
        datafilegate::settle();
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->save, SaveResult::Saved);
        EXPECT_EQ(dir.readBytes("a.CSV"), sjis(kHead) + "2024,01,05,new\r\n");
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// A read that runs out of memory lets the wait for it go all the same; the write is not made, and its end
// says so.
TEST_F(PageWriteBehindTest, AReadThatThrowsStillLetsTheWaitGoAndLeavesTheFileWhole)
{
    const std::string old = sjis(kHead) + "2024,01,01,old\r\n";
    dir.writeBytes("a.CSV", old);
    RecordTable table = tableOf({ row("2024", "01", "05", "new") });
    HeldRead read;
    writeBehind(table, [&read](const RecordTable &t) {
        read.part()(t);
        throw std::bad_alloc();
    });
    read.releaseAfter(100ms);
    pendingwrite::waitTableRead();
    EXPECT_TRUE(read.done());
    EXPECT_FALSE(read.timedOut());
    EXPECT_THROW(datafilegate::settle(), std::bad_alloc);
    EXPECT_FALSE(pendingwrite::held());
    EXPECT_FALSE(pendingwrite::readingTable());
    EXPECT_EQ(dir.readBytes("a.CSV"), old);
}

} // namespace
