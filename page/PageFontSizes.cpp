/*
 * Turns a page font request into a sized QFont and caches the result per request in one
 * process-wide table. measure scales the face so its line height matches the cell height, and it
 * can also stretch the face to reach an average character width. PageFontsAhead marks its requests
 * as pending and measures them on its own thread. sizedPageFont waits while its key is pending,
 * then reads the cache or measures the font itself.
 */
#include "page/PageFontSizes.h"

#include "platform/FontSubstitutes.h"

#include <QFontMetrics>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>

namespace {

using Key = std::tuple<QString, int, int, int>;

Key keyOf(const PageFontRequest &r)
{
    // The key holds all four fields, so requests that differ in any one of them are measured
    // separately.
    return { r.face, r.cellHeight, r.weight, r.averageWidth };
}

// What a measurement settles: the pixel size and the stretch. The font is built afresh from them by whoever
// asks, so no font object goes from one thread to another.
struct Size
{
    int pixelSize = 0;
    int stretch = 0; // 0: not stretched
};

QFont build(const PageFontRequest &r, const QString &family)
{
    QFont f(family);
    // For example, a weight of 600 maps to Normal, 700 to Bold and 850 to ExtraBold.
    f.setWeight(r.weight >= 800 ? QFont::ExtraBold : r.weight >= 700 ? QFont::Bold : QFont::Normal);
    f.setPixelSize(r.cellHeight);
    return f;
}

Size measure(const PageFontRequest &r)
{
    QFont f = build(r, installedFamily(r.face));
    Size s { r.cellHeight, 0 };
    // If the face at 20 px is 24 px tall, the size becomes 20*20/24 = 16, so the height comes
    // close to the cell height; max keeps the size at least 1.
    const int natural = QFontMetrics(f).height();
    if (natural > 0 && natural != r.cellHeight)
        s.pixelSize = std::max(1, r.cellHeight * r.cellHeight / natural);
    f.setPixelSize(s.pixelSize);
    if (r.averageWidth > 0) {
        const int avg = QFontMetrics(f).averageCharWidth();
        // The stretch is a percentage. A wanted width of 8 against a measured 10 gives 80, and the
        // clamp keeps 0 free to mean "not stretched".
        if (avg > 0)
            s.stretch = std::clamp(r.averageWidth * 100 / avg, 1, 4000);
    }
    return s;
}

struct Measured
{
    // The mutex guards both sizes and pending, and arrived is notified each time pending shrinks.
    std::mutex mutex;
    std::condition_variable arrived;
    std::map<Key, Size> sizes;
    std::set<Key> pending; // being measured ahead
};

Measured &measured()
{
    static Measured m;
    return m;
}

} // namespace

QFont sizedPageFont(const PageFontRequest &request)
{
    const Key key = keyOf(request);
    Measured &m = measured();
    Size size;
    bool known = false;
    {
        std::unique_lock lock(m.mutex);
        // Only keys that a PageFontsAhead is measuring block here; any other key passes at once.
        m.arrived.wait(lock, [&] { return m.pending.find(key) == m.pending.end(); });
        const auto it = m.sizes.find(key);
        if (it != m.sizes.end()) {
            size = it->second;
            known = true;
        }
    }
    // The measurement runs outside the lock, and emplace keeps any entry that was stored for the
    // key in the meantime.
    if (!known) {
        size = measure(request);
        std::lock_guard lock(m.mutex);
        m.sizes.emplace(key, size);
    }
    QFont f = build(request, installedFamily(request.face));
    f.setPixelSize(size.pixelSize);
    if (size.stretch > 0)
        f.setStretch(size.stretch);
    return f;
}

PageFontsAhead::PageFontsAhead(std::vector<PageFontRequest> requests)
{
    Measured &m = measured();
    std::vector<PageFontRequest> toMeasure;
    {
        std::lock_guard lock(m.mutex);
        // What is known already, or on its way, is not measured twice.
        for (PageFontRequest &r : requests)
            if (!m.sizes.count(keyOf(r)) && m.pending.insert(keyOf(r)).second)
                toMeasure.push_back(std::move(r));
    }
    if (toMeasure.empty())
        return;
    try {
        m_thread = std::thread([toMeasure] {
            Measured &m = measured();
            for (const PageFontRequest &r : toMeasure) {
                const Size size = measure(r);
                std::lock_guard lock(m.mutex);
                m.sizes.emplace(keyOf(r), size);
                m.pending.erase(keyOf(r));
                // Waiters are notified after each font, so a waiter on an early key does not wait
                // for the whole list.
                m.arrived.notify_all();
            }
        });
    } catch (const std::system_error &) {
        // No thread to be had: whoever asks measures on the spot, and nobody may wait for these.
        std::lock_guard lock(m.mutex);
        // These keys will never be measured ahead, so they are removed or the wait above would
        // never end.
        for (const PageFontRequest &r : toMeasure)
            m.pending.erase(keyOf(r));
        m.arrived.notify_all();
    }
}

PageFontsAhead::~PageFontsAhead()
{
    // A std::thread destroyed while still joinable terminates the program.
    if (m_thread.joinable())
        m_thread.join();
}
