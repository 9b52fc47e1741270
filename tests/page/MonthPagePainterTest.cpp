#include "page/MonthPagePainter.h"
#include "page/ThumbnailCache.h"
#include "page/Thumbnails.h"
#include "platform/Cp932.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/TempDir.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr COLORREF kBackground = 0xEFFFEF;
constexpr COLORREF kText = 0x004000;
constexpr COLORREF kSunday = 0x0000FF;
constexpr COLORREF kSaturday = 0xFF0000;

// April 2026 on a 938 x 724 client area: w = h = 100, P = 134, R = 110, day 1 in slot 3.
struct PainterFixture
{
    MonthPage page;
    MonthPagePaintInput in;

    PainterFixture()
    {
        page.m_shownYear = 2026;
        page.m_shownMonth = 3;
        page.m_daysInMonth = 30;
        page.m_firstColumn = 3;
        page.m_pageTitle = QStringLiteral(u"2026 年  4 月");
        const char16_t *names[7] = { u"日", u"月", u"火", u"水", u"木", u"金", u"土" };
        for (int i = 0; i < 7; ++i)
            page.m_weekdayLabels[static_cast<std::size_t>(i)] = QString::fromUtf16(names[i]);
        page.m_memoLabel = QStringLiteral(u"メ　モ：");
        page.m_currentColours = ColourSet { kBackground, kText, kSunday, kSaturday, 0xFF00FF, kText };
        for (auto &c : page.m_dayColours)
            c = kText;

        in.page = &page;
        in.layout.clientWidth = 938;
        in.layout.clientHeight = 724;
        in.layout.columnPitch = 134;
        in.layout.rowPitch = 110;
        for (int s = 0; s < 42; ++s)
            in.layout.gridPositions[static_cast<std::size_t>(s)] = QPoint(s % 7 * 134 + 25, 74 + s / 7 * 110);
        in.font = QStringLiteral("IPAPGothic");
        in.todayColour = 0x40FF00;
        in.today = 15; // slot 17: row 2, column 3
    }

    QImage paint(MonthPagePaintResult *result = nullptr)
    {
        QImage img(938, 724, QImage::Format_RGB32);
        img.fill(Qt::gray);
        QPainter p(&img);
        const MonthPagePaintResult r = paintMonthPage(p, in);
        if (result)
            *result = r;
        return img;
    }
};

COLORREF at(const QImage &img, int x, int y)
{
    return fromQColor(img.pixelColor(x, y));
}

int countColour(const QImage &img, const QRect &area, COLORREF c)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += at(img, x, y) == c;
    return n;
}

TEST(MonthPagePainter, EmbossedGridAndTheOpenMemoBox)
{
    PainterFixture f;
    const QImage img = f.paint();
    EXPECT_EQ(at(img, 300, 39), 0u); // top line, black
    EXPECT_EQ(at(img, 300, 40), 0xFFFFFFu); // its white twin one pixel down
    EXPECT_EQ(at(img, 300, 67 + 110), 0u); // a row line
    EXPECT_EQ(at(img, 134, 100), 0u); // column line 1
    EXPECT_EQ(at(img, 135, 100), 0xFFFFFFu);
    EXPECT_EQ(at(img, 268, 720), 0u); // columns 1 and 2 run to the bottom
    EXPECT_EQ(at(img, 3 * 134, 700), kBackground); // no inner lines in the memo box
    EXPECT_EQ(at(img, 3 * 134, 600), 0u);
    EXPECT_EQ(at(img, 500, 300), kBackground);
    // Each line leaves out its end point: the top line stops a pixel short of the right edge, where its
    // white twin, a pixel right, reaches it; column line 1 stops a pixel short of the bottom.
    EXPECT_EQ(at(img, 936, 39), 0u);
    EXPECT_EQ(at(img, 937, 39), kBackground);
    EXPECT_EQ(at(img, 0, 40), kBackground);
    EXPECT_EQ(at(img, 937, 40), 0xFFFFFFu);
    EXPECT_EQ(at(img, 134, 722), 0u);
    EXPECT_EQ(at(img, 134, 723), kBackground);
    EXPECT_EQ(at(img, 135, 723), 0xFFFFFFu);
}

