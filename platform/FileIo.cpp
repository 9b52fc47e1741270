#include "platform/FileIo.h"

#include "platform/Cp932.h"
#include "platform/SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <QDir>

#include <algorithm>
#include <atomic>
#include <new>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fileio {
namespace {

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Why a call failed, in the user's words (what the caller shows is read by the user).
QString errnoText()
{
    return systemerror::text(errno);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The temporary of a write: "." + the target's name + "." + six characters of mkstemp.
constexpr int kTempSuffix = 6;
// Files from this size up are released apart when a write replaces them.
constexpr off_t kReleaseApartBytes = 1 << 20;

QString temporaryPattern(const QFileInfo &target)
{
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX");
}

bool isTemporaryOf(const QString &entry, const QString &targetName)
{
    if (entry.size() != 1 + targetName.size() + 1 + kTempSuffix || !entry.startsWith(QLatin1Char('.'))
        || QStringView(entry).mid(1, targetName.size()) != targetName
        || entry.at(1 + targetName.size()) != QLatin1Char('.'))
        return false;
    for (QChar c : QStringView(entry).right(kTempSuffix))
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

// The file a chain of symbolic links ends at (which need not exist yet); the path itself when it is not a
// link. Empty when the chain loops.
QString followLinks(const QString &path)
{
    QString p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        const QByteArray n = native(p);
        if (::lstat(n.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        QByteArray target(static_cast<qsizetype>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t len = ::readlink(n.constData(), target.data(), static_cast<std::size_t>(target.size()));
        if (len < 0 || len >= target.size())
            return p; // changed under us: let the write find out
        target.truncate(len);
        const QString next = QFile::decodeName(target);
        p = QDir::isAbsolutePath(next) ? next : QFileInfo(p).absolutePath() + QLatin1Char('/') + next;
    }
    errno = ELOOP;
    return QString();
}

// Flushes a folder's entries (a rename is a change of its folder, not of the file).
bool syncFolder(const QString &folder, QString *error, int *errorNumber = nullptr)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errorNumber)
            *errorNumber = errno;
        return fail(error, errnoText());
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // EINVAL: a file system that cannot sync folders
    const int number = synced ? 0 : errno;
    const QString why = synced ? QString() : errnoText();
    ::close(fd);
    if (errorNumber)
        *errorNumber = number;
    return synced || fail(error, why);
}

void removeTemporariesBeside(const QString &target, bool anyAge)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    DIR *dir = ::opendir(native(folder).constData());
    if (!dir)
        return;
    const uid_t me = ::geteuid();
    const time_t now = ::time(nullptr);
    while (const dirent *e = ::readdir(dir)) {
        const QString entry = QFile::decodeName(e->d_name);
        if (!isTemporaryOf(entry, name))
            continue;
        const QByteArray path = native(folder + QLatin1Char('/') + entry);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st, now_st;
        // A write in progress holds a lock on its temporary; one made a moment ago may not hold it yet,
        // unless the caller holds the lock that every data file's write takes before it makes one.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me && (anyAge || now - st.st_mtime > 10)
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &now_st) == 0
            && now_st.st_ino == st.st_ino && now_st.st_dev == st.st_dev)
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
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

bool nameTaken(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0;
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
    return readRegularFile(path, std::string::npos, error);
}

std::optional<std::string> readRegularFile(const QString &path, std::size_t maxBytes, QString *error)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fail(error, errnoText());
        return std::nullopt;
    }
    struct stat st;
    const bool examined = ::fstat(fd, &st) == 0;
    if (!examined || !S_ISREG(st.st_mode)) {
        fail(error, examined ? QStringLiteral(u"通常のファイルではありません。") : errnoText());
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    try {
        data.resize(std::min<std::size_t>(maxBytes, static_cast<std::size_t>(st.st_size)));
        std::size_t have = 0;
        for (;;) {
            if (have == data.size()) {
                // A file that grew since it was measured is read to its end (within the limit).
                if (have >= maxBytes)
                    break;
                data.resize(std::min<std::size_t>(maxBytes, have + 65536));
            }
            const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                fail(error, errnoText());
                ::close(fd);
                return std::nullopt;
            }
            if (n == 0)
                break;
            have += static_cast<std::size_t>(n);
        }
        data.resize(have);
    } catch (const std::bad_alloc &) {
        fail(error, systemerror::text(ENOMEM));
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    return data;
}

namespace {
std::atomic<int> g_injectedWriteError { 0 };

// Writes every byte and flushes them to disk; 0, or the errno of the step that failed.
int writeAllAndSync(int fd, std::string_view data)
{
    const char *p = data.data();
    std::size_t left = data.size();
    if (const int injected = g_injectedWriteError.load(); injected != 0 && left > 0)
        return injected;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Renames, failing with EEXIST when anything has the target's name; 0 or the errno.
int renameWithoutReplacing(const QByteArray &src, const QByteArray &dst)
{
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails when the target exists.
    if (::link(src.constData(), dst.constData()) != 0)
        return errno;
    if (::unlink(src.constData()) != 0) {
        const int number = errno;
        ::unlink(dst.constData());
        return number;
    }
    return 0;
}
// The new file's bytes in a temporary beside the target (flushed to disk, the target's permissions, or the
// usual ones for the user's umask when there is none yet), locked until it takes the name, so that a
// start-up clean-up of interrupted writes leaves it alone. 0, or the errno of the step that failed, with
// nothing left behind.
struct Temporary
{
    QByteArray name;
    int fd = -1;
    struct stat old {};
    bool haveOld = false;
};

// 0 when what is under the name may be written over, else the errno a write into it would meet. A new file
// put in by rename needs only the folder's permission, so a file the user made read-only, or a pipe or device
// another program reads, would be replaced all the same: each is refused here as opening it for writing a
// file would be. A file without any write permission is read-only for the superuser too, whom the
// permissions themselves do not stop.
int refuseReplacing(const QByteArray &target, const struct stat &old)
{
    if (S_ISDIR(old.st_mode))
        return EISDIR;
    if (!S_ISREG(old.st_mode))
        return ENODEV;
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

// Gives the new file the owner and group of the one it stands in for, as far as this user may: a file kept in
// a folder shared by a group stays the group's, so the others can still write it after this user's save.
void takeOwnership(int fd, const struct stat &of)
{
    struct stat now
    {
    };
    if (::fstat(fd, &now) != 0 || (now.st_uid == of.st_uid && now.st_gid == of.st_gid))
        return;
    if (now.st_uid != of.st_uid && ::fchown(fd, of.st_uid, of.st_gid) == 0)
        return;
    if (now.st_gid != of.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), of.st_gid);
}

int writeTemporaryBeside(const QFileInfo &info, const QByteArray &target, std::string_view data, Temporary *t,
    const QByteArray &permissionsOf = {})
{
    t->haveOld = ::stat(target.constData(), &t->old) == 0;
    if (t->haveOld)
        if (const int number = refuseReplacing(target, t->old); number != 0)
            return number;
    struct stat like
    {
    };
    const bool haveLike = !permissionsOf.isEmpty() && ::stat(permissionsOf.constData(), &like) == 0;
    t->name = native(temporaryPattern(info));
    t->fd = ::mkstemp(t->name.data());
    if (t->fd < 0)
        return errno;
    ::flock(t->fd, LOCK_EX | LOCK_NB);
    if (haveLike || t->haveOld)
        takeOwnership(t->fd, haveLike ? like : t->old);
    mode_t mode;
    if (haveLike) {
        mode = like.st_mode & 0777;
    } else if (t->haveOld) {
        mode = t->old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int number = ::fchmod(t->fd, mode) != 0 ? errno : writeAllAndSync(t->fd, data);
    if (number != 0) {
        ::close(t->fd);
        ::unlink(t->name.constData());
        t->fd = -1;
    }
    return number;
}

std::atomic<bool> g_cacheStamps { false };

std::mutex &cachedStampsLock()
{
    static std::mutex m;
    return m;
}

std::map<QString, FileStamp> &cachedStamps()
{
    static std::map<QString, FileStamp> stamps;
    return stamps;
}

} // namespace

void failWritesForTesting(int errorNumber)
{
    g_injectedWriteError = errorNumber;
}

void cacheStampsForTesting(bool on)
{
    std::lock_guard lock(cachedStampsLock());
    cachedStamps().clear();
    g_cacheStamps = on;
}

bool stampsTellChanges(const QString &path)
{
    if (g_cacheStamps)
        return false;
    struct statfs fs;
    if (::statfs(native(path).constData(), &fs) != 0
        && ::statfs(native(QFileInfo(path).absolutePath()).constData(), &fs) != 0)
        return true;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x65735546: // FUSE (sshfs, rclone, sync clients)
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x01021997: // 9p
    case 0x00C36400: // Ceph
    case 0x5346414F: // AFS
        return false;
    default:
        return true;
    }
}

FileStamp stampFrom(const struct stat &st)
{
    FileStamp s;
    s.device = static_cast<unsigned long long>(st.st_dev);
    s.inode = static_cast<unsigned long long>(st.st_ino);
    s.size = static_cast<long long>(st.st_size);
    s.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.changedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return s;
}

std::optional<FileStamp> stampOf(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (g_cacheStamps) {
        std::lock_guard lock(cachedStampsLock());
        return cachedStamps().try_emplace(QFileInfo(path).absoluteFilePath(), stampFrom(st)).first->second;
    }
    return stampFrom(st);
}

long long nowNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool writeFileAtomic(const QString &path, std::string_view data, QString *error, int *errorNumber,
    FileStamp *written, const QString &permissionsOf)
{
    // Every failure below reports the errno of its own step: that is what tells a full disk from a
    // read-only folder.
    if (errorNumber)
        *errorNumber = 0;
    const auto failWith = [&](int number) {
        if (errorNumber)
            *errorNumber = number;
        return fail(error, systemerror::text(number));
    };
    // A temporary file beside the target, every byte checked, flushed to disk, then renamed over the
    // target: a crash or a failed write (disk full, a size limit) leaves the old file as it was. Through a
    // link, the target is the file it names: renaming over the link would cut it off from that file.
    const QString resolved = followLinks(path);
    if (resolved.isEmpty())
        return failWith(errno);
    const QFileInfo info(resolved);
    const QByteArray target = native(resolved);
    Temporary t;
    if (const int number = writeTemporaryBeside(
            info, target, data, &t, permissionsOf.isEmpty() ? QByteArray() : native(permissionsOf));
        number != 0)
        return failWith(number);
    const int fd = t.fd;
    const QByteArray &temp = t.name;
    const struct stat &oldStat = t.old;
    const bool haveOld = t.haveOld;
    const auto abandon = [&](int number) {
        ::close(fd);
        ::unlink(temp.constData());
        return failWith(number);
    };

    // Renaming over a large file frees its blocks and cached pages there and then, which costs the caller
    // milliseconds; while the old file is still open the kernel frees them at its last close instead, and
    // that close happens off the caller's thread.
    const int replaced = haveOld && S_ISREG(oldStat.st_mode) && oldStat.st_size >= kReleaseApartBytes
        ? ::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)
        : -1;
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int number = errno;
        if (replaced >= 0)
            ::close(replaced);
        return abandon(number);
    }
    // The new file is in place; a close error now (nothing is left to write after the fsync) changes
    // nothing on disk. Its stamp is taken from the file we wrote, after the rename (which changes its times):
    // a file another program put under the name meanwhile is another inode, and so never taken for ours.
    if (written) {
        struct stat st;
        *written = ::fstat(fd, &st) == 0 ? stampFrom(st) : FileStamp {};
    }
    ::close(fd);
    const bool synced = syncFolder(info.absolutePath(), error, errorNumber);
    if (replaced >= 0) {
        try {
            std::thread([replaced] { ::close(replaced); }).detach();
        } catch (const std::system_error &) {
            ::close(replaced); // no thread to be had: the caller pays for the release after all
        }
    }
    return synced;
}

