/*
 * Paints the 2026 calendar, with the week starting on Sunday, at three window sizes. For months 10
 * to 12 it scans one month-font height of the strip from x = l.blockW to the first day column. The
 * rightmost green pixel marks where the label ends and the leftmost red pixel marks where the days
 * begin.
 */
#include "nenrin/YearModel.h"
#include "nenrin/YearPainter.h"
#include "platform/FontSubstitutes.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Each channel must lie within 70 of the wanted one, so anti-aliased edges still count; mid grey
// (128,128,128) matches neither green (0,160,0) nor red.
bool near(const QColor &c, const QColor &want)
{
    return qAbs(c.red() - want.red()) < 70 && qAbs(c.green() - want.green()) < 70
        && qAbs(c.blue() - want.blue()) < 70;
}

// The two-digit month numbers end before the first day column, with clear space between: the label is
// drawn in the text colour and the first column (Sunday, the week starting on Sunday) in the Sunday colour.
TEST(MonthLabelFit, TwoDigitMonthsEndBeforeTheFirstDayColumn)
{
    installFontSubstitutes();
    // Text and specific days share green, so every label pixel reads as green; the blue Saturday
    // colour is far from both.
    const QColor green(0, 160, 0), red(255, 0, 0);
    YearModel year;
    year.m_shownYear = 2026;
    year.m_textColour = fromQColor(green);
    year.m_sundayColour = fromQColor(red);
    year.m_saturdayColour = rgbColor(0, 0, 255);
    year.m_tokuteibiColour = fromQColor(green);
    year.BuildYear();

    for (const QSize size : { QSize(256, 465), QSize(512, 930), QSize(800, 1450) }) {
        const YearPainter::Layout l = YearPainter::Layout::of(size.width(), size.height());
        QImage img(size, QImage::Format_RGB32);
        QPainter p(&img);
        YearPainter::Options o;
        o.bgColour = rgbColor(255, 255, 255);
        o.showWareki = false;
        YearPainter::paint(p, l, year, o);
        p.end();
        for (int k = 10; k <= 12; ++k) {
            const int top = l.top + l.firstRow + ((k - 1) % 6) * l.blockH;
            const int firstColumn = l.blockW + l.x0;
            // dayLeft starts at firstColumn, so the ASSERT_LT below fails when no red ink is
            // found, as labelRight's -1 does for the ASSERT_GE.
            int labelRight = -1, dayLeft = firstColumn;
            for (int y = top; y < top + l.monthFont && y < img.height(); ++y) {
                for (int x = l.blockW; x <= firstColumn; ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (near(c, green))
                        labelRight = std::max(labelRight, x);
                    else if (near(c, red))
                        dayLeft = std::min(dayLeft, x);
                }
            }
            SCOPED_TRACE(testing::Message() << size.width() << " wide, month " << k << ": label ends at "
                                            << labelRight << ", days start at " << dayLeft);
            ASSERT_GE(labelRight, l.blockW);
            ASSERT_LT(dayLeft, firstColumn);
            // Requiring labelRight below dayLeft - 1 asks for at least one clear column: a label
            // ending at 100 passes with days at 102 and fails with days at 101.
            EXPECT_LT(labelRight, dayLeft - 1);
        }
    }
}

} // namespace
