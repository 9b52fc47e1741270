#include "page/MonthPagePainter.h"
#include "platform/FontSubstitutes.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF; // COLORREF is 0x00BBGGRR
constexpr int kPitch = 134;
constexpr int kRowPitch = 110;
constexpr int kGridTop = 67;
constexpr int kNumberHeight = 37;

// A page of 31 days starting in slot 2 on a white ground, every number red, so the numbers' ink is the only
// red on the page.
struct NumberPage
{
    MonthPage page;
    MonthPagePaintInput in;
    QImage img { 938, 724, QImage::Format_RGB32 };

    NumberPage()
    {
        installFontSubstitutes();
        page.m_daysInMonth = 31;
        page.m_firstColumn = 2;
        page.m_currentColours = ColourSet { kWhite, 0, kRed, kRed, kRed, 0 };
        page.m_dayColours.fill(kRed);
        in.page = &page;
        in.layout.clientWidth = 938;
        in.layout.clientHeight = 724;
        in.layout.gridTop = kGridTop;
        in.layout.columnPitch = kPitch;
        in.layout.rowPitch = kRowPitch;
        for (int s = 0; s < 42; ++s)
            in.layout.gridPositions[static_cast<std::size_t>(s)]
                = QPoint(s % 7 * kPitch + 25, kGridTop + 7 + s / 7 * kRowPitch);
        in.font = QStringLiteral("IPAPGothic");
        in.raised = 0;
        in.markGazo = 0;
        img.fill(Qt::white);
        QPainter p(&img);
        paintMonthPage(p, in);
    }

    // The columns holding red ink in the number area of a slot: from the column line to the next one.
    std::pair<int, int> inkColumns(int slot) const
    {
        const int left = slot % 7 * kPitch;
        const int top = kGridTop + 7 + slot / 7 * kRowPitch;
        int first = -1, last = -1;
        for (int x = std::max(0, left - 10); x < left + kPitch; ++x) {
            for (int y = top; y < top + kNumberHeight; ++y) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() - c.green() > 60) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
        }
        return { first, last };
    }
};

// The day numbers stand right-aligned at their anchor, 25 pixels right of the column line, and two digits
// fit the 30-pixel strip: they keep clear of the embossed line pair at its left edge.
TEST(DayNumberFit, TwoDigitNumbersEndAtTheAnchorAndStayInTheirStrip)
{
    // The page's Latin faces reach their metric twins.
    const NumberPage f;
    const std::pair<const char *, const char *> faces[] = { { "Arial", "Liberation Sans" },
        { "Times New Roman", "Liberation Serif" }, { "Courier New", "Liberation Mono" } };
    for (const auto &[name, twin] : faces)
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(name))).family().toStdString(), twin);

    for (const int day : { 28, 31, 8 }) {
        const int slot = f.page.slotOfDay(day);
        const int lineX = slot % 7 * kPitch;
        const int anchorX = lineX + 25;
        const auto [first, last] = f.inkColumns(slot);
        SCOPED_TRACE(testing::Message() << "day " << day << ": ink " << first << ".." << last << ", line "
                                        << lineX << ", anchor " << anchorX);
        ASSERT_GE(first, 0);
        EXPECT_LE(last, anchorX - 1);
        EXPECT_GE(last, anchorX - 3);
        EXPECT_GE(first, lineX + 2); // clear of the black line and the white one beside it
    }
}

} // namespace
