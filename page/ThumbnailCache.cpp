/*
 * A least-recently-used image cache guarded by one mutex. A list holds the entries, most lately
 * used first, and a map from path to list iterator finds them. Each entry costs its pixel bytes,
 * its path length and a fixed overhead. find moves a hit to the front, or drops it when the file
 * stamp changed. insert replaces any entry for the path, then evicts from the back until the total
 * fits.
 */
#include "page/ThumbnailCache.h"

namespace {

// What an entry costs besides its pixels, so that pictures which failed (null images) are bounded too.
constexpr qint64 kEntryOverhead = 256;

} // namespace

ThumbnailCache::ThumbnailCache(qint64 boundBytes)
    : m_bound(boundBytes)
{
}

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

std::optional<QImage> ThumbnailCache::find(const std::string &path, const fileio::FileStamp &stamp)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_byPath.find(path);
    if (found == m_byPath.end())
        return std::nullopt;
    const Entries::iterator it = found->second;
    if (it->stamp != stamp) {
        // The file changed since: what was decoded from it is of no more use.
        eraseLocked(it);
        return std::nullopt;
    }
    // splice relinks the node in place, so the iterator held in m_byPath stays valid.
    m_entries.splice(m_entries.begin(), m_entries, it);
    return it->image;
}

void ThumbnailCache::insert(const std::string &path, const fileio::FileStamp &stamp, const QImage &image)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto found = m_byPath.find(path); found != m_byPath.end())
        eraseLocked(found->second);
    const qint64 bytes = image.sizeInBytes() + qint64(path.size()) + kEntryOverhead;
    // An image larger than the whole bound is not kept, and any older entry for that path is
    // already gone.
    if (bytes > m_bound)
        return;
    m_entries.push_front(Entry { path, stamp, image, bytes });
    m_byPath[path] = m_entries.begin();
    m_bytes += bytes;
    while (m_bytes > m_bound)
        eraseLocked(std::prev(m_entries.end()));
}

void ThumbnailCache::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_byPath.clear();
    m_bytes = 0;
}

qint64 ThumbnailCache::bytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

void ThumbnailCache::eraseLocked(Entries::iterator it)
{
    // The caller holds the mutex. The map entry is erased before the node, because its key is read
    // from the node.
    m_bytes -= it->bytes;
    m_byPath.erase(it->path);
    m_entries.erase(it);
}
