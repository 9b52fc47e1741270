#include "platform/InstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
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

} // namespace

InstanceLock::InstanceLock(const QString &name)
    : m_name(name)
{ }

InstanceLock::~InstanceLock() = default;

QString InstanceLock::runtimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateFolderOfOurs(xdg))
        return QString::fromLocal8Bit(xdg);
    // No usable runtime folder: a folder of our own under /tmp, readable by nobody else. A folder of that
    // name that belongs to someone else or is open to others is not used.
    const QString folder = QDir::tempPath() + QStringLiteral("/hiyomi-runtime-%1").arg(::getuid());
    const QByteArray local = QFile::encodeName(folder);
    ::mkdir(local.constData(), 0700);
    if (isPrivateFolderOfOurs(local, false))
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

bool InstanceLock::tryAcquire()
{
    if (isHeld())
        return true;
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Only a dead owner makes a lock stale, never its age: a calendar may run for weeks.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

bool InstanceLock::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

void InstanceLock::release()
{
    m_lock.reset();
}
