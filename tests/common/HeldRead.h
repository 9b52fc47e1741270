#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A share of a write's reading of its table that stays open until it is let go: what must wait for the read
// can be seen waiting, and what must not can be seen going on. A watchdog lets it go after 10 s, so a test
// that fails cannot hang the run (timedOut() tells).
class HeldRead
{
public:
    ~HeldRead()
    {
        release();
        if (m_releaser.joinable())
            m_releaser.join();
    }

    // The read to hand a write (as its alsoRead): it returns once let go.
    auto part()
    {
        return [this](const auto &) {
            std::unique_lock lock(m_lock);
            if (!m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; }))
                m_timedOut = true;
            m_done = true;
        };
    }
    void release()
    {
        {
            const std::lock_guard lock(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }
    // Lets the read go from another thread a while from now, for a caller on this thread that waits for it.
    void releaseAfter(std::chrono::milliseconds delay)
    {
        m_releaser = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            release();
        });
    }
    bool done() const { return m_done; }
    bool timedOut() const { return m_timedOut; }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_released = false;
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_timedOut { false };
    std::thread m_releaser;
};
