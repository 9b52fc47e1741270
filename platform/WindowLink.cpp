#include "platform/WindowLink.h"

#include "platform/InstanceLock.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A request is one line of ASCII: the command as hexadecimal, e.g. "F060\n". Anything longer is not ours.
constexpr qsizetype kMaxRequest = 16;

bool isKnownCommand(int c)
{
    return c == windowlink::ScClose || c == windowlink::ScMinimize || c == windowlink::ScRestore;
}

bool makeAddress(const QString &path, sockaddr_un *addr)
{
    *addr = {};
    addr->sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    if (p.isEmpty() || std::size_t(p.size()) >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, p.constData(), std::size_t(p.size()));
    return true;
}

// A connected socket, or -1 when nobody answers on the path within timeoutMs. A socket file that no
// process listens on (a crashed run's) refuses at once; a listener whose queue is full is tried again.
int connectTo(const QString &path, int timeoutMs)
{
    sockaddr_un addr;
    if (!makeAddress(path, &addr))
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0)
            return fd;
        const int error = errno;
        ::close(fd);
        if ((error != EAGAIN && error != EINTR) || clock.elapsed() >= timeoutMs)
            return -1;
        QThread::msleep(5);
    }
}

// Writes all of data within timeoutMs; the peer may be slow to read but never needs more than a line.
bool sendAll(int fd, const QByteArray &data, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, std::size_t(data.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p { fd, POLLOUT, 0 };
        ::poll(&p, 1, int(left));
    }
    return true;
}

} // namespace

namespace windowlink {

QString serverPath(const QString &caption)
{
    // The caption may hold anything a window title can; the socket name must be a short, plain file name.
    const QByteArray digest
        = QCryptographicHash::hash(caption.toLower().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return InstanceLock::runtimeFolder() + QStringLiteral("/hiyomi-window-") + QString::fromLatin1(digest);
}

bool exists(const QString &caption, int timeoutMs)
{
    const int fd = connectTo(serverPath(caption), timeoutMs);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool post(const QString &caption, int command, int timeoutMs)
{
    const int fd = connectTo(serverPath(caption), timeoutMs);
    if (fd < 0)
        return false;
    // What is written stays queued for the server after the socket is closed here.
    const bool written = sendAll(fd, QByteArray::number(command, 16).toUpper() + '\n', timeoutMs);
    ::close(fd);
    return written;
}

} // namespace windowlink

WindowLinkServer::WindowLinkServer(QObject *parent)
    : QObject(parent)
{ }

WindowLinkServer::~WindowLinkServer()
{
    close();
}

bool WindowLinkServer::listen(const QString &caption)
{
    close();
    // A live program's socket is recognised first and left alone; a file nobody answers on is a crashed
    // run's and is replaced.
    if (windowlink::exists(caption, 250))
        return false;
    const QString path = windowlink::serverPath(caption);
    // The socket is made under a name of its own, closed to everyone but the user, and only then linked in
    // under the name the other program looks for: no moment shows the link open to others.
    const QString building = path + QStringLiteral(".%1").arg(::getpid());
    sockaddr_un addr;
    if (!makeAddress(path, &addr) || !makeAddress(building, &addr))
        return false;
    const QByteArray buildingName = QFile::encodeName(building);
    const QByteArray pathName = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ::unlink(buildingName.constData());
    bool ok = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    ok = ok && ::chmod(buildingName.constData(), 0600) == 0 && ::listen(fd, 16) == 0;
    if (ok && ::link(buildingName.constData(), pathName.constData()) != 0) {
        // The name is taken. A program that came up since keeps it; a crashed run's file is replaced.
        ok = errno == EEXIST && !windowlink::exists(caption, 250) && ::unlink(pathName.constData()) == 0
            && ::link(buildingName.constData(), pathName.constData()) == 0;
    }
    struct stat st;
    ok = ok && ::stat(pathName.constData(), &st) == 0;
    ::unlink(buildingName.constData());
    if (!ok) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_path = path;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &WindowLinkServer::onNewConnection);
    return true;
}

void WindowLinkServer::close()
{
    while (!m_connections.empty())
        drop(m_connections.begin()->first);
    if (m_listenFd < 0)
        return;
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st;
    if (::stat(name.constData(), &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino)
        ::unlink(name.constData());
    m_path.clear();
}

bool WindowLinkServer::isListening() const
{
    return m_listenFd >= 0;
}

void WindowLinkServer::onNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_connections[fd] = Connection { notifier, {} };
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { onReadable(fd); });
        // The sender may have written its line and hung up already.
        onReadable(fd);
    }
}

void WindowLinkServer::onReadable(int fd)
{
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    QByteArray &pending = it->second.pending;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return; // more to come
        if (n > 0)
            pending.append(buffer, n);
        const qsizetype end = pending.indexOf('\n');
        if (end >= 0 && end <= kMaxRequest) {
            bool ok = false;
            const int command = pending.left(end).trimmed().toInt(&ok, 16);
            drop(fd);
            if (ok && isKnownCommand(command))
                emit commandReceived(command);
            return;
        }
        // A line too long, or the sender gone without ending its line: not ours.
        if (n <= 0 || end >= 0 || pending.size() > kMaxRequest) {
            drop(fd);
            return;
        }
    }
}

void WindowLinkServer::drop(int fd)
{
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    // The notifier may be the one whose signal is being delivered: it goes once that is over.
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();
    ::close(fd);
    m_connections.erase(it);
}
