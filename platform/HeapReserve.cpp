#include "platform/HeapReserve.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace heapreserve {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Below this the faults cost too little to be worth a larger heap.
constexpr std::size_t kWorthIt = std::size_t(2) << 20;
// glibc's ceiling for allocations served from the heap rather than mapped one by one.
constexpr std::size_t kLargestFromHeap = std::size_t(32) << 20;

} // namespace

void reserve(std::size_t bytes)
{
    static std::size_t reserved = 0;
    bytes = std::min(bytes, std::size_t(256) << 20);
    if (bytes < kWorthIt || bytes <= reserved)
        return;
    // Blocks of megabytes (a file's bytes, a rich text column) come from the heap as well, and a heap that
    // frees its top keeps it: otherwise each load and save would map fresh pages and fault them in again.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestFromHeap));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min(bytes * 2, std::size_t(512) << 20)));
    mallopt(M_TOP_PAD, static_cast<int>(kHugePage));
    // One allocation grows the heap at once; marked before it is touched, its pages can be huge ones.
    void *block = std::malloc(bytes);
    if (!block)
        return;
    const auto from = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    std::free(block);
    reserved = bytes;
}

} // namespace heapreserve