TEST(MonthPagePainter, TheGridOnAScaledPage)
{
    // A page painted at twice the pixels (a high-density screen, a zoomed preview) keeps its lines as the
    // painter strokes them: column line 1, from x = 134, takes the two columns of pixels from 267, its white
    // twin the two after them. (A page without texts: with text drawn at a scale, the leak checker fails
    // at the end of the run.)
    PainterFixture f;
    f.page.m_daysInMonth = 0;
    f.page.m_pageTitle.clear();
    f.page.m_memoLabel.clear();
    for (QString &name : f.page.m_weekdayLabels)
        name.clear();
    QImage img(80, 40, QImage::Format_RGB32);
    img.fill(Qt::gray);
    QPainter p(&img);
    p.scale(2, 2);
    p.translate(-114, -690);
    paintMonthPage(p, f.in);
    p.end();
    const COLORREF expected[] = { kBackground, 0, 0, 0xFFFFFF, 0xFFFFFF, kBackground };
    for (int x = 266; x < 272; ++x)
        EXPECT_EQ(at(img, x - 228, 20), expected[x - 266]) << x;
}

TEST(MonthPagePainter, TodayMarksOnlyOnTodaysMonth)
{
    PainterFixture f;
    f.in.raised = 1;
    f.in.honjitsu = 2;
    // Frame of slot 17: left 402, top 287.
    f.in.currentMonth = false;
    QImage other = f.paint();
    EXPECT_EQ(at(other, 450, 287), 0u); // the ordinary row line, no frame

    f.in.currentMonth = true;
    const QImage today = f.paint();
    const COLORREF light = rgbColor(0xEF / 3 + 170, 0xFF / 3 + 170, 0xEF / 3 + 170);
    const COLORREF dark = rgbColor(0xEF * 3 / 5, 0xFF * 3 / 5, 0xEF * 3 / 5);
    EXPECT_EQ(at(today, 450, 287), light);
    EXPECT_EQ(at(today, 450, 397), dark);
    EXPECT_EQ(at(today, 402, 380), light);
    EXPECT_EQ(at(today, 536, 330), dark);
    // Inverted number: its box is filled with the day colour.
    const QPoint a(3 * 134 + 25, 74 + 2 * 110);
    const QRect numberBox(a.x() - 40, a.y(), 40, 40);
    const int inverted = countColour(today, numberBox, kText);
    EXPECT_GT(inverted, countColour(other, numberBox, kText) + 200);

    // Raised off, Honjitsu 0: no frame, no inverted box.
    f.in.raised = 0;
    f.in.honjitsu = 0;
    const QImage plain = f.paint();
    EXPECT_EQ(at(plain, 450, 287), 0u);
    EXPECT_LT(countColour(plain, numberBox, kText) + 200, inverted);

    // Bar on top in the today colour.
    f.in.honjitsu = 4;
    const QImage bar = f.paint();
    EXPECT_EQ(at(bar, a.x() - 10, a.y()), 0x40FF00u);
}

TEST(MonthPagePainter, DarkRaisedTodayCellAndTheBlinkCover)
{
    PainterFixture f;
    f.in.currentMonth = true;
    f.in.raised = 1;
    f.in.darkColors = 1;
    f.in.honjitsu = 1;
    MonthPagePaintResult r;
    const QImage img = f.paint(&r);
    const COLORREF fill = lightenedTodayFill(kBackground);
    EXPECT_EQ(r.todayFill, fill);
    EXPECT_EQ(r.todayCell, 17);
    EXPECT_EQ(at(img, 470, 350), fill);

    // The hidden phase covers the number with the lightened cell, never black.
    f.in.todayHidden = true;
    const QImage hidden = f.paint();
    const QPoint a(3 * 134 + 25, 74 + 2 * 110);
    EXPECT_EQ(countColour(hidden, QRect(a.x() - 20, a.y(), 22, 37), fill), 22 * 37);

    // Without the dark colours the cover is the page background.
    f.in.darkColors = 0;
    f.in.todayFill = 0;
    const QImage light = f.paint();
    EXPECT_EQ(countColour(light, QRect(a.x() - 20, a.y(), 22, 37), kBackground), 22 * 37);
}