void removeStaleTemporaries(const QString &path, bool writersLocked)
{
    if (path.isEmpty())
        return;
    removeTemporariesBeside(path, writersLocked);
    const QString resolved = followLinks(path);
    if (!resolved.isEmpty() && resolved != path)
        removeTemporariesBeside(resolved, writersLocked);
}

QString folderWritten(const QString &path)
{
    const QString resolved = followLinks(path);
    return QFileInfo(resolved.isEmpty() ? path : resolved).absolutePath();
}

namespace {

// Reads fd from offset have into data until data is full or the file ends, moving have on; false on an
// error.
bool readInto(int fd, std::string &data, std::size_t &have)
{
    while (have < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + have, data.size() - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    return true;
}

// The bytes of the open file fd, at most maxBytes; empty when it is no regular file or holds more.
std::optional<std::string> readOpenFile(int fd, std::size_t maxBytes, struct stat *seen)
{
    if (::fstat(fd, seen) != 0 || !S_ISREG(seen->st_mode)
        || static_cast<unsigned long long>(seen->st_size) > maxBytes)
        return std::nullopt;
    std::string data;
    try {
        data.resize(static_cast<std::size_t>(seen->st_size) + 1);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    std::size_t have = 0;
    if (!readInto(fd, data, have))
        return std::nullopt;
    if (have > maxBytes || have > static_cast<std::size_t>(seen->st_size))
        return std::nullopt; // grew while read: read again by the caller's next look
    data.resize(have);
    return data;
}

// The bytes of the open file fd from its start to its end as it is when the read reaches it, at most
// maxBytes; empty when it holds more. For a file that has lost its name: what was written to it before is
// all in, and it may still grow through a handle opened before.
std::optional<std::string> readToEnd(int fd, std::size_t maxBytes)
{
    std::string data;
    std::size_t have = 0;
    try {
        for (;;) {
            if (have == data.size())
                data.resize(std::min(maxBytes + 1, have + 65536));
            if (have == data.size())
                return std::nullopt; // over the limit
            if (!readInto(fd, data, have))
                return std::nullopt;
            if (have < data.size())
                break; // the end came before the buffer was full
        }
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    if (have > maxBytes)
        return std::nullopt;
    data.resize(have);
    return data;
}

bool sameContentStamp(const struct stat &a, const struct stat &b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec
        && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

bool writeFileExchanging(const QString &path, std::string_view data, std::size_t maxBytes, Exchange *out,
    const std::function<bool()> &stillAsSeen, int *errorNumber, FileStamp *written)
{
    *out = Exchange {};
    if (errorNumber)
        *errorNumber = 0;
    const auto failWith = [&](int number) {
        if (errorNumber)
            *errorNumber = number;
        return false;
    };
    const QString resolved = followLinks(path);
    if (resolved.isEmpty())
        return failWith(errno);
    const QFileInfo info(resolved);
    const QByteArray target = native(resolved);
    Temporary t;
    if (const int number = writeTemporaryBeside(info, target, data, &t); number != 0)
        return failWith(number);
    const int fd = t.fd;
    const QByteArray &temp = t.name;
    const struct stat &oldStat = t.old;
    const bool haveOld = t.haveOld;
    const auto abandon = [&](int number) {
        ::close(fd);
        ::unlink(temp.constData());
        return failWith(number);
    };

    bool placed = false;
    if (haveOld && S_ISREG(oldStat.st_mode) && !g_cacheStamps) {
        if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
            placed = out->exchanged = true;
        } else if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) {
            return abandon(errno);
        }
    }
    if (!placed && !haveOld && !fileio::exists(resolved)) {
        // A new file: it must not take the place of one another program made meanwhile.
        const int number = renameWithoutReplacing(temp, target);
        if (number == EEXIST) {
            out->changedBeforeRename = true;
            return abandon(0);
        }
        if (number != 0)
            return abandon(number);
        placed = true;
    }
    if (!placed) {
        // No exchange here: the last look is as close to the rename as it can be.
        if (stillAsSeen && !stillAsSeen()) {
            out->changedBeforeRename = true;
            return abandon(0);
        }
        if (::rename(temp.constData(), target.constData()) != 0)
            return abandon(errno);
    }
    if (written) {
        struct stat st;
        *written = ::fstat(fd, &st) == 0 ? stampFrom(st) : FileStamp {};
    }
    ::close(fd);
    out->target = resolved;
    out->maxBytes = maxBytes;
    if (out->exchanged) {
        out->leftover = QFile::decodeName(temp);
        const int old = ::open(temp.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (old >= 0) {
            struct stat seen;
            out->replaced = readOpenFile(old, maxBytes, &seen);
            ::close(old);
        }
    }
    // The exchange is on disk once the folder is: a crash now leaves the new file under the name.
    return syncFolder(info.absolutePath(), nullptr, errorNumber);
}

bool removeLeftover(Exchange &out)
{
    if (!out.exchanged || out.leftover.isEmpty())
        return false;
    const QByteArray name = native(out.leftover);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    struct stat before {};
    const bool examined = fd >= 0 && ::fstat(fd, &before) == 0;
    ::unlink(name.constData());
    out.leftover.clear();
    bool changed = false;
    if (examined && out.replaced) {
        // A program that opened the file before it was exchanged may have written since it was read; what
        // it wrote is kept in hand now. The file has no name any more: it is read to its end even while it
        // still grows through such a handle.
        struct stat after {};
        if (::fstat(fd, &after) == 0 && (!sameContentStamp(before, after)
                || static_cast<std::size_t>(after.st_size) != out.replaced->size())) {
            const std::size_t limit
                = std::max({ out.maxBytes, out.replaced->size(), static_cast<std::size_t>(after.st_size) });
            if (std::optional<std::string> again = readToEnd(fd, limit); again && *again != *out.replaced) {
                out.replaced = std::move(again);
                changed = true;
            }
        }
    }
    if (fd < 0)
        return changed;
    // Its blocks are freed at the last close: off the caller's thread for a large file.
    if (examined && before.st_size >= kReleaseApartBytes) {
        try {
            std::thread([fd] { ::close(fd); }).detach();
            return changed;
        } catch (const std::system_error &) {
        }
    }
    ::close(fd);
    return changed;
}

bool putBack(const Exchange &out, std::string_view written, std::optional<std::string> *writtenOn,
    const std::function<bool(std::string_view)> &takeable)
{
    if (writtenOn)
        writtenOn->reset();
    if (!out.exchanged || out.leftover.isEmpty())
        return false;
    const QByteArray leftover = native(out.leftover);
    if (::renameat2(AT_FDCWD, leftover.constData(), AT_FDCWD, native(out.target).constData(), RENAME_EXCHANGE)
        != 0)
        return false;
    // Ours is under the leftover's name now, as it was left or written to while it had the target's name
    // (a row appended by a program that opened the file then), or another program's file that took its
    // place.
    const int fd = ::open(leftover.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0) {
        const std::size_t limit = std::max(out.maxBytes, written.size());
        struct stat seen {};
        std::optional<std::string> now;
        // A file still being appended to grows while it is read: it is read again until a read finds it
        // whole.
        for (int attempt = 0; attempt < 3 && !now; ++attempt)
            now = readOpenFile(fd, limit, &seen);
        const bool handOver = writtenOn && takeable;
        if (now && (*now == written || (handOver && takeable(*now)))) {
            ::unlink(leftover.constData());
            // Compared and then unlinked: what a program wrote in between is read now, as the file has no
            // name to be written through any more (a write still under way then is not waited for).
            struct stat after {};
            if (::fstat(fd, &after) == 0 && !sameContentStamp(seen, after)) {
                std::optional<std::string> again
                    = readToEnd(fd, std::max(limit, static_cast<std::size_t>(after.st_size)));
                if (again && (!handOver || takeable(*again)))
                    now = std::move(again);
            }
            if (handOver && *now != written)
                *writtenOn = std::move(now);
        }
        ::close(fd);
    }
    syncFolder(QFileInfo(out.target).absolutePath(), nullptr);
    return true;
}

bool copyFile(const QString &from, const QString &to, QString *error)
{
    const std::optional<std::string> data = readWholeFile(from, error);
    if (!data)
        return false;
    // A copy is read and written as the original is.
    return writeFileAtomic(to, *data, error, nullptr, nullptr, from);
}

bool renameNoReplace(const QString &from, const QString &to, QString *error)
{
    const int number = renameWithoutReplacing(native(from), native(to));
    return number == 0 || fail(error, systemerror::text(number));
}

bool writeNewFile(const QString &path, std::string_view data, QString *error, int *errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    const auto failWith = [&](int number) {
        if (errorNumber)
            *errorNumber = number;
        return fail(error, systemerror::text(number));
    };
    if (path.isEmpty())
        return failWith(ENOENT);
    // The rename below refuses a taken name as well; asking first spares a temporary, and a name that
    // cannot be looked at says why.
    struct stat st;
    if (::lstat(native(path).constData(), &st) == 0)
        return failWith(EEXIST);
    if (errno != ENOENT)
        return failWith(errno);
    const QFileInfo info(path);
    QByteArray temp = native(temporaryPattern(info));
    const int fd = ::mkstemp(temp.data()); // the user's alone from the start, whatever the umask
    if (fd < 0)
        return failWith(errno);
    ::flock(fd, LOCK_EX | LOCK_NB);
    const auto abandon = [&](int number) {
        ::close(fd);
        ::unlink(temp.constData());
        return failWith(number);
    };
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return abandon(errno);
    if (const int number = writeAllAndSync(fd, data); number != 0)
        return abandon(number);
    if (const int number = renameWithoutReplacing(temp, native(path)); number != 0)
        return abandon(number);
    ::close(fd);
    return syncFolder(info.absolutePath(), error, errorNumber);
}

bool makePrivateFolder(const QString &path, QString *error)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QString p;
    for (const QString &part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        p += QLatin1Char('/') + part;
        struct stat st;
        if (::stat(native(p).constData(), &st) != 0 && ::mkdir(native(p).constData(), S_IRWXU) != 0
            && errno != EEXIST)
            return fail(error, errnoText());
    }
    struct stat st;
    if (::stat(native(clean).constData(), &st) != 0)
        return fail(error, errnoText());
    if (!S_ISDIR(st.st_mode))
        return fail(error, systemerror::text(ENOTDIR));
    // A folder an earlier version made open to everyone is closed now; one that belongs to someone else is
    // not ours to change.
    if (st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0
        && ::chmod(native(clean).constData(), st.st_mode & S_IRWXU) != 0)
        return fail(error, errnoText());
    return true;
}

bool createEmptyFile(const QString &path, QString *error)
{
    // Never in place of anything: a file that appeared since the caller looked, or a link, stays as it is.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
