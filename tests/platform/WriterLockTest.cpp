// The lock copies of the program take around a round of writing one data file.
#include "platform/WriterLock.h"

#include "tests/common/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <thread>

namespace {

TEST(WriterLock, OneHolderAtATimeABoundedWaitAndNoFileOfItsOwn)
{
    TempDir dir;
    dir.writeBytes("a.CSV", "data");
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    WriterLock first(dir.file("a.CSV"));
    ASSERT_TRUE(first.held());
    {
        // Another copy (another open of the lock) waits its bound, then goes on without it.
        const auto start = std::chrono::steady_clock::now();
        const WriterLock second(dir.file("b.CSV"), 150); // another file of the folder: the same lock
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(second.held());
        EXPECT_GE(waited, std::chrono::milliseconds(140));
        EXPECT_LT(waited, std::chrono::seconds(2));
    }
    // Let go while a box is up: the other copy may take it meanwhile.
    first.release();
    {
        // The wait given up above still takes the lock for a moment as it is let go, and lets it go at once:
        // the other copy waits that moment out.
        const WriterLock second(dir.file("a.CSV"), 2000);
        EXPECT_TRUE(second.held());
        EXPECT_FALSE(WriterLock(dir.file("a.CSV"), 0).held());
    }
    EXPECT_TRUE(first.lock());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// A holder that keeps writing (its temporaries come and go in the folder) is busy, not stopped: the wait
// goes on past its bound until the lock is let go. One that writes nothing is given up on at the bound.
TEST(WriterLock, AHolderStillWritingIsWaitedForPastTheBound)
{
    TempDir dir;
    dir.writeBytes("a.CSV", "data");
    auto holder = std::make_unique<WriterLock>(dir.file("a.CSV"));
    ASSERT_TRUE(holder->held());
    std::thread copy([&] {
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const QString temporary = QStringLiteral(".a.CSV.%1").arg(i);
            dir.writeBytes(temporary, "next");
            ::rename(QFile::encodeName(dir.file(temporary)).constData(),
                QFile::encodeName(dir.file("a.CSV")).constData());
        }
        holder.reset();
    });
    const auto start = std::chrono::steady_clock::now();
    const WriterLock waiting(dir.file("a.CSV"), 300);
    const auto waited = std::chrono::steady_clock::now() - start;
    copy.join();
    EXPECT_TRUE(waiting.held());
    EXPECT_GE(waited, std::chrono::milliseconds(700));
}

} // namespace
