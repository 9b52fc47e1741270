/*
 * Paints built YearModel years into images through YearPainter and checks era labels, cell
 * positions, layout proportions and the colours found at day anchors. builtYear colours text and
 * specific days green, Sundays red and Saturdays blue. paintYear fills the image black, then
 * paints it on a white background. inkAt counts pixels near one colour around an anchor.
 */
#include "nenrin/YearPainter.h"
#include "nenrin/YearModel.h"
#include "calendar/HolidayRules.h"
#include "platform/FontSubstitutes.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr COLORREF kWhite = rgbColor(255, 255, 255);
constexpr COLORREF kRed = rgbColor(255, 0, 0);
constexpr COLORREF kBlue = rgbColor(0, 0, 255);
constexpr COLORREF kGreen = rgbColor(0, 160, 0);

std::unique_ptr<YearModel> builtYear(int year)
{
    auto y = std::make_unique<YearModel>();
    y->m_shownYear = year;
    y->m_textColour = kGreen;
    y->m_sundayColour = kRed;
    y->m_saturdayColour = kBlue;
    y->m_tokuteibiColour = kGreen;
    y->BuildYear();
    return y;
}

QImage paintYear(const YearModel &y, bool monday, const YearPainter::Layout &l)
{
    installFontSubstitutes();
    QImage img(l.width, l.height, QImage::Format_RGB32);
    // The black fill stays wherever paint() draws nothing, and black matches none of the colours
    // inkAt looks for.
    img.fill(Qt::black);
    QPainter p(&img);
    YearPainter::Options o;
    o.bgColour = kWhite;
    o.weekStartsMonday = monday;
    o.showWareki = true;
    YearPainter::paint(p, l, y, o);
    return img;
}

// Pixels of roughly this colour in the cell a day number hangs in.
int inkAt(const QImage &img, const YearPainter::Layout &l, QPoint anchor, COLORREF colour)
{
    const QColor want = toQColor(colour);
    int n = 0;
    // Counts pixels within 60 per channel of the colour, in a box dx wide centred on the anchor
    // and rowH tall below it.
    for (int y = anchor.y(); y < anchor.y() + l.rowH && y < img.height(); ++y) {
        for (int x = anchor.x() - l.dx / 2; x < anchor.x() + l.dx / 2; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (qAbs(c.red() - want.red()) < 60 && qAbs(c.green() - want.green()) < 60
                && qAbs(c.blue() - want.blue()) < 60)
                ++n;
        }
    }
    return n;
}

TEST(YearPainter, EraLabels)
{
    const struct
    {
        int year;
        const char16_t *label;
    } cases[] = {
        { 1873, u"明治6年" },
        { 1911, u"明治44年" },
        { 1912, u"大正元年" },
        { 1926, u"昭和元年" },
        { 1988, u"昭和63年" },
        { 1989, u"平成 元年" },
        { 2018, u"平成 30年" },
        { 2019, u"令和 元年" },
        { 2117, u"令和 99年" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(YearPainter::eraLabel(c.year), QString::fromUtf16(c.label)) << c.year;
    // From Heisei on, the default label puts a space before the year number, and the first year
    // reads 元年; passing false drops the space.
    EXPECT_EQ(YearPainter::eraLabel(2019, false), QStringLiteral(u"令和元年"));
}

TEST(YearPainter, DayCellsForBothWeekStarts)
{
    auto y = builtYear(2024);
    // dayCell gives (column, row) within the month. With a Sunday start, Monday 1 January 2024 is
    // column 1; with a Monday start it is column 0, and every Sunday falls in column 6.
    EXPECT_EQ(YearPainter::dayCell(*y, false, 0, 0), QPoint(1, 0)); // 1 January, a Monday
    EXPECT_EQ(YearPainter::dayCell(*y, false, 2, 30), QPoint(0, 5)); // 31 March, a Sunday, sixth row
    EXPECT_EQ(YearPainter::dayCell(*y, true, 0, 0), QPoint(0, 0));
    for (int m = 0; m < 12; ++m) {
        for (int d = 0; d < y->m_monthLengths[m]; ++d) {
            if (HolidayRules::weekday(2024, m + 1, d + 1) == 0) {
                ASSERT_EQ(YearPainter::dayCell(*y, true, m, d).x(), 6) << m << "/" << d;
            }
        }
    }
}

TEST(YearPainter, ProportionsHoldAtEverySize)
{
    const YearPainter::Layout small = YearPainter::Layout::of(219, 468);
    const YearPainter::Layout big = YearPainter::Layout::of(438, 936);
    // Doubling the window roughly doubles block and font sizes within a pixel or two of rounding;
    // top is 32 at the small size, with the header 6 below it.
    EXPECT_NEAR(big.blockW, 2 * small.blockW, 1);
    EXPECT_NEAR(big.blockH, 2 * small.blockH, 2);
    EXPECT_NEAR(big.dayFont, 2 * small.dayFont, 1);
    EXPECT_EQ(small.top, 32);
    EXPECT_EQ(small.headerY, 32 + 6);
}

TEST(YearPainter, DayNumbersSitInTheirColoursAndCells)
{
    const YearPainter::Layout l = YearPainter::Layout::of(438, 936);
    for (bool monday : { false, true }) {
        auto y = builtYear(2024);
        const QImage img = paintYear(*y, monday, l);
        auto anchor = [&](int m, int d) { return YearPainter::dayAnchor(l, *y, monday, m, d); };
        // 31 March 2024, a Sunday in the sixth row; 30 March, a Saturday; 20 March, the equinox holiday.
        EXPECT_GT(inkAt(img, l, anchor(2, 30), kRed), 3) << monday;
        // Both week starts must place each day in its own cell and colour; the Sunday 31 March
        // shows no Saturday blue.
        EXPECT_EQ(inkAt(img, l, anchor(2, 30), kBlue), 0) << monday;
        EXPECT_GT(inkAt(img, l, anchor(2, 29), kBlue), 3) << monday;
        EXPECT_GT(inkAt(img, l, anchor(2, 19), kRed), 3) << monday;
        EXPECT_GT(inkAt(img, l, anchor(2, 18), kGreen), 3) << monday;
        // 29 February of the leap year is drawn; in 2023 its place stays empty.
        EXPECT_GT(inkAt(img, l, anchor(1, 28), kGreen), 3) << monday;
        // December, in the right column, last block.
        EXPECT_GT(inkAt(img, l, anchor(11, 30), kGreen), 3) << monday;
    }
    // Setting NENRIN_SAVE_PAINT to a file path saves the painted 2024 image there for inspection.
    if (qEnvironmentVariableIsSet("NENRIN_SAVE_PAINT"))
        paintYear(*builtYear(2024), false, l).save(qEnvironmentVariable("NENRIN_SAVE_PAINT"));
    auto common = builtYear(2023);
    const QImage img = paintYear(*common, false, l);
    const QPoint slot29 = YearPainter::dayAnchor(l, *common, false, 1, 28);
    // In 2023 none of the three day colours appears where 29 February would sit.
    EXPECT_EQ(inkAt(img, l, slot29, kGreen) + inkAt(img, l, slot29, kRed) + inkAt(img, l, slot29, kBlue), 0);
}

} // namespace