TEST(MonthPagePainter, RichModeLabelAndImageMarks)
{
    PainterFixture f;
    const QRect label(938 - 140, 724 - 25, 100, 20);
    EXPECT_EQ(countColour(f.paint(), label, kSaturday), 0);
    f.in.richMode = 1;
    EXPECT_GT(countColour(f.paint(), label, kSaturday), 0);

    // Day 2 has images: a mark 45 pixels below its number; with thumbnails on and no picture, a red star.
    f.page.m_imageMarks[1] = 1;
    f.page.m_dayColours[1] = kSunday;
    const QPoint a(4 * 134 + 25, 74);
    const QRect mark(a.x() - 20, a.y() + 45, 20, 20);
    EXPECT_GT(countColour(f.paint(), mark, kSunday), 0);
    f.in.markGazo = 1;
    std::array<QImage, 32> thumbs;
    f.in.thumbnails = &thumbs;
    EXPECT_GT(countColour(f.paint(), mark, rgbColor(255, 0, 0)), 0);
    // A loaded thumbnail is drawn in a 25-pixel square from 22 pixels left of the number's edge.
    thumbs[1] = QImage(10, 10, QImage::Format_RGB32);
    thumbs[1].fill(QColor(1, 2, 3));
    EXPECT_EQ(countColour(f.paint(), QRect(a.x() - 22, a.y() + 45, 25, 25), rgbColor(1, 2, 3)), 625);
}

// The first row of an area that holds the colour, -1 when none does.
int firstRowOf(const QImage &img, const QRect &area, COLORREF c)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (at(img, x, y) == c)
                return y;
    return -1;
}

// Each page places its image marks by its own offsets: a mark's or a star's first row lies at its offset
// or a few pixels below it (the glyph's own top), and a thumbnail fills its square exactly.
TEST(MonthPagePainter, ImageMarksSitAtEachPagesOwnOffsets)
{
    struct Case
    {
        const char *page;
        ImageMarkOffsets marks;
        // Below the top of the number, then below the top of the memo row.
        int dayMark, dayThumbnail, dayStar, memoMark, memoThumbnail, memoStar;
    };
    const Case cases[] = {
        { "main", kMainPageMarks, 45, 45, 45, 52, 37, 37 },
        { "next month", kNextMonthMarks, 37, 37, 33, 37, 37, 33 },
    };
    constexpr COLORREF kRed = 0x0000FF;
    const QPoint a(4 * 134 + 25, 74); // day 2
    const int memoTop = 67 + 5 * 110;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        PainterFixture f;
        f.in.marks = c.marks;
        f.page.m_imageMarks[1] = 1;
        f.page.m_imageMarks[31] = 1;
        f.page.m_dayColours[1] = kSaturday; // not the stars' red
        // Below the number's own glyph, which ends above the lowest offset.
        const QRect dayBand(a.x() - 24, a.y() + 35, 24, 40);
        const QRect memoBand(3 * 134 - 40, memoTop + 30, 40, 40);

        const QImage marks = f.paint();
        const int dayMark = firstRowOf(marks, dayBand, kSaturday) - a.y();
        EXPECT_GE(dayMark, c.dayMark);
        EXPECT_LE(dayMark, c.dayMark + 4);
        const int memoMark = firstRowOf(marks, memoBand, kText) - memoTop;
        EXPECT_GE(memoMark, c.memoMark);
        EXPECT_LE(memoMark, c.memoMark + 4);

        f.in.markGazo = 1;
        std::array<QImage, 32> thumbs;
        f.in.thumbnails = &thumbs;
        const QImage stars = f.paint();
        const int dayStar = firstRowOf(stars, dayBand, kRed) - a.y();
        EXPECT_GE(dayStar, c.dayStar);
        EXPECT_LE(dayStar, c.dayStar + 6);
        const int memoStar = firstRowOf(stars, memoBand, kRed) - memoTop;
        EXPECT_GE(memoStar, c.memoStar);
        EXPECT_LE(memoStar, c.memoStar + 6);

        thumbs[1] = QImage(10, 10, QImage::Format_RGB32);
        thumbs[1].fill(QColor(1, 2, 3));
        thumbs[31] = thumbs[1];
        const QImage pictures = f.paint();
        const COLORREF pic = rgbColor(1, 2, 3);
        EXPECT_EQ(countColour(pictures, QRect(a.x() - 22, a.y() + c.dayThumbnail, 25, 25), pic), 625);
        EXPECT_EQ(firstRowOf(pictures, dayBand, pic) - a.y(), c.dayThumbnail);
        EXPECT_EQ(countColour(pictures, QRect(3 * 134 - 37, memoTop + c.memoThumbnail, 25, 25), pic), 625);
        EXPECT_EQ(firstRowOf(pictures, memoBand, pic) - memoTop, c.memoThumbnail);
    }
}

