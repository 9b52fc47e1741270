/*
 * Lays out and paints the annual calendar from a built YearModel. Layout::of turns the client size
 * into positions and font heights, and the layout is worked out again for each size. dayCell and
 * dayAnchor map a month and day index to a point on the page. paint clears the page and draws the
 * weekday headers, the month numbers and the day numbers in the colours of the last BuildYear.
 * paintEraLabel can also repaint just the era rectangle, for example when the label is switched.
 */
#include "nenrin/YearPainter.h"

#include "nenrin/YearModel.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>

namespace {

int part(double factor, int size)
{
    // The cast truncates toward zero, so for W = 400 the column pitch is 0.058 * 400 = 23.2, which
    // becomes 23.
    return static_cast<int>(factor * size);
}

// A font whose character cell (ascent plus descent) is the given height, as the layout's heights mean;
// the em size of the installed face that stands in for the named one is made to fit.
QFont makeFont(const QString &family, int cellHeight)
{
    QFont f(family);
    f.setWeight(QFont::Normal);
    // The first attempt is measured, and the em size is then scaled by the ratio. For example, a
    // 20 px cell that measures 23 gets 20 * 20 / 23 = 17 px.
    f.setPixelSize(qMax(1, cellHeight));
    const int measured = QFontMetrics(f).height();
    if (measured > 0 && measured != cellHeight)
        f.setPixelSize(qMax(1, cellHeight * cellHeight / measured));
    return f;
}

const QString kGothic = QStringLiteral(u"ＭＳ Ｐゴシック");

// Text whose horizontal centre is x and whose top is y.
void drawCentred(QPainter &p, int x, int y, const QString &text)
{
    // A 2000-wide rectangle centred on x, with clipping off, keeps the text centred whatever its
    // width.
    p.drawText(QRect(x - 1000, y, 2000, 1000), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
}

} // namespace

YearPainter::Layout YearPainter::Layout::of(int W, int H)
{
    Layout l;
    l.width = W;
    l.height = H;
    l.top = part(0.07, H);
    const int B = H - l.top;
    l.x0 = part(0.11, W);
    l.dx = part(0.058, W);
    l.blockW = part(0.49, W);
    l.rowH = part(0.027, B);
    l.blockH = part(0.157, B);
    l.firstRow = part(0.046, B);
    l.headerY = l.top + part(0.014, B);
    l.monthFont = part(0.085, W);
    l.dayFont = part(0.054, W);
    l.headerFont = part(0.05, W);
    // The corners are inclusive, so one is taken off each far edge to end the rectangle at the
    // 0.38 and 0.065 fractions.
    l.eraRect = QRect(QPoint(part(0.07, W), part(0.02, H)), QPoint(part(0.38, W) - 1, part(0.065, H) - 1));
    return l;
}

QPoint YearPainter::dayCell(const YearModel &year, bool weekStartsMonday, int m, int d)
{
    const int f = year.m_firstWeekday[m];
    // For a Monday start the weekday is rotated back by one. With the first day on a Wednesday (f
    // = 3), day index 0 falls in column 2, row 0, and index 5 opens row 1 in column 0.
    if (weekStartsMonday)
        return QPoint((f + 6 + d) % 7, ((f + 6) % 7 + d) / 7);
    // With Sunday first and f = 3, index 0 is at (3, 0) and index 4 wraps to (0, 1).
    return QPoint((f + d) % 7, (f + d) / 7);
}

QPoint YearPainter::dayAnchor(const Layout &l, const YearModel &year, bool weekStartsMonday, int m, int d)
{
    const QPoint cell = dayCell(year, weekStartsMonday, m, d);
    // The six months m / 6 == 0 fill the left column of blocks and the rest fill the right; m % 6
    // picks the block row.
    return QPoint(cell.x() * l.dx + (m / 6) * l.blockW + l.x0,
        l.top + l.firstRow + (m % 6) * l.blockH + cell.y() * l.rowH);
}

QString YearPainter::eraLabel(int year, bool spaceAfterRecentEra)
{
    QString era;
    int n;
    const QString space = spaceAfterRecentEra ? QStringLiteral(" ") : QString();
    if (year <= 1911) {
        era = QStringLiteral(u"明治");
        n = year - 1867;
    } else if (year <= 1925) {
        era = QStringLiteral(u"大正");
        n = year - 1911;
    } else if (year <= 1988) {
        era = QStringLiteral(u"昭和");
        n = year - 1925;
    } else if (year <= 2018) {
        era = QStringLiteral(u"平成") + space;
        n = year - 1988;
    } else {
        era = QStringLiteral(u"令和") + space;
        n = year - 2018;
    }
    // The first year of an era reads as its first year rather than as 1. For example, 1912 gives n
    // = 1 in the second branch.
    return n == 1 ? era + QStringLiteral(u"元年") : era + QString::number(n) + QStringLiteral(u"年");
}

void YearPainter::paintEraLabel(QPainter &p, const Layout &l, const YearModel &year, COLORREF bgColour,
    bool show, bool spaceAfterRecentEra)
{
    // The rectangle is cleared before the show test, so hiding the label wipes whatever was drawn
    // there.
    p.fillRect(l.eraRect, toQColor(bgColour));
    if (!show)
        return;
    p.setFont(makeFont(kGothic, l.headerFont));
    p.setPen(toQColor(year.m_textColour));
    const int right = part(0.34, l.width);
    // The right edge is fixed at 0.34 of the width, so labels of different lengths all end at the
    // same place.
    p.drawText(QRect(right - 2000, part(0.03, l.height), 2000, 1000),
        Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, eraLabel(year.m_shownYear, spaceAfterRecentEra));
}

int YearPainter::paint(QPainter &p, const Layout &l, const YearModel &year, const Options &options)
{
    const QColor bg = toQColor(options.bgColour);
    const QColor text = toQColor(year.m_textColour);
    const QColor sunday = toQColor(year.m_sundayColour);
    const QColor saturday = toQColor(year.m_saturdayColour);

    p.fillRect(QRect(0, 0, l.width, l.height), bg);
    p.setBackgroundMode(Qt::TransparentMode);

    // Weekday header, once above each column of blocks.
    static const QString kSundayFirst[7]
        = { QStringLiteral(u"日"), QStringLiteral(u"月"), QStringLiteral(u"火"), QStringLiteral(u"水"),
              QStringLiteral(u"木"), QStringLiteral(u"金"), QStringLiteral(u"土") };
    p.setFont(makeFont(kGothic, l.headerFont));
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 7; ++i) {
            // With a Monday start, position 0 shows Monday ((0 + 1) % 7). Sunday then moves to
            // position 6, and the weekday value still picks its colour.
            const int weekday = options.weekStartsMonday ? (i + 1) % 7 : i;
            p.setPen(weekday == 0 ? sunday : (weekday == 6 ? saturday : text));
            drawCentred(p, l.x0 + i * l.dx + c * l.blockW, l.headerY, kSundayFirst[weekday]);
        }
    }

    // Month numbers: 10 to 12 sit a little further left, being two digits wide. Where the face standing in
    // for the named one is wider than it, the numbers are narrowed so that 10 to 12 still end before the
    // first day column (whose widest numbers are centred on its anchor) with a gap.
    const int twoDigitShift = part(0.02, l.width);
    QFont monthFont = makeFont(QStringLiteral("Impact"), l.monthFont);
    {
        const int dayHalf = QFontMetrics(makeFont(QStringLiteral("Arial"), l.dayFont))
                                .boundingRect(QStringLiteral("30")).width() / 2 + 1;
        const int gap = qMax(2, l.dx / 6);
        // This is the space left of the first day column, minus the gap, that two-digit numbers
        // can use. Two-digit numbers start at 0.04 W moved left by twoDigitShift.
        const int room = l.x0 - dayHalf - gap - (part(0.04, l.width) - twoDigitShift);
        int widest = 0;
        for (const char *m : { "10", "11", "12" })
            widest = qMax(widest, QFontMetrics(monthFont).boundingRect(QString::fromLatin1(m)).right() + 1);
        if (room > 0 && widest > room)
            monthFont.setStretch(qMax(1, 100 * room / widest));
    }
    p.setFont(monthFont);
    p.setPen(text);
    for (int k = 1; k <= 12; ++k) {
        // k / 7 moves months 7 to 12 into the right column, and k / 10 moves months 10 to 12 left.
        const int x = part(0.04, l.width) + (k / 7) * l.blockW - (k / 10) * twoDigitShift;
        const int y = l.top + l.firstRow + ((k - 1) % 6) * l.blockH;
        p.drawText(
            QRect(x, y, 2000, 1000), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::number(k));
    }

    // Day numbers: the 31 texts (the same in every month) are laid out once and drawn wherever they occur.
    const QFont dayFont = makeFont(QStringLiteral("Arial"), l.dayFont);
    p.setFont(dayFont);
    QStaticText numbers[31];
    for (int d = 0; d < 31; ++d) {
        numbers[d].setText(QString::fromStdString(year.m_dayTexts[0][d]));
        numbers[d].setTextFormat(Qt::PlainText);
        numbers[d].prepare(QTransform(), dayFont);
    }
    // The pen changes only when a day's colour differs from the one before. The all-bits starting
    // value makes the first day differ for any other colour.
    COLORREF current = ~COLORREF(0);
    for (int m = 0; m < 12; ++m) {
        // Only the slots inside the month are drawn. Slots past its length keep a colour but are
        // never shown.
        for (int d = 0; d < year.m_monthLengths[m]; ++d) {
            const COLORREF c = year.m_yearColours[m][d];
            if (c != current) {
                p.setPen(toQColor(c));
                current = c;
            }
            const QPoint a = dayAnchor(l, year, options.weekStartsMonday, m, d);
            // Half the prepared width is taken off, so each number is centred on its anchor.
            p.drawStaticText(QPointF(a.x() - numbers[d].size().width() / 2.0, a.y()), numbers[d]);
        }
    }

    if (options.showWareki)
        paintEraLabel(p, l, year, options.bgColour, true, options.eraSpace);
    // The header font height is returned because the era label is drawn at the same height.
    return l.headerFont;
}
