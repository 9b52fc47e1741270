#include "platform/InstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// followLinks is false for the folder we make under the shared /tmp, where anyone could have put a link.
bool isPrivateFolderOfOurs(const QByteArray &path, bool followLinks = true)
{
    struct stat st;
    if (path.isEmpty() || (followLinks ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Whether a file can be made in the folder: its mode bits do not tell (root, read-only mounts, folders of
// the kernel's own such as /proc/self/fd), so an unnamed file is made and dropped at once.
bool canCreateIn(const QByteArray &path)
{
    int fd = ::open(path.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
    // A file system without unnamed files: a named one instead.
    const QByteArray probe = path + "/.hiyomi-probe-" + QByteArray::number(::getpid());
    fd = ::open(probe.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

} // namespace

InstanceLock::InstanceLock(const QString &name)
    : m_name(name)
{ }

InstanceLock::~InstanceLock() = default;

QString InstanceLock::runtimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateFolderOfOurs(xdg) && canCreateIn(xdg))
        return QString::fromLocal8Bit(xdg);
    // No usable runtime folder: a folder of our own under /tmp, readable by nobody else. A folder of that
    // name that belongs to someone else or is open to others is not used.
    const QString folder = QDir::tempPath() + QStringLiteral("/hiyomi-runtime-%1").arg(::getuid());
    const QByteArray local = QFile::encodeName(folder);
    ::mkdir(local.constData(), 0700);
    if (isPrivateFolderOfOurs(local, false) && canCreateIn(local))
        return folder;
    // Someone holds that name in /tmp: a private folder in the home folder does instead.
    const QString home = QDir::homePath() + QStringLiteral("/.hiyomi-runtime");
    const QByteArray homeLocal = QFile::encodeName(home);
    ::mkdir(homeLocal.constData(), 0700);
    return home;
}

QString InstanceLock::lockPath() const
{
    return runtimeFolder() + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

InstanceLock::Outcome InstanceLock::acquire()
{
    if (isHeld())
        return Outcome::Acquired;
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Only a dead owner makes a lock stale, never its age: a calendar may run for weeks.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return lock->error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::Failed;
    m_lock = std::move(lock);
    return Outcome::Acquired;
}

bool InstanceLock::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

void InstanceLock::release()
{
    m_lock.reset();
}