TEST(MonthPagePainter, WeekFromMondayPutsSundayLast)
{
    PainterFixture f;
    f.in.monday = 1;
    const QImage img = f.paint();
    EXPECT_GT(countColour(img, QRect(6 * 134, 44, 134, 20), kSunday), 0);
    EXPECT_GT(countColour(img, QRect(5 * 134, 44, 134, 20), kSaturday), 0);
    EXPECT_EQ(countColour(img, QRect(0, 44, 134, 20), kSunday), 0);
}

TEST(Thumbnails, FirstPathOfEachListOrAStar)
{
    TempDir dir;
    QImage pic(300, 200, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    ASSERT_TRUE(pic.save(dir.file("a.png")));
    std::array<int, 32> flags {};
    std::array<std::string, 32> lists;
    flags[0] = 1;
    lists[0] = dir.modelPath("a.png") + ";" + dir.modelPath("missing.png");
    flags[1] = 1;
    lists[1] = ";" + dir.modelPath("a.png"); // an empty first path
    flags[2] = 1;
    lists[2] = dir.modelPath("missing.png") + ";" + dir.modelPath("a.png");
    flags[31] = 1;
    lists[31] = dir.modelPath("a.png");

    Thumbnails t;
    t.load(0, flags, lists);
    EXPECT_TRUE(t.image(0).isNull()); // thumbnails off: nothing loaded
    t.load(1, flags, lists);
    // Small pictures are decoded at once while the load's share of time lasts, the rest on the workers.
    ASSERT_TRUE(QTest::qWaitFor([&t] { return t.pendingCount() == 0; }, 20000));
    EXPECT_FALSE(t.image(0).isNull());
    EXPECT_LE(t.image(0).width(), Thumbnails::kDecodeSize);
    EXPECT_TRUE(t.image(1).isNull());
    EXPECT_TRUE(t.image(2).isNull());
    EXPECT_FALSE(t.image(31).isNull());
    EXPECT_EQ(t.path(2), dir.modelPath("missing.png"));
    // Turned off, the pictures stay until the next load with thumbnails on.
    t.load(0, {}, {});
    EXPECT_FALSE(t.image(0).isNull());
}

// A PNG of the given size with a two-colour palette, all black: its pixels compress to almost nothing, so a
// picture that declares hundreds of millions of pixels is a file of about a hundred kilobytes.
std::string blackPng(quint32 width, quint32 height)
{
    auto crc = [](const std::string &bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be32 = [](quint32 v) {
        std::string s(4, '\0');
        qToBigEndian(v, s.data());
        return s;
    };
    auto chunk = [&](const char *type, const std::string &data) {
        const std::string body = type + data;
        return be32(static_cast<quint32>(data.size())) + body + be32(crc(body));
    };
    const std::string header = be32(width) + be32(height) + std::string("\x01\x03\x00\x00\x00", 5);
    // Each row: filter byte 0, then a bit per pixel.
    const QByteArray rows(static_cast<qsizetype>((width + 7) / 8 + 1) * height, '\0');
    const QByteArray packed = qCompress(rows, 9).mid(4); // qCompress puts the length before the zlib stream
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
        + chunk("PLTE", std::string("\x00\x00\x00\xff\xff\xff", 6))
        + chunk("IDAT", std::string(packed.constData(), static_cast<std::size_t>(packed.size())))
        + chunk("IEND", {});
}

// Only the smallest pictures are decoded at once; every other one goes to a worker thread and its slot is
// pending until it arrives (a month of 4096 x 4096 PNGs held the window for seconds at every step). Whether
// a picture can be decoded is the image reader's own judgement: a true-colour PNG whose whole picture is
// beyond the reader's allocation limit still decodes line by line to its thumbnail, where it used to be
// refused beforehand and end as a star.
TEST(Thumbnails, OnlySmallPicturesAreDecodedAtOnceAndAnyPictureTheReaderCanScaleArrives)
{
    TempDir dir;
    dir.writeBytes("huge.png", blackPng(30000, 30000)); // a palette PNG decodes whole: refused by the reader
    QImage photo(6000, 3000, QImage::Format_Grayscale8);
    photo.fill(0x80);
    ASSERT_TRUE(photo.save(dir.file("photo.jpg"), "JPEG"));
    dir.writeBytes("medium.png", blackPng(600, 600));
    QImage colour(2500, 2000, QImage::Format_RGB32); // 20 MB whole, beyond the limit set below
    colour.fill(Qt::blue);
    ASSERT_TRUE(colour.save(dir.file("colour.png")));
    QImage small(200, 100, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(dir.file("small.png")));

    struct Case
    {
        const char *file;
        bool atOnce; // decoded by the load itself; else pending until a worker is done
        QSize decoded; // 0 x 0: no picture, the day shows the star
    };
    const Case cases[] = {
        { "huge.png", false, QSize(0, 0) },
        { "photo.jpg", false, QSize(128, 64) },
        { "medium.png", false, QSize(128, 128) },
        { "colour.png", false, QSize(128, 102) },
        { "small.png", true, QSize(128, 64) },
    };
    std::array<int, 32> flags {};
    std::array<std::string, 32> lists;
    quint32 pending = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        flags[i] = 1;
        lists[i] = dir.modelPath(cases[i].file);
        pending |= cases[i].atOnce ? 0u : 1u << i;
    }
    const int oldLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(16);
    QSemaphore gate;
    Thumbnails::setBeforeWorkerDecodeForTesting([&gate] { gate.acquire(); });
    Thumbnails t;
    t.load(1, flags, lists);
    EXPECT_EQ(t.pendingSlots(), pending);
    EXPECT_EQ(t.pendingCount(), 4);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(t.image(static_cast<int>(i)).size(), cases[i].atOnce ? cases[i].decoded : QSize(0, 0))
            << cases[i].file;
        EXPECT_EQ(t.path(static_cast<int>(i)), dir.modelPath(cases[i].file));
    }
    gate.release(100);
    EXPECT_TRUE(QTest::qWaitFor([&t] { return t.pendingCount() == 0; }, 60000));
    Thumbnails::setBeforeWorkerDecodeForTesting({});
    QImageReader::setAllocationLimit(oldLimit);
    EXPECT_EQ(t.pendingSlots(), 0u);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(t.image(static_cast<int>(i)).size(), cases[i].decoded) << cases[i].file;
}

