#include "page/PageFontSizes.h"
#include "platform/FontSubstitutes.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct Sized
{
    int pixelSize;
    int stretch;
    QString family;
};

Sized sizedOf(const QFont &f)
{
    return { f.pixelSize(), f.stretch(), f.family() };
}

// The fonts measured on a thread of their own while the window is built are the fonts the page would have
// measured as it paints: the same size, stretch and family, for faces a page may name, one not installed
// among them and a stored name only a substitute reaches. The sizes are ones no page asks for, so that
// nothing measured earlier in this run answers in the thread's stead.
TEST(PageFontSizesTest, MeasuredAheadEqualsMeasuredOnTheSpot)
{
    const QStringList faces { QString::fromUtf16(u"ＭＳ Ｐゴシック"), QStringLiteral("Arial"),
        QStringLiteral("No Such Face 123"), QString::fromUtf16(u"ＭＳ 明朝") };
    std::vector<PageFontRequest> ahead;
    for (const QString &face : faces)
        for (int height : { 13, 23, 41 })
            for (int weight : { 400, 700, 800 })
                for (int width : { 0, 7 })
                    ahead.push_back({ face, height, weight, width });
    std::vector<Sized> onTheSpot;
    for (const PageFontRequest &r : ahead) {
        // What the page did as it painted: the whole measurement, here and now.
        QFont f(installedFamily(r.face));
        f.setWeight(r.weight >= 800 ? QFont::ExtraBold : r.weight >= 700 ? QFont::Bold : QFont::Normal);
        f.setPixelSize(r.cellHeight);
        const int natural = QFontMetrics(f).height();
        if (natural > 0 && natural != r.cellHeight)
            f.setPixelSize(std::max(1, r.cellHeight * r.cellHeight / natural));
        if (r.averageWidth > 0)
            f.setStretch(std::clamp(r.averageWidth * 100 / QFontMetrics(f).averageCharWidth(), 1, 4000));
        onTheSpot.push_back(sizedOf(f));
    }
    PageFontsAhead measuring(ahead);
    // Asked for while the thread may still be measuring: the page waits for it, never takes half.
    for (std::size_t i = 0; i < ahead.size(); ++i) {
        const Sized s = sizedOf(sizedPageFont(ahead[i]));
        const std::string what = ahead[i].face.toStdString() + " " + std::to_string(ahead[i].cellHeight) + " "
            + std::to_string(ahead[i].weight) + " " + std::to_string(ahead[i].averageWidth);
        EXPECT_EQ(s.pixelSize, onTheSpot[i].pixelSize) << what;
        EXPECT_EQ(s.stretch, onTheSpot[i].stretch) << what;
        EXPECT_EQ(s.family, onTheSpot[i].family) << what;
    }
}

} // namespace
