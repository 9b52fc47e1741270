#include "mainwnd/ClockFace.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// The clock is drawn to end 70 pixels from the right edge, in a font whose readings can be wider than the
// box it is drawn in. A new reading repaints wherever the old one was drawn, and the box itself.
TEST(ClockFace, ANewReadingRepaintsWhereverTheOldOneWasDrawn)
{
    const QFontMetrics metrics(clockface::font());
    const struct
    {
        const char *was, *now;
    } cases[] = {
        { "23:59:59", "0:00:00" }, // midnight: the reading gets shorter
        { "9:59:59", "10:00:00" }, { "12:59", "1:00" }, { "", "8:15:00" }, // the first reading
    };
    for (const int width : { 701, 960, 1600 }) {
        for (const auto &c : cases) {
            const QRect r
                = clockface::repaintRect(width, QString::fromLatin1(c.was), QString::fromLatin1(c.now));
            for (const char *text : { c.was, c.now }) {
                const int advance = metrics.horizontalAdvance(QString::fromLatin1(text));
                EXPECT_LE(r.left(), width - 70 - advance) << width << " " << text;
            }
            EXPECT_LE(r.left(), width - 170);
            EXPECT_EQ(r.right(), width - 63);
            EXPECT_EQ(r.top(), 3);
            EXPECT_EQ(r.bottom(), 35);
        }
    }
}

} // namespace