// A slot still decoding is drawn with neither its picture nor the star: the star says the picture cannot
// be shown, which is not known yet.
TEST(MonthPagePainter, APendingThumbnailHasNoStar)
{
    constexpr COLORREF kRed = 0x0000FF;
    PainterFixture f;
    f.page.m_imageMarks[1] = 1;
    f.page.m_imageMarks[31] = 1;
    f.in.markGazo = 1;
    std::array<QImage, 32> thumbs;
    f.in.thumbnails = &thumbs;
    const QPoint a(4 * 134 + 25, 74); // day 2
    const QRect dayBand(a.x() - 24, a.y() + 35, 24, 40);
    const QRect memoBand(3 * 134 - 40, 67 + 5 * 110 + 30, 40, 40);
    auto stars = [&] {
        const QImage img = f.paint();
        return std::pair(countColour(img, dayBand, kRed) > 0, countColour(img, memoBand, kRed) > 0);
    };
    EXPECT_EQ(stars(), std::pair(true, true));
    f.in.pendingThumbnails = 1u << 1;
    EXPECT_EQ(stars(), std::pair(false, true));
    f.in.pendingThumbnails = 1u << 31;
    EXPECT_EQ(stars(), std::pair(true, false));
}

// The load returns while the worker still decodes (held here on a semaphore), and a load of another month
// before the decode ends drops the old month's picture when it arrives.
TEST(Thumbnails, AWorkerPictureArrivesLaterAndNeverOnAnotherMonth)
{
    TempDir dir;
    dir.writeBytes("big.png", blackPng(5000, 5000));
    QImage small(300, 200, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(dir.file("small.png")));
    std::array<int, 32> flags {};
    flags[4] = 1;
    std::array<std::string, 32> april;
    april[4] = dir.modelPath("big.png");
    std::array<std::string, 32> may;
    may[4] = dir.modelPath("small.png");

    QSemaphore gate;
    QSemaphore started;
    Thumbnails::setBeforeWorkerDecodeForTesting([&] {
        started.release();
        gate.acquire();
    });
    Thumbnails t;
    QSignalSpy arrived(&t, &Thumbnails::pictureArrived);
    t.load(1, flags, april);
    ASSERT_TRUE(started.tryAcquire(1, 20000)); // the decode is running, and the load has returned
    EXPECT_TRUE(t.image(4).isNull());
    EXPECT_EQ(t.pendingCount(), 1);
    gate.release();
    ASSERT_TRUE(arrived.wait(20000));
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.at(0).at(0).toInt(), 4);
    EXPECT_EQ(t.image(4).size(), QSize(128, 128));

    // April again, its picture gone from the shared cache meanwhile, and on to May while it still decodes.
    ThumbnailCache::shared().clear();
    t.load(1, flags, april);
    ASSERT_TRUE(started.tryAcquire(1, 20000));
    t.load(1, flags, may);
    EXPECT_EQ(t.image(4).size(), QSize(128, 85));
    EXPECT_EQ(t.pendingCount(), 0);
    gate.release();
    t.waitForWorkers();
    QCoreApplication::processEvents(); // April's picture arrives now, and is dropped
    Thumbnails::setBeforeWorkerDecodeForTesting({});
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(t.image(4).size(), QSize(128, 85));
    EXPECT_EQ(t.path(4), dir.modelPath("small.png"));
}

