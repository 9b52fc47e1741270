/*
 * Runs a list of parts across threads: open publishes the list and wakes waiting helpers, each
 * helper takes the next index from a shared counter until it passes the count, and close stops
 * further taking and waits until every taken part has finished. open comes before close, and
 * rethrow gives the first exception a part threw.
 */
#include "records/DataFileWriterParts.h"

#include <algorithm>
#include <climits>
#include <utility>

void TableParts::open(std::vector<std::function<void()>> parts)
{
    m_parts = std::move(parts);
    m_state.store(Open, std::memory_order_release);
    m_state.notify_all();
}

void TableParts::help()
{
    m_state.wait(Waiting, std::memory_order_acquire);
    if (m_state.load(std::memory_order_acquire) != Open)
        return;
    const int count = static_cast<int>(m_parts.size());
    for (int part; (part = m_next.fetch_add(1, std::memory_order_acq_rel)) < count;) {
        try {
            m_parts[static_cast<std::size_t>(part)]();
        } catch (...) {
            const std::lock_guard lock(m_errorLock);
            if (!m_error)
                m_error = std::current_exception();
        }
        // Counted even when the part threw, so close never waits on it.
        m_done.fetch_add(1, std::memory_order_acq_rel);
        m_done.notify_all();
    }
}

void TableParts::close()
{
    // What was taken before the door shut still runs; nothing is taken after.
    const int count = m_state.load(std::memory_order_acquire) == Open ? static_cast<int>(m_parts.size()) : 0;
    // Parking the counter far above any count ends all taking: with 5 parts and the counter at 7,
    // taken is 5.
    const int taken = std::min(m_next.exchange(INT_MAX / 2, std::memory_order_acq_rel), count);
    for (int done; (done = m_done.load(std::memory_order_acquire)) < taken;)
        m_done.wait(done, std::memory_order_acquire);
    m_state.store(Closed, std::memory_order_release);
    m_state.notify_all();
}

void TableParts::rethrow()
{
    const std::lock_guard lock(m_errorLock);
    if (m_error)
        std::rethrow_exception(m_error);
}
