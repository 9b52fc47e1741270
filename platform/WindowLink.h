#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <sys/types.h>

class QSocketNotifier;

// The link between the two programs. The month calendar finds the year calendar by its window caption and
// asks it to close, minimise or restore itself; the year calendar answers on a local socket named from
// that caption in the user's private runtime folder, which no other user can reach.
namespace windowlink {

// The requests, numbered as the desktop's system commands.
inline constexpr int ScClose = 0xF060;
inline constexpr int ScMinimize = 0xF020;
inline constexpr int ScRestore = 0xF120;

// The socket path that stands for a window with this caption (captions compare ignoring case).
QString serverPath(const QString &caption);

// True when a window with this caption answers. Never waits longer than timeoutMs, also when no program
// runs or a crashed one left its socket file behind.
bool exists(const QString &caption, int timeoutMs = 250);

// Sends one request; false when no window with this caption answers (the request is then dropped).
bool post(const QString &caption, int command, int timeoutMs = 250);

} // namespace windowlink

// The answering side, owned by the window that carries the caption.
class WindowLinkServer : public QObject
{
    Q_OBJECT
public:
    explicit WindowLinkServer(QObject *parent = nullptr);
    ~WindowLinkServer() override;

    // Starts answering for the caption. A socket file left by a crashed run is replaced; one that a live
    // program answers on is not taken over (false).
    bool listen(const QString &caption);
    void close();
    bool isListening() const;

signals:
    // One of windowlink::ScClose, ScMinimize, ScRestore; anything else is dropped.
    void commandReceived(int command);

private:
    void onNewConnection();
    void onReadable(int fd);
    void drop(int fd);

    // A plain socket of the C library: the link needs no network library loaded at every start.
    int m_listenFd = -1;
    QSocketNotifier *m_listenNotifier = nullptr;
    // The file this server put in place, told by its identity so that close() never removes a file that a
    // later program put there.
    QString m_path;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    struct Connection
    {
        QSocketNotifier *notifier;
        QByteArray pending;
    };
    std::map<int, Connection> m_connections;
};
