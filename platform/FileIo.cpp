#include "platform/FileIo.h"

#include "platform/Cp932.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {
namespace {

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

QString pathFromModel(std::string_view cp932Path)
{
    return cp932::decode(cp932Path);
}

bool exists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

qint64 size(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(native(path).constData(), &st) != 0)
        return -1;
    return static_cast<qint64>(st.st_size);
}

std::optional<std::string> readWholeFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!QFileInfo(path).isFile()) {
        fail(error, QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        fail(error, f.errorString());
        return std::nullopt;
    }
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        fail(error, f.errorString());
        return std::nullopt;
    }
    return std::string(all.constData(), static_cast<std::size_t>(all.size()));
}

bool writeFileAtomic(const QString &path, std::string_view data, QString *error)
{
    // A temporary file beside the target, every byte checked, flushed to disk, then renamed over the
    // target: a crash or a failed write (disk full, a size limit) leaves the old file as it was.
    const QFileInfo info(path);
    const QByteArray target = native(path);
    QByteArray temp = native(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(error, errnoText());
    const auto abandon = [&](const QString &why) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, why);
    };

    // Keep the target's permissions; a new file gets the usual ones for the user's umask.
    struct stat st;
    mode_t mode;
    if (::stat(target.constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        return abandon(errnoText());

    const char *p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errnoText());
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return abandon(errnoText());
    if (::close(fd) != 0) {
        const QString why = errnoText();
        ::unlink(temp.constData());
        return fail(error, why);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const QString why = errnoText();
        ::unlink(temp.constData());
        return fail(error, why);
    }
    return true;
}

bool copyFile(const QString &from, const QString &to, QString *error)
{
    const std::optional<std::string> data = readWholeFile(from, error);
    if (!data)
        return false;
    return writeFileAtomic(to, *data, error);
}

bool renameNoReplace(const QString &from, const QString &to, QString *error)
{
    const QByteArray src = native(from);
    const QByteArray dst = native(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return fail(error, errnoText());
    // File systems without RENAME_NOREPLACE: a hard link fails when the target exists.
    if (::link(src.constData(), dst.constData()) != 0)
        return fail(error, errnoText());
    if (::unlink(src.constData()) != 0) {
        const QString why = errnoText();
        ::unlink(dst.constData());
        return fail(error, why);
    }
    return true;
}

bool createEmptyFile(const QString &path, QString *error)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(error, errnoText());
    ::close(fd);
    return true;
}

bool removeFile(const QString &path, QString *error)
{
    if (::unlink(native(path).constData()) != 0)
        return fail(error, errnoText());
    return true;
}

} // namespace fileio
