#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

// While it runs, watches whether anyone opens a FIFO for reading: its write end opens without blocking only
// then. It closes that write end again at once, so a reader that was let in sees the end of the data
// instead of waiting for good.
class FifoWatch
{
public:
    explicit FifoWatch(const QString &path)
        : m_path(path.toStdString())
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ++m_opens;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    int opens() const { return m_opens; }

private:
    std::string m_path;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_opens { 0 };
    std::thread m_thread;
};

// A watchdog for a FIFO that nothing should wait on: after the grace time it lets in, again and again, any
// reader that blocked opening it, and notes that it had to. A probe that opens without blocking never needs
// it, so the fault shows as released() instead of a run that hangs.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QString &path, std::chrono::milliseconds grace = std::chrono::seconds(10))
        : m_path(path.toStdString())
    {
        m_thread = std::thread([this, grace] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, grace, [this] { return m_stop; }))
                return;
            while (!m_stop) {
                lock.unlock();
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_released = true;
                    ::close(fd);
                }
                lock.lock();
                m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stop; });
            }
        });
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool released() const { return m_released; }

private:
    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_released { false };
    std::thread m_thread;
};
