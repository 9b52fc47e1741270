#include "platform/EndRequest.h"

#include <atomic>

namespace endrequest {
namespace {

// Requests are noted on the window's thread; the counters are atomic so a worker thread may look too.
std::atomic<unsigned long> g_count { 0 };
std::atomic<bool> g_standing { false };

} // namespace

void note(bool standing)
{
    ++g_count;
    if (standing)
        g_standing = true;
}

void withdraw()
{
    g_standing = false;
}

unsigned long count()
{
    return g_count;
}

bool standing()
{
    return g_standing;
}

} // namespace endrequest
