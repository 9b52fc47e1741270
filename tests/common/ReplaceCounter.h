#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

// Counts how often a file is replaced by a rename, which is how every atomic write ends, from the kernel's
// own notices on the file's folder: it sees what happened to the file, whatever code did it.
class ReplaceCounter
{
public:
    explicit ReplaceCounter(const QString &file)
        : m_name(QFile::encodeName(QFileInfo(file).fileName()))
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            // The temporary's leaving is watched too: the kernel folds a notice into the one before it when
            // the two are alike, and every rename onto the file is alike.
            ::inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~ReplaceCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReplaceCounter(const ReplaceCounter &) = delete;
    ReplaceCounter &operator=(const ReplaceCounter &) = delete;

    bool watching() const { return m_fd >= 0; }

    // Replaces since the counter was made.
    int count()
    {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && m_name == event->name)
                    ++m_count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_count = 0;
};
