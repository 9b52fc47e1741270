#include "platform/HeapReserve.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace heapreserve {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Below this the faults cost too little to be worth a larger heap.
constexpr std::size_t kWorthIt = std::size_t(2) << 20;
// glibc's ceiling for allocations served from the heap rather than mapped one by one.
constexpr std::size_t kLargestFromHeap = std::size_t(32) << 20;
// glibc's own thresholds, which a heap neither reserved nor warming keeps.
constexpr std::size_t kDefault = 128 * 1024;

// Stopped and joined at the end of the program too, so a start that ends early never leaves it running.
struct Warming
{
    std::thread thread;
    std::atomic<bool> stop { false };
    std::size_t bytes = 0; // while the start lasts
    bool begun = false;

    void join()
    {
        stop.store(true, std::memory_order_relaxed);
        if (thread.joinable())
            thread.join();
    }
    ~Warming() { join(); }
};

Warming &warming()
{
    static Warming w;
    return w;
}

std::size_t &reserved()
{
    static std::size_t bytes = 0;
    return bytes;
}

// One place decides the thresholds, so a load's reservation during the start does not give the start's
// heap back, nor the end of the start the load's.
void applyThresholds()
{
    const std::size_t room = std::max(reserved(), warming().bytes);
    if (room == 0)
        return;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestFromHeap));
    // While the warm-up's thread may still be touching the heap, nothing of it goes back to the system: a
    // page given back under the thread would be a fault it cannot survive. (-1 is the C library's "never".)
    mallopt(M_TRIM_THRESHOLD,
        warming().bytes != 0 ? -1 : static_cast<int>(std::min(room * 2, std::size_t(512) << 20)));
    mallopt(M_TOP_PAD, static_cast<int>(kHugePage));
}

} // namespace

void reserve(std::size_t bytes)
{
    bytes = std::min(bytes, std::size_t(256) << 20);
    if (bytes < kWorthIt || bytes <= reserved())
        return;
    // Blocks of megabytes (a file's bytes, a rich text column) come from the heap as well, and a heap that
    // frees its top keeps it: otherwise each load and save would map fresh pages and fault them in again.
    reserved() = bytes;
    applyThresholds();
    // One allocation grows the heap at once; marked before it is touched, its pages can be huge ones.
    void *block = std::malloc(bytes);
    if (!block)
        return;
    const auto from = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    std::free(block);
}

void warmUp(std::size_t bytes)
{
    Warming &w = warming();
    if (w.begun || bytes == 0)
        return;
    w.begun = true;
    w.bytes = std::min(bytes, std::size_t(256) << 20);
    applyThresholds();
    // One block of that size makes the heap grow; freed again, it leaves the room free at the heap's end,
    // where the next allocations are cut from.
    void *room = std::malloc(w.bytes);
    if (!room)
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(room);
    std::free(room);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (from + page - 1) & ~(page - 1);
    // A heap the C library could not grow in place lies elsewhere: nothing is mapped in ahead.
    if (end <= first || end - first > w.bytes + 2 * kHugePage)
        return;
    // Where the system has huge pages to give, fewer and larger pages cost fewer faults and fewer misses of
    // the address cache while the start's tables are filled and read.
    const std::uintptr_t hugeFrom = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t hugeTo = end & ~(kHugePage - 1);
    if (hugeTo > hugeFrom)
        madvise(reinterpret_cast<void *>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE);
    try {
        // Each page is touched with a locked add of nothing. Asking the system to map the span in instead
        // holds the whole address space while it zeroes each huge page (milliseconds on a virtual machine),
        // and every library, font or thread stack the window's thread maps meanwhile waits behind it; a fault
        // holds only the heap's own mapping (since Linux 6.4; before, the two ways hold the same). The add
        // reads and writes the byte in one indivisible step, so a byte the window's thread stores there at
        // the same moment is never lost, and nothing else changes.
        w.thread = std::thread([first, end, page, &w] {
            for (std::uintptr_t p = first; p < end && !w.stop.load(std::memory_order_relaxed); p += page)
                __atomic_fetch_add(reinterpret_cast<volatile char *>(p), 0, __ATOMIC_RELAXED);
        });
    } catch (...) {
        // No thread to be had: the pages come as they are touched.
    }
}

void endWarmUp()
{
    Warming &w = warming();
    if (w.bytes == 0)
        return;
    // The thread is done or stops at its next page: the heap may shrink again only once it has.
    w.join();
    w.bytes = 0;
    if (reserved() != 0) {
        applyThresholds();
        return;
    }
    mallopt(M_TOP_PAD, static_cast<int>(kDefault));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kDefault));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kDefault));
}

} // namespace heapreserve
