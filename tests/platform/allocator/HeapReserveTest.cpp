#include "platform/HeapReserve.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The settings and the heap are the whole process's: every case runs in a process of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Where the system backs every large mapping with huge pages, a cold block takes a few faults only and the
// measure below cannot tell a warmed heap from a cold one.
bool hugePagesEverywhere()
{
    std::FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f)
        return false;
    char line[128] = {};
    const bool always = std::fgets(line, sizeof line, f) && std::strstr(line, "[always]");
    std::fclose(f);
    return always;
}

long faultsOfThisThread()
{
    rusage r {};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_minflt;
}

std::uintptr_t heapEnd()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// Pages of the span the system has mapped in.
std::size_t residentPages(std::uintptr_t from, std::uintptr_t to)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    from &= ~(page - 1);
    std::vector<unsigned char> in((to - from + page - 1) / page);
    if (mincore(reinterpret_cast<void *>(from), to - from, in.data()) != 0)
        return 0;
    std::size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

// Faults this thread takes writing every page of a fresh block of `bytes`.
long faultsTouching(std::size_t bytes)
{
    const long before = faultsOfThisThread();
    auto *block = static_cast<volatile char *>(std::malloc(bytes));
    for (std::size_t i = 0; i < bytes; i += 4096)
        block[i] = 1;
    const long faults = faultsOfThisThread() - before;
    std::free(const_cast<char *>(block));
    return faults;
}

// Times this thread has slept on something (a lock of the kernel's among them) rather than run.
long sleepsOfThisThread()
{
    rusage r {};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_nvcsw;
}

// Before 6.4 every page fault holds the whole address space for reading: a thread that maps a library then
// waits for whatever fault is under way, whoever takes it.
bool faultsHoldOnlyTheirMapping()
{
    utsname u {};
    int major = 0, minor = 0;
    return uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2
        && (major > 6 || (major == 6 && minor >= 4));
}

constexpr int kNotMeasured = 3;

// Runs a case in a process of its own (the heap and its settings are the whole process's); its exit code.
int inProcessOfItsOwn(int (*run)())
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(run());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int fail(const char *what, long a, long b)
{
    std::fprintf(stderr, "%s: %ld, %ld\n", what, a, b);
    return 1;
}

