#include "platform/OpenWriters.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace openwriters {
namespace {

// A process that opens the file for writing in the moment the lease is held breaks it, and the system says
// so with SIGIO, whose default would end this program. Nothing here waits for that signal.
void ignoreLeaseBreaks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current
        {
        };
        if (::sigaction(SIGIO, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            return;
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGIO, &ignore, nullptr);
    });
}

Held probe(const QByteArray &path)
{
    // Non-blocking: a FIFO in the file's place must not hold the program up.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Held::CannotTell;
    Held held = Held::CannotTell;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            held = Held::No;
        } else if (errno == EAGAIN) {
            held = Held::Yes;
        }
    }
    ::close(fd);
    return held;
}

} // namespace

Held heldForWriting(const QString &path)
{
    ignoreLeaseBreaks();
    const Held held = probe(QFile::encodeName(path));
    if (held != Held::Yes)
        return held;
    // A file system that refuses every read lease as if the file were being written would keep every save
    // out: a file of its own beside it, which nobody has open, shows whether a refusal means anything there.
    QByteArray probeName = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.hiyomi-lease-XXXXXX";
    const int fd = ::mkostemp(probeName.data(), O_CLOEXEC);
    if (fd < 0)
        return held;
    ::close(fd);
    const Held own = probe(probeName);
    ::unlink(probeName.constData());
    return own == Held::No ? Held::Yes : Held::CannotTell;
}

bool stillHeldAfter(const QString &path, int waitMs)
{
    constexpr int kStepMs = 50;
    for (int waited = 0;; waited += kStepMs) {
        if (heldForWriting(path) != Held::Yes)
            return false;
        if (waited >= waitMs)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
}

} // namespace openwriters
