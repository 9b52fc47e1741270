#include "mainwnd/CDlgYokugetsu.h"
#include "page/ThumbnailCache.h"
#include "tests/common/LyingGif.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Thumbnails on (MarkGazo=1) and the next-month window open; today is 15 April 2026, so it shows May.
class PictureThumbnailsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A large PNG decodes only whole, so it goes to a worker thread; held there until the test lets go.
        Thumbnails::setBeforeWorkerDecodeForTesting([this] {
            started.release();
            gate.acquire();
        });
        QImage big(5000, 5000, QImage::Format_Indexed8);
        big.setColorTable({ qRgb(255, 0, 255) });
        big.fill(0);
        ASSERT_TRUE(big.save(dir.file("big.png")));
        // Medium pictures: small enough to have been decoded on the window's thread, large enough that a
        // month of them held it for seconds.
        QImage medium(600, 600, QImage::Format_Indexed8);
        medium.setColorTable({ qRgb(255, 0, 255) });
        medium.fill(0);
        ASSERT_TRUE(medium.save(dir.file("medium.png")));
    }
    void TearDown() override
    {
        gate.release(1000);
        if (dlg)
            dlg->m_thumbnails.waitForWorkers();
        MainWindowTest::TearDown();
        Thumbnails::setBeforeWorkerDecodeForTesting({});
    }
    void openOn(const std::string &records)
    {
        writeIni("[Settings]\nYokugetsu=1\nMarkGazo=1\n");
        open(records);
        if (dlg->m_pYokugetsu)
            dlg->m_pYokugetsu->OnTimer(CDlgYokugetsu::TIMER_CELLS_READY);
    }
    // Pixels of the picture's colour (or of another colour) on a window as it paints now.
    static int picturePixels(QWidget *w, QRgb colour = qRgb(255, 0, 255))
    {
        const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
            n += static_cast<int>(std::count(line, line + shot.width(), colour));
        }
        return n;
    }

    QSemaphore gate;
    QSemaphore started;
};

// Ends the run when what it guards holds the window's thread far past any reason, so that a freeze fails
// the run instead of hanging it.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit)
    {
        m_thread = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_wake.wait_for(lock, limit, [this] { return m_done; })) {
                std::fprintf(stderr, "watchdog: the window's thread was held past %lld s\n",
                    static_cast<long long>(limit.count()));
                std::_Exit(1);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// Counts the paint events a window gets while its thumbnails hold a picture in a slot.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget *w, const Thumbnails &t, int slot)
        : m_thumbnails(t)
        , m_slot(slot)
    {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint && !m_thumbnails.image(m_slot).isNull() ? 1 : 0;
        return false;
    }
    int paints = 0;

private:
    const Thumbnails &m_thumbnails;
    int m_slot;
};

TEST_F(PictureThumbnailsTest, ALargePictureShowsOnBothWindowsOnceDecodedAndNeverOnTheNextMonth)
{
    const std::string big = dir.modelPath("big.png");
    openOn(std::string("2026,04,15,,") + big + "\r\n2026,05,20,," + big + "\r\n");
    CDlgYokugetsu *next = dlg->m_pYokugetsu;
    ASSERT_NE(next, nullptr);
    next->show();
    // Both decodes are under way and both windows are up: nothing waited for them.
    ASSERT_TRUE(started.tryAcquire(2, 20000));
    EXPECT_EQ(picturePixels(dlg.get()), 0);
    EXPECT_EQ(picturePixels(next), 0);
    QCoreApplication::processEvents();
    // Each window paints itself again once its picture has arrived.
    PaintCounter mainPaints(dlg.get(), dlg->m_thumbnails, 14);
    PaintCounter nextPaints(next, next->m_thumbnails, 19);
    gate.release(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainPaints.paints > 0 && nextPaints.paints > 0; }, 20000));
    EXPECT_GT(picturePixels(dlg.get()), 100);
    EXPECT_GT(picturePixels(next), 100);

    // On to May, whose picture starts decoding for the main window (as if the next-month window's picture had
    // left the shared cache meanwhile), and on to June, which has no picture, before that decode ends.
    ThumbnailCache::shared().clear();
    dlg->StepMonthForward();
    ASSERT_TRUE(started.tryAcquire(1, 20000));
    dlg->StepMonthForward();
    ready();
    EXPECT_EQ(dlg->m_page.m_shownMonth, 5);
    gate.release();
    dlg->m_thumbnails.waitForWorkers();
    QCoreApplication::processEvents();
    EXPECT_EQ(picturePixels(dlg.get()), 0);
}

