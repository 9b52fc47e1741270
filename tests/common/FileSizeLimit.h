#pragma once

#include <csignal>
#include <sys/resource.h>

// Caps the size of any file this process writes, as a full disk would, until lift() or the end of the
// scope. A write past the cap fails with EFBIG instead of raising SIGXFSZ; root is held to it too (unlike
// file permissions), so a test can make a write fail part-way wherever it runs.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
            return;
        m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = m_previous;
        tiny.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
        if (!m_active)
            std::signal(SIGXFSZ, m_previousSignal);
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // True while the cap is in force.
    bool active() const { return m_active; }

    void lift()
    {
        if (!m_active)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousSignal);
        m_active = false;
    }

private:
    rlimit m_previous = {};
    void (*m_previousSignal)(int) = SIG_DFL;
    bool m_active = false;
};
