#include "platform/WriterLock.h"

#include "platform/FileIo.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>
#include <unistd.h>

WriterLock::WriterLock(const QString &path, int waitMs)
    : m_waitMs(waitMs)
{
    if (path.isEmpty())
        return;
    m_folder = QFile::encodeName(fileio::folderWritten(path));
    lock();
}

WriterLock::~WriterLock()
{
    release();
}

bool WriterLock::lock()
{
    if (m_held || m_folder.isEmpty())
        return m_held;
    const int fd = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return m_held = true;
    }
    if (errno != EWOULDBLOCK || m_waitMs <= 0) {
        ::close(fd); // a file system without such locks: the compare-and-swap stands alone
        return false;
    }
    // The wait blocks, so the lock goes to a waiting copy as soon as the holder lets it go (a copy that polls
    // would lose it to a holder that takes it again at once), on a thread of its own, so the wait is bounded:
    // a copy stopped while it holds the lock must not hold this one for ever. A wait given up ends with the
    // lock let go again the moment it is had.
    struct Wait
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool got = false;
        bool abandoned = false;
    };
    const auto wait = std::make_shared<Wait>();
    try {
        std::thread([wait, fd] {
            int r;
            do
                r = ::flock(fd, LOCK_EX);
            while (r != 0 && errno == EINTR);
            const std::lock_guard guard(wait->mutex);
            wait->finished = true;
            wait->got = r == 0;
            if (wait->abandoned)
                ::close(fd);
            wait->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        ::close(fd);
        return false;
    }
    // A holder that is writing (its temporaries come and go, so the folder changes) is busy, not stopped:
    // it is waited for on, a wait at a time, up to kMostWaitMs. Copies taking turns on a loaded machine would
    // otherwise give up on each other and interleave their rounds, and one would see the other's write
    // before it has taken in what that write replaced.
    const auto folderChange = [this] {
        struct stat st {};
        return ::stat(m_folder.constData(), &st) == 0
            ? std::pair(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                  st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec)
            : std::pair(0LL, 0LL);
    };
    const auto started = std::chrono::steady_clock::now();
    auto seen = folderChange();
    std::unique_lock guard(wait->mutex);
    while (!wait->done.wait_for(guard, std::chrono::milliseconds(m_waitMs), [&] { return wait->finished; })) {
        const auto now = folderChange();
        const auto waited = std::chrono::steady_clock::now() - started;
        if (now == seen || waited >= std::chrono::milliseconds(kMostWaitMs)) {
            wait->abandoned = true;
            return false;
        }
        seen = now;
    }
    if (!wait->got) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return m_held = true;
}

void WriterLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // ends the lock
    m_fd = -1;
    m_held = false;
}
