#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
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
