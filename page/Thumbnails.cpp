#include "page/Thumbnails.h"

#include "page/PictureFile.h"
#include "page/ThumbnailCache.h"
#include "platform/FileIo.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

std::function<void()> &beforeWorkerDecode()
{
    static std::function<void()> hook;
    return hook;
}

// How long the end waits for a decode that is still running before it leaves it behind.
constexpr int kEndWaitMs = 2000;

const QSize kBox(Thumbnails::kDecodeSize, Thumbnails::kDecodeSize);

// A decode the window's thread began within its budget and that still runs this long after the load began
// is cut off and left to a worker, so no file, whatever its header says, holds the window longer.
constexpr int kNowCutMs = 50;

} // namespace

// What a worker posts its picture to. The thumbnails may end before a decode does: the worker then finds no
// owner and drops the picture.
struct Thumbnails::Link
{
    std::mutex mutex;
    Thumbnails *owner = nullptr;
};

Thumbnails::Thumbnails(QObject *parent)
    : QObject(parent)
    , m_link(std::make_shared<Link>())
    , m_pool(new QThreadPool)
{
    m_link->owner = this;
    // A whole decode of a large picture takes a lot of memory: two at a time at most, and one core stays
    // with the window.
    m_pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 2));
}

Thumbnails::~Thumbnails()
{
    // No worker may post to thumbnails that are gone: the ones not started are dropped, and a running one
    // finds no owner when it ends.
    m_pool->clear();
    {
        const std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->owner = nullptr;
    }
    // A decode that does not end soon (a file on a server that went away) must not keep the program from
    // ending: its pool is left to it and never freed, since freeing a pool waits for its threads.
    if (m_pool->waitForDone(kEndWaitMs)) {
        delete m_pool;
    } else {
        static std::vector<QThreadPool *> leftBehind;
        leftBehind.push_back(m_pool);
    }
}

void Thumbnails::waitForWorkers()
{
    m_pool->waitForDone();
}

void Thumbnails::setBeforeWorkerDecodeForTesting(std::function<void()> hook)
{
    beforeWorkerDecode() = std::move(hook);
}

void Thumbnails::clear()
{
    // Pictures still decoding for the slots being cleared are dropped when they arrive.
    ++m_generation;
    m_pending = 0;
    m_pendingSlots = 0;
    m_pool->clear();
    for (int i = 0; i < kSlots; ++i) {
        m_images[static_cast<std::size_t>(i)] = QImage();
        m_paths[static_cast<std::size_t>(i)].clear();
    }
}

std::string Thumbnails::firstPath(const std::string &list)
{
    const std::size_t semi = list.find(';'); // a delimiter below 0x40 never hides in a trail byte
    return semi == std::string::npos ? list : list.substr(0, semi);
}

void Thumbnails::load(int markGazo, const std::array<int, kSlots> &imageFlags,
    const std::array<std::string, kSlots> &imageLists)
{
    if (markGazo == 0)
        return;
    clear();
    bool any = false;
    for (int flag : imageFlags)
        any = any || flag == 1;
    if (!any)
        return;
    struct Job
    {
        int slot = 0;
        QString path;
        fileio::FileStamp stamp;
        std::unique_ptr<QFile> file; // kept open only for a decode here
        picturefile::Plan plan;
    };
    std::vector<Job> jobs;
    ThumbnailCache &cache = ThumbnailCache::shared();
    for (int i = 0; i < kSlots; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const std::string &list = imageLists[slot];
        if (list.empty())
            continue;
        m_paths[slot] = firstPath(list);
        if (m_paths[slot].empty())
            continue;
        Job job;
        job.slot = i;
        job.path = fileio::pathFromModel(m_paths[slot]);
        job.file = picturefile::open(job.path, &job.stamp);
        if (!job.file)
            continue;
        // A picture seen before, in this window or the other, is in this very paint.
        if (std::optional<QImage> known = cache.find(m_paths[slot], job.stamp)) {
            m_images[slot] = *known;
            continue;
        }
        job.plan = picturefile::planOf(*job.file);
        if (!picturefile::cheap(job.plan, kNowPixels, kNowBytes))
            job.file.reset();
        jobs.push_back(std::move(job));
    }
    // Small pictures first, so the most slots are filled soonest; the window's thread decodes only small
    // ones, and only until its share of this fill is spent (a decode that outlasts the cut is stopped), so
    // a month of large pictures never holds the page: those arrive from the workers in the same order.
    std::stable_sort(
        jobs.begin(), jobs.end(), [](const Job &a, const Job &b) { return a.plan.cost < b.plan.cost; });
    const QDeadlineTimer budget(kNowBudgetMs);
    const QDeadlineTimer cutOff(kNowCutMs);
    for (Job &job : jobs) {
        const auto slot = static_cast<std::size_t>(job.slot);
        if (job.file && !budget.hasExpired()) {
            bool cut = false;
            const QImage image = picturefile::decode(job.file.get(), kBox, cutOff, &cut);
            if (!cut) {
                m_images[slot] = image;
                cache.insert(m_paths[slot], job.stamp, image);
                continue;
            }
        }
        job.file.reset();
        ++m_pending;
        m_pendingSlots |= 1u << job.slot;
        const quint64 generation = m_generation;
        m_pool->start([link = m_link, generation, i = job.slot, path = job.path, key = m_paths[slot]] {
            if (const std::function<void()> &hook = beforeWorkerDecode())
                hook();
            QImage image;
            fileio::FileStamp stamp;
            if (const std::unique_ptr<QFile> file = picturefile::open(path, &stamp)) {
                // The other window may have decoded the same picture while this one waited its turn.
                ThumbnailCache &cache = ThumbnailCache::shared();
                if (std::optional<QImage> known = cache.find(key, stamp)) {
                    image = *known;
                } else {
                    image = picturefile::decode(file.get(), kBox);
                    cache.insert(key, stamp, image);
                }
            }
            const std::lock_guard<std::mutex> lock(link->mutex);
            if (Thumbnails *owner = link->owner)
                QMetaObject::invokeMethod(
                    owner, [owner, generation, i, image] { owner->take(generation, i, image); },
                    Qt::QueuedConnection);
        });
    }
}

void Thumbnails::take(quint64 generation, int slot, const QImage &image)
{
    if (generation != m_generation)
        return;
    --m_pending;
    m_pendingSlots &= ~(1u << slot);
    m_images[static_cast<std::size_t>(slot)] = image;
    emit pictureArrived(slot);
}
