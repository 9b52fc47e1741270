#include "page/Thumbnails.h"

#include "platform/FileIo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::function<void()> &beforeWorkerDecode()
{
    static std::function<void()> hook;
    return hook;
}

// How long the end waits for a decode that is still running before it leaves it behind.
constexpr int kEndWaitMs = 2000;

// Opens a picture the user named as the data file names it. A path can name anything by the time it is
// read (a FIFO put in the place of a picture would hold a plain open for good), so the open does not block
// and only a regular file is read, judged on what was opened.
std::unique_ptr<QFile> openPicture(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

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

bool Thumbnails::planOf(const QString &path, QSize *scaled, qint64 *cost)
{
    *scaled = QSize();
    *cost = 0;
    const std::unique_ptr<QFile> file = openPicture(path);
    if (!file)
        return false;
    QImageReader reader(file.get());
    const QSize size = reader.size();
    if (!size.isValid()) {
        // The header tells nothing: what reading it costs is unknown, so it is read on a worker.
        *cost = std::numeric_limits<qint64>::max();
        return true;
    }
    const qint64 pixels = qint64(size.width()) * size.height();
    if (size.width() > kDecodeSize || size.height() > kDecodeSize)
        *scaled = size.scaled(kDecodeSize, kDecodeSize, Qt::KeepAspectRatio);
    // JPEG leaves out detail while it decodes, though it still reads every pixel's data; every other
    // format decodes in full and then scales. Whether the reader can hold the picture is its own affair:
    // a true-colour PNG decodes line by line to its reduced size, far beyond what a whole one would take.
    const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
    *cost = jpeg ? pixels / 4 : pixels;
    return true;
}

QImage Thumbnails::decode(const QString &path, QSize scaled)
{
    const std::unique_ptr<QFile> file = openPicture(path);
    if (!file)
        return QImage();
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    // A format whose header gave no size decodes whole: only the thumbnail is kept.
    if (image.width() > kDecodeSize || image.height() > kDecodeSize)
        image = image.scaled(kDecodeSize, kDecodeSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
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
        int slot;
        QString path;
        QSize scaled;
        qint64 cost;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < kSlots; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const std::string &list = imageLists[slot];
        if (list.empty())
            continue;
        m_paths[slot] = firstPath(list);
        if (m_paths[slot].empty())
            continue;
        Job job { i, fileio::pathFromModel(m_paths[slot]), QSize(), 0 };
        if (planOf(job.path, &job.scaled, &job.cost))
            jobs.push_back(job);
    }
    // Small pictures first, so the most slots are filled soonest; the window's thread decodes only small
    // ones, and only until its share of this fill is spent, so a month of large pictures never holds the
    // page: those arrive from the workers in the same order.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job &a, const Job &b) { return a.cost < b.cost; });
    QElapsedTimer spent;
    spent.start();
    for (const Job &job : jobs) {
        if (job.cost <= kNowPixels && spent.elapsed() < kNowBudgetMs) {
            m_images[static_cast<std::size_t>(job.slot)] = decode(job.path, job.scaled);
            continue;
        }
        ++m_pending;
        m_pendingSlots |= 1u << job.slot;
        const quint64 generation = m_generation;
        m_pool->start([link = m_link, generation, i = job.slot, path = job.path, scaled = job.scaled] {
            if (const std::function<void()> &hook = beforeWorkerDecode())
                hook();
            const QImage image = decode(path, scaled);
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