// A day's picture replaced by a FIFO after the load looked at it: the worker that decodes it opens it
// again, and must neither wait there for a writer nor keep the end of the thumbnails waiting for it. A
// decode that does not end keeps the end waiting a short while only.
TEST(Thumbnails, APictureSwappedForAFifoEndsAsAStarAndNoDecodeHoldsTheEnd)
{
    TempDir dir;
    dir.writeBytes("big.png", blackPng(5000, 5000));
    std::array<int, 32> flags {};
    flags[6] = 1;
    std::array<std::string, 32> lists;
    lists[6] = dir.modelPath("big.png");
    // Held on semaphores that outlive the test: a decode left behind at the end finishes after it.
    auto started = std::make_shared<QSemaphore>();
    auto gate = std::make_shared<QSemaphore>();
    auto passed = std::make_shared<QSemaphore>();
    Thumbnails::setBeforeWorkerDecodeForTesting([started, gate, passed] {
        started->release();
        gate->acquire();
        passed->release();
    });
    auto t = std::make_unique<Thumbnails>();
    t->load(1, flags, lists);
    ASSERT_TRUE(started->tryAcquire(1, 20000));
    ASSERT_EQ(std::remove(dir.file("big.png").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::mkfifo(dir.file("big.png").toLocal8Bit().constData(), 0600), 0);
    gate->release();
    const bool ended = QTest::qWaitFor([&] { return t->pendingCount() == 0; }, 5000);
    if (!ended) {
        FifoWatch release(dir.file("big.png")); // lets a reader that waits for a writer go on
        t->waitForWorkers();
    }
    EXPECT_TRUE(ended) << "the worker waited on the FIFO";
    EXPECT_TRUE(t->image(6).isNull());

    // A decode that does not end (held here) at the end of the thumbnails.
    ASSERT_EQ(std::remove(dir.file("big.png").toLocal8Bit().constData()), 0);
    dir.writeBytes("big.png", blackPng(5000, 5000));
    t->load(1, flags, lists);
    ASSERT_TRUE(started->tryAcquire(1, 20000));
    std::atomic<bool> destroyed { false };
    std::atomic<bool> watchdogFired { false };
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !destroyed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!destroyed) {
            watchdogFired = true;
            gate->release();
        }
    });
    t.reset();
    destroyed = true;
    watchdog.join();
    EXPECT_FALSE(watchdogFired) << "the end waited for the decode";
    if (!watchdogFired)
        gate->release();
    ASSERT_TRUE(passed->tryAcquire(2, 20000));
    QCoreApplication::processEvents(); // nothing may arrive at the thumbnails that are gone
    Thumbnails::setBeforeWorkerDecodeForTesting({});
}

} // namespace