// Warms a heap of `bytes` up and waits (a few seconds at most) until its thread has mapped it all in.
bool warmAndWait(std::size_t bytes)
{
    const std::uintptr_t from = heapEnd();
    heapreserve::warmUp(bytes);
    const std::uintptr_t to = heapEnd();
    if (to < from + bytes)
        return false;
    const std::size_t pages = (to - from) / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (residentPages(from, to) + 4 < pages) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int blocksAfterTheWarmUpAreMappedAlready()
{
    // Without it a fresh block of megabytes faults in page by page: the measure itself works.
    const long cold = faultsTouching(4 * kMiB);
    if (cold < 500)
        return fail("a cold block faulted too little to tell", cold, 0);
    if (!warmAndWait(16 * kMiB))
        return fail("the warm-up never mapped its heap in", 0, 0);
    // Blocks up to megabytes now come from the warmed heap, mapped already.
    const long warm = faultsTouching(4 * kMiB) + faultsTouching(64 * 1024) + faultsTouching(2 * kMiB);
    if (warm > 16)
        return fail("warmed blocks still faulted", warm, cold);
    return 0;
}

int aReservationDuringTheStartKeepsTheWarmedHeap()
{
    if (!warmAndWait(16 * kMiB))
        return fail("the warm-up never mapped its heap in", 0, 0);
    const std::uintptr_t warmedEnd = heapEnd();
    // A data file's reservation smaller than the warm-up: its freed block must not take the start's heap
    // back with it.
    heapreserve::reserve(3 * kMiB);
    if (heapEnd() < warmedEnd)
        return fail("the reservation gave the warmed heap back", static_cast<long>(warmedEnd - heapEnd()), 0);
    const long warm = faultsTouching(6 * kMiB);
    if (warm > 16)
        return fail("blocks after the reservation faulted", warm, 0);
    return 0;
}

int theEndOfTheStartGivesTheHeapBack()
{
    if (!warmAndWait(16 * kMiB))
        return fail("the warm-up never mapped its heap in", 0, 0);
    const std::uintptr_t warmedEnd = heapEnd();
    heapreserve::endWarmUp();
    // The next block of some size freed at the heap's end returns what the start did not use.
    void *volatile block = std::malloc(100 * 1024);
    std::free(block);
    if (heapEnd() + 8 * kMiB > warmedEnd)
        return fail("the heap kept the start's room", static_cast<long>(warmedEnd - heapEnd()), 0);
    // A large block is mapped on its own again, and faults in as it did before the start.
    const long cold = faultsTouching(4 * kMiB);
    if (cold < 500)
        return fail("a large block after the start came from a warmed heap", cold, 0);
    return 0;
}

int whatTheStartWritesMeanwhileStaysAsWritten()
{
    const std::uintptr_t from = heapEnd();
    heapreserve::warmUp(24 * kMiB);
    // The window's thread fills blocks cut from the warming heap while the warm-up touches the same pages.
    constexpr std::size_t kBlock = 60 * 1024;
    std::vector<unsigned char *> blocks;
    for (std::size_t i = 0; i < 400; ++i) {
        auto *b = static_cast<unsigned char *>(std::malloc(kBlock));
        std::memset(b, static_cast<int>(1 + i % 251), kBlock);
        blocks.push_back(b);
    }
    const std::size_t pages = (heapEnd() - from) / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (residentPages(from, heapEnd()) + 4 < pages && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    heapreserve::endWarmUp();
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t k = 0; k < kBlock; ++k)
            if (blocks[i][k] != 1 + i % 251)
                return fail("a byte written during the warm-up changed: block, offset", static_cast<long>(i),
                    static_cast<long>(k));
    return 0;
}

int mappingWhileTheHeapWarmsNeverWaits()
{
    const std::uintptr_t from = heapEnd();
    heapreserve::warmUp(24 * kMiB);
    const std::size_t pages = (heapEnd() - from) / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // What the window's thread does while the warm-up runs: map and unmap (a library, a font, a thread's
    // stack). Each map needs the address space for writing; none may have to sleep for it.
    const long before = sleepsOfThisThread();
    long maps = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (maps % 32 == 0 && residentPages(from, heapEnd()) + 4 >= pages)
            break;
        void *p = mmap(nullptr, 64 * 1024, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return fail("mmap failed", maps, 0);
        munmap(p, 64 * 1024);
        ++maps;
    }
    const long sleeps = sleepsOfThisThread() - before;
    heapreserve::endWarmUp();
    // A machine that maps the whole heap in within a few maps leaves nothing to measure.
    if (maps < 100)
        return kNotMeasured;
    if (sleeps > 5)
        return fail("maps waited for the warm-up (sleeps, maps)", sleeps, maps);
    return 0;
}

TEST(HeapReserve, TheStartsHeapIsMappedInAheadAndGivenBackAfter)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
    if (hugePagesEverywhere())
        GTEST_SKIP() << "every large mapping has huge pages here: a cold block cannot be told from a warm one";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(blocksAfterTheWarmUpAreMappedAlready()), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(aReservationDuringTheStartKeepsTheWarmedHeap()), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(theEndOfTheStartGivesTheHeapBack()), ::testing::ExitedWithCode(0), "");
}

TEST(HeapReserve, TheWarmUpLeavesWhatTheStartWritesAndNeverHoldsItsMapsBack)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(whatTheStartWritesMeanwhileStaysAsWritten()), ::testing::ExitedWithCode(0), "");
    if (!faultsHoldOnlyTheirMapping())
        GTEST_SKIP() << "this kernel's faults hold the whole address space";
    // How long the warm-up lasts depends on how fresh the machine's memory is: three starts, each counted
    // where it lasted long enough.
    int measured = 0;
    for (int i = 0; i < 3; ++i) {
        const int waits = inProcessOfItsOwn(mappingWhileTheHeapWarmsNeverWaits);
        if (waits == kNotMeasured)
            continue;
        ++measured;
        EXPECT_EQ(waits, 0) << "start " << i;
    }
    if (measured == 0)
        GTEST_SKIP() << "the heap was warm before the maps could be counted";
}

} // namespace
