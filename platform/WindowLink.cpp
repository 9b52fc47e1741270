#include "platform/WindowLink.h"

#include "platform/InstanceLock.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

namespace {

// A request is one line of ASCII: the command as hexadecimal, e.g. "F060\n". Anything longer is not ours.
constexpr qint64 kMaxRequest = 16;

bool isKnownCommand(int c)
{
    return c == windowlink::ScClose || c == windowlink::ScMinimize || c == windowlink::ScRestore;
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
    QLocalSocket socket;
    socket.connectToServer(serverPath(caption));
    const bool connected = socket.waitForConnected(timeoutMs);
    socket.abort();
    return connected;
}

bool post(const QString &caption, int command, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath(caption));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QByteArray line = QByteArray::number(command, 16).toUpper() + '\n';
    socket.write(line);
    const bool written = socket.waitForBytesWritten(timeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

} // namespace windowlink

WindowLinkServer::WindowLinkServer(QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &WindowLinkServer::onNewConnection);
}

WindowLinkServer::~WindowLinkServer() = default;

bool WindowLinkServer::listen(const QString &caption)
{
    // Qt puts a user-only socket in place by renaming over whatever file is there, so a live program's
    // socket must be recognised first and left alone; a file nobody answers on is a crashed run's.
    if (windowlink::exists(caption, 250))
        return false;
    const QString path = windowlink::serverPath(caption);
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

void WindowLinkServer::close()
{
    m_server->close();
}

bool WindowLinkServer::isListening() const
{
    return m_server->isListening();
}

void WindowLinkServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The sender writes one line and hangs up at once, so the line is looked for on every arrival and
        // once more when the connection ends, before the socket goes.
        auto handle = [this, socket] {
            if (socket->property("handled").toBool())
                return;
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequest) {
                    socket->setProperty("handled", true);
                    socket->abort();
                }
                return;
            }
            socket->setProperty("handled", true);
            const QByteArray line = socket->readLine(kMaxRequest + 1).trimmed();
            bool ok = false;
            const int command = line.toInt(&ok, 16);
            if (ok && isKnownCommand(command))
                emit commandReceived(command);
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        connect(socket, &QLocalSocket::disconnected, this, [socket, handle] {
            handle();
            socket->deleteLater();
        });
        handle();
    }
}