// While a day's picture decodes, neither window draws the red star of a picture that cannot be shown there:
// the page looks the same as once the picture is in (but for the picture).
TEST_F(PictureThumbnailsTest, APictureStillDecodingShowsNoStarInEitherWindow)
{
    const std::string big = dir.modelPath("big.png");
    openOn(std::string("2026,04,15,,") + big + "\r\n2026,05,20,," + big + "\r\n");
    CDlgYokugetsu *next = dlg->m_pYokugetsu;
    ASSERT_NE(next, nullptr);
    next->show();
    ASSERT_TRUE(started.tryAcquire(2, 20000));
    const QRgb red = qRgb(255, 0, 0);
    const int mainPending = picturePixels(dlg.get(), red);
    const int nextPending = picturePixels(next, red);
    PaintCounter mainPaints(dlg.get(), dlg->m_thumbnails, 14);
    PaintCounter nextPaints(next, next->m_thumbnails, 19);
    gate.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainPaints.paints > 0 && nextPaints.paints > 0; }, 20000));
    EXPECT_EQ(mainPending, picturePixels(dlg.get(), red));
    EXPECT_EQ(nextPending, picturePixels(next, red));
}

// A month step into a month whose every day has a medium picture returns with the pictures still to come
// (held here on the workers); they arrive afterwards and the window paints them.
TEST_F(PictureThumbnailsTest, AMonthOfMediumPicturesArrivesAfterTheStep)
{
    const std::string medium = dir.modelPath("medium.png");
    std::string rows;
    for (int day = 1; day <= 31; ++day)
        rows += "2026,05," + std::string(day < 10 ? "0" : "") + std::to_string(day) + ",," + medium + "\r\n";
    openOn(rows);
    dlg->StepMonthForward();
    ready();
    EXPECT_EQ(dlg->m_page.m_shownMonth, 4);
    EXPECT_EQ(dlg->m_thumbnails.pendingCount(), 31);
    EXPECT_EQ(picturePixels(dlg.get()), 0);
    gate.release(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->m_thumbnails.pendingCount() == 0; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_GT(picturePixels(dlg.get()), 31 * 100);
}

// A GIF that declares a 256 x 256 screen and holds a 65535 x 65535 frame is judged by what its decode
// touches, not by its screen: neither the start's first fill nor a step to a month that has one decodes it,
// and the page is painted at once. Both used to decode it on the window's thread, which held the window for
// seconds (20 s for a 2.9 MB file); each fixture here costs a plain decode some seconds.
TEST_F(PictureThumbnailsTest, AGifThatLiesAboutItsSizeNeverHoldsTheWindow)
{
    dir.writeBytes("april.gif", lyingGif(1500000));
    dir.writeBytes("may.gif", lyingGif(1500000));
    writeIni("[Settings]\nMarkGazo=1\n");
    QElapsedTimer held;
    {
        const Watchdog watchdog(std::chrono::seconds(120));
        held.start();
        open("2026,04,20,," + dir.modelPath("april.gif") + "\r\n2026,05,20,," + dir.modelPath("may.gif")
            + "\r\n");
        dlg->grab();
    }
    EXPECT_LT(held.elapsed(), 2000) << "the start decoded the picture on the window's thread";
    EXPECT_EQ(dlg->m_page.m_shownMonth, 3);
    {
        const Watchdog watchdog(std::chrono::seconds(120));
        held.restart();
        dlg->StepMonthForward();
        dlg->grab();
    }
    EXPECT_LT(held.elapsed(), 2000) << "the step decoded the picture on the window's thread";
    EXPECT_EQ(dlg->m_page.m_shownMonth, 4);
    // The workers' decodes are held; they find no file when they go on, so the test does not wait for them.
    QFile::remove(dir.file("april.gif"));
    QFile::remove(dir.file("may.gif"));
}

// A month seen before paints its pictures in the step's own paint: the thumbnails both windows decoded are
// kept, so neither stepping back to a month nor the main window coming to the month the next-month window
// has shown decodes a picture again (every one of them used to be dropped at each step and to come back one
// by one, seconds later).
TEST_F(PictureThumbnailsTest, AMonthSeenBeforePaintsItsPicturesWithoutDecodingThemAgain)
{
    openOn("2026,04,15,," + dir.modelPath("big.png") + "\r\n2026,05,20,," + dir.modelPath("medium.png")
        + "\r\n");
    CDlgYokugetsu *next = dlg->m_pYokugetsu;
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(started.tryAcquire(2, 20000));
    gate.release(2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dlg->m_thumbnails.pendingCount() == 0 && next->m_thumbnails.pendingCount() == 0; }, 20000));
    // From here on every decode on a worker is held: a picture decoded again could not be painted.
    dlg->StepMonthForward();
    EXPECT_EQ(dlg->m_page.m_shownMonth, 4);
    EXPECT_EQ(dlg->m_thumbnails.pendingCount(), 0);
    EXPECT_GT(picturePixels(dlg.get()), 100); // May's picture, from the next-month window's decode
    dlg->StepMonthBack();
    ready();
    EXPECT_EQ(dlg->m_page.m_shownMonth, 3);
    EXPECT_EQ(dlg->m_thumbnails.pendingCount() + next->m_thumbnails.pendingCount(), 0);
    EXPECT_GT(picturePixels(dlg.get()), 100);
    EXPECT_GT(picturePixels(next), 100);
    EXPECT_FALSE(started.tryAcquire(1, 0));
}

} // namespace
