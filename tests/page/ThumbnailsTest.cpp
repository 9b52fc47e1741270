#include "page/PictureFile.h"
#include "page/ThumbnailCache.h"
#include "page/Thumbnails.h"
#include "tests/common/LyingGif.h"
#include "tests/common/TempDir.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>

namespace {

constexpr QRgb kMagenta = qRgb(255, 0, 255);

// An 8000 x 8000 picture of one colour in an 8-bit format: a file of 60-80 KB.
void writeLargeEightBit(const TempDir &dir, const QString &name, QImage::Format format)
{
    QImage img(8000, 8000, format);
    if (format == QImage::Format_Indexed8) {
        img.setColorTable({ kMagenta, qRgb(0, 0, 0) });
        img.fill(0);
    } else {
        img.fill(0x80);
    }
    ASSERT_TRUE(img.save(dir.file(name)));
}

// Large palette and grey pictures decode to their thumbnails as true-colour ones do: the reader counted
// them at 32 bits a pixel and refused them, and the day showed the star of a missing picture.
TEST(Thumbnails, LargePaletteAndGreyPicturesDecodeToThumbnails)
{
    TempDir dir;
    writeLargeEightBit(dir, "palette.png", QImage::Format_Indexed8);
    writeLargeEightBit(dir, "grey.png", QImage::Format_Grayscale8);
    struct Case
    {
        const char *file;
        QRgb colour;
    };
    const Case cases[] = { { "palette.png", kMagenta }, { "grey.png", qRgb(0x80, 0x80, 0x80) } };
    std::array<int, Thumbnails::kSlots> flags {};
    std::array<std::string, Thumbnails::kSlots> lists;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        flags[i] = 1;
        lists[i] = dir.modelPath(cases[i].file);
    }
    Thumbnails t;
    t.load(1, flags, lists);
    ASSERT_TRUE(QTest::qWaitFor([&t] { return t.pendingCount() == 0; }, 60000));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QImage &image = t.image(int(i));
        EXPECT_EQ(image.size(), QSize(128, 128)) << cases[i].file;
        EXPECT_EQ(image.pixel(64, 64) & 0xFFFFFF, cases[i].colour & 0xFFFFFF) << cases[i].file;
    }
}

// What the window's thread may decode itself is judged by what the decode touches, not by the size a header
// declares: a GIF's screen says nothing of its frames or of how much its data expands, so it goes to the
// workers however small it claims to be (and however small its file); so does a small picture in a large
// file.
TEST(Thumbnails, OnlyPicturesWhoseHeaderBoundsTheDecodeAreCheap)
{
    TempDir dir;
    dir.writeBytes("lying.gif", lyingGif(20000));
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(dir.file("small.png")));
    ASSERT_TRUE(small.save(dir.file("small.jpg")));
    // A small PNG with a megabyte of text after its pixels.
    std::string padded = dir.readBytes("small.png");
    padded.insert(padded.size() - 12, std::string(1 << 20, 'x'));
    dir.writeBytes("padded.png", padded);
    struct Case
    {
        const char *file;
        bool cheap;
    };
    const Case cases[] = {
        { "lying.gif", false },
        { "padded.png", false },
        { "small.png", true },
        { "small.jpg", true },
    };
    for (const Case &c : cases) {
        const auto file = picturefile::open(dir.file(c.file));
        ASSERT_TRUE(file) << c.file;
        EXPECT_EQ(picturefile::cheap(picturefile::planOf(*file), Thumbnails::kNowPixels, Thumbnails::kNowBytes),
            c.cheap)
            << c.file;
    }
}

// A decode with a deadline is handed no more of the file once the deadline has passed: the lying GIF, which
// takes seconds to decode whole, comes back soon after, cut short and without a picture.
TEST(Thumbnails, ADecodeEndsAtItsDeadline)
{
    TempDir dir;
    dir.writeBytes("lying.gif", lyingGif(300000));
    const auto file = picturefile::open(dir.file("lying.gif"));
    ASSERT_TRUE(file);
    QElapsedTimer spent;
    spent.start();
    bool cut = false;
    const QImage image = picturefile::decode(file.get(), QSize(128, 128), QDeadlineTimer(20), &cut);
    EXPECT_LT(spent.elapsed(), 2000);
    EXPECT_TRUE(cut);
    EXPECT_TRUE(image.isNull());
}

// Pictures decoded once are taken from the cache that every window shares, as long as their file is the
// same: a load after an album change, or another window's load of the same pictures, decodes only what is
// new or changed.
TEST(Thumbnails, ALoadDecodesOnlyPicturesNotSeenSinceTheyLastChanged)
{
    TempDir dir;
    QImage picture(600, 600, QImage::Format_RGB32); // too large for the window's thread: every decode is counted
    picture.fill(Qt::blue);
    for (const char *name : { "a.png", "b.png", "c.png" })
        ASSERT_TRUE(picture.save(dir.file(name)));
    std::atomic<int> decodes { 0 };
    Thumbnails::setBeforeWorkerDecodeForTesting([&decodes] { ++decodes; });
    std::array<int, Thumbnails::kSlots> flags {};
    flags[0] = flags[1] = 1;
    std::array<std::string, Thumbnails::kSlots> lists;
    lists[0] = dir.modelPath("a.png");
    lists[1] = dir.modelPath("b.png");
    Thumbnails first;
    first.load(1, flags, lists);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.pendingCount() == 0; }, 20000));
    EXPECT_EQ(decodes, 2);

    // The other window, on the same pictures: all of them at once.
    Thumbnails second;
    second.load(1, flags, lists);
    EXPECT_EQ(second.pendingCount(), 0);
    EXPECT_EQ(second.image(0).size(), QSize(128, 128));
    EXPECT_EQ(second.image(1).size(), QSize(128, 128));

    // A day gets another picture and b.png is written again: only those two are decoded.
    QImage red(600, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.file("b.png")));
    flags[2] = 1;
    lists[2] = dir.modelPath("c.png");
    first.load(1, flags, lists);
    EXPECT_EQ(first.pendingSlots(), 0b110u);
    EXPECT_EQ(first.image(0).size(), QSize(128, 128));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.pendingCount() == 0; }, 20000));
    EXPECT_EQ(decodes, 4);
    EXPECT_EQ(first.image(1).size(), QSize(128, 64));
    Thumbnails::setBeforeWorkerDecodeForTesting({});
}

// The cache stays within its bound, dropping the pictures least lately used.
TEST(ThumbnailCache, KeepsWithinItsBoundDroppingTheLeastLatelyUsed)
{
    QImage picture(128, 128, QImage::Format_RGB32); // 64 KB
    picture.fill(Qt::blue);
    ThumbnailCache cache(3 * 64 * 1024 + 3000);
    const fileio::FileStamp stamp { 1, 2, 3, 4, 5 };
    cache.insert("a", stamp, picture);
    cache.insert("b", stamp, picture);
    cache.insert("c", stamp, picture);
    EXPECT_TRUE(cache.find("a", stamp)); // a is now the latest used
    cache.insert("d", stamp, picture);
    EXPECT_LE(cache.bytes(), 3 * 64 * 1024 + 3000);
    EXPECT_TRUE(cache.find("a", stamp));
    EXPECT_FALSE(cache.find("b", stamp));
    EXPECT_TRUE(cache.find("c", stamp));
    EXPECT_TRUE(cache.find("d", stamp));
    // Another stamp is another file.
    fileio::FileStamp changed = stamp;
    changed.modifiedNs = 6;
    EXPECT_FALSE(cache.find("a", changed));
}

} // namespace
