#pragma once

#include "platform/FileIo.h"

#include <QImage>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// Day thumbnails already decoded, shared by every window of the program: a month seen before, or the month
// the other window has shown, paints its pictures at once instead of decoding them again. A picture is known
// by its path and the stamp of its file, so a file changed since is decoded anew; a file that is no picture
// is remembered too (as a null image), so it is not read again for nothing. The pictures least lately used
// go first once the cache holds more than its bound. Safe on any thread.
class ThumbnailCache
{
public:
    static constexpr qint64 kDefaultBound = 64LL * 1024 * 1024;

    explicit ThumbnailCache(qint64 boundBytes = kDefaultBound);
    static ThumbnailCache &shared();

    // The picture decoded from the file at path while it had this stamp; nothing when there is none.
    std::optional<QImage> find(const std::string &path, const fileio::FileStamp &stamp);
    void insert(const std::string &path, const fileio::FileStamp &stamp, const QImage &image);
    void clear();
    qint64 bytes() const;

private:
    struct Entry
    {
        std::string path;
        fileio::FileStamp stamp;
        QImage image;
        qint64 bytes = 0;
    };
    using Entries = std::list<Entry>; // most lately used first
    void eraseLocked(Entries::iterator it);

    mutable std::mutex m_mutex;
    const qint64 m_bound;
    qint64 m_bytes = 0;
    Entries m_entries;
    std::unordered_map<std::string, Entries::iterator> m_byPath;
};
