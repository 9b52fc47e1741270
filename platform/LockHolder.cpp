#include "platform/LockHolder.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace lockholder {

QString describe(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    // The table writes the file as major:minor:inode, the device numbers in hexadecimal.
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(static_cast<qulonglong>(st.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    // /proc files report no size: read to the end, whatever size() says.
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after its number.
        const QStringList f = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (f.size() < 6 || f.value(1) == QStringLiteral("->"))
            continue;
        if (f[5].compare(file, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qlonglong pid = f[4].toLongLong(&ok);
        // An open-file-description lock has no process (-1); a holder outside our view shows as 0.
        if (!ok || pid <= 0)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        QString name;
        if (comm.open(QIODevice::ReadOnly))
            name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        return name.isEmpty() ? QStringLiteral("pid %1").arg(pid)
                              : QStringLiteral("pid %1 (%2)").arg(pid).arg(name);
    }
    return {};
}

} // namespace lockholder
