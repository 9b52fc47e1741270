#include "page/MonthPagePainter.h"

#include "page/PageFontSizes.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

namespace {

constexpr int kTopLineY = 39;
constexpr int kF = kDayNumberHeight;

// A font as the page's sizes are given: the height is the whole character cell (ascent and descent), and a
// width, when given, is the average character width, which narrows the day numbers to fit their strip.
QFont buildFont(const QString &face, int cellHeight, int weight, int averageWidth)
{
    return sizedPageFont(PageFontRequest { face, cellHeight, weight, averageWidth });
}

struct KeptFont
{
    QString face;
    int cellHeight;
    int weight;
    int averageWidth;
    QFont font;
};

class PageTexts;
PageTexts &keptTexts();
std::vector<KeptFont> &keptFonts();

// The fonts and texts a painting thread keeps hold their font engines: the application's thread lets them go
// while the application still exists (later, its font caches are gone).
void forgetKeptOnTheApplicationsThread();
bool registered = false;
void keepUntilTheApplicationEnds()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!registered && app && QThread::currentThread() == app->thread()) {
        registered = true;
        qAddPostRoutine(forgetKeptOnTheApplicationsThread);
    }
}

// The page asks for the same few fonts at every paint. Measuring a new font to size it makes Qt look its face
// up again, and a font drawn for the first time loads its engine: both were a good part of a page's paint. A
// font built once keeps its engine, so the page's fonts are kept.
QFont makeFont(const QString &face, int cellHeight, int weight, int averageWidth)
{
    std::vector<KeptFont> &kept = keptFonts();
    for (const KeptFont &k : kept) {
        if (k.cellHeight == cellHeight && k.weight == weight && k.averageWidth == averageWidth
            && k.face == face)
            return k.font;
    }
    // A printer's sizes change with its resolution; the list stays short whatever is printed.
    if (kept.size() >= 64)
        kept.clear();
    keepUntilTheApplicationEnds();
    kept.push_back(
        { face, cellHeight, weight, averageWidth, buildFont(face, cellHeight, weight, averageWidth) });
    return kept.back().font;
}

// A text of the page laid out as QPainter::drawText lays out one line in a box (trailing spaces counted, the
// painter's direction, no wrap), kept from paint to paint: the page draws the same day numbers, weekday names
// and title at every paint, and shaping them again was a good part of the page's paint.
class PageTexts
{
public:
    // The text laid out in the painter's font, or null where drawText would do more than lay out one line
    // (line breaks, tabs, a right-to-left text, several length variants).
    const QTextLine *line(const QPainter &p, const QString &text)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'\n' || u == u'\r' || u == u'\t' || u == u'\x9c' || u == QChar::LineSeparator)
                return nullptr;
        }
        const Qt::LayoutDirection direction = p.layoutDirection();
        if (text.isRightToLeft() || direction == Qt::RightToLeft)
            return nullptr;
        const QFont font = p.font();
        Face *face = nullptr;
        for (Face &f : m_faces) {
            if (f.direction == direction && f.font == font) {
                face = &f;
                break;
            }
        }
        if (!face) {
            // New months bring new titles and a printer new sizes: what is kept stays small.
            if (m_faces.size() >= 16)
                m_faces.clear();
            keepUntilTheApplicationEnds();
            m_faces.push_back({ font, direction, {} });
            face = &m_faces.back();
        }
        auto it = face->texts.find(text);
        if (it == face->texts.end()) {
            if (face->texts.size() >= 256)
                face->texts.clear();
            auto laidOut = std::make_unique<Laid>();
            laidOut->layout.setText(text);
            laidOut->layout.setFont(font);
            QTextOption option;
            option.setTextDirection(direction);
            option.setAlignment(Qt::AlignLeft);
            option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
            laidOut->layout.setTextOption(option);
            laidOut->layout.setCacheEnabled(true);
            laidOut->layout.beginLayout();
            laidOut->line = laidOut->layout.createLine();
            laidOut->line.setLineWidth(0x01000000);
            laidOut->line.setPosition(QPointF(0, 0));
            laidOut->layout.endLayout();
            it = face->texts.emplace(text, std::move(laidOut)).first;
        }
        return &it->second->line;
    }
    void clear() { m_faces.clear(); }

private:
    struct Laid
    {
        QTextLayout layout;
        QTextLine line;
    };
    struct Face
    {
        QFont font;
        Qt::LayoutDirection direction;
        std::unordered_map<QString, std::unique_ptr<Laid>> texts;
    };
    std::deque<Face> m_faces;
};

// Per thread, as Qt's own font cache is.
thread_local std::vector<KeptFont> t_fonts;
thread_local PageTexts t_texts;

std::vector<KeptFont> &keptFonts()
{
    return t_fonts;
}

PageTexts &keptTexts()
{
    return t_texts;
}

void forgetKeptOnTheApplicationsThread()
{
    registered = false;
    t_texts.clear();
    t_fonts.clear();
}

// Text with its reference point at (x, y), aligned as the flags say (right-top or centre-top).
void drawTextAt(QPainter &p, int x, int y, const QString &text, int flags)
{
    QRect box;
    if (flags & Qt::AlignRight)
        box = QRect(x - 2000, y, 2000, 2000);
    else if (flags & Qt::AlignHCenter)
        box = QRect(x - 2000, y, 4000, 2000);
    else
        box = QRect(x, y, 2000, 2000);
    if (text.isEmpty() || p.pen().style() == Qt::NoPen)
        return;
    const QTextLine *line = keptTexts().line(p, text);
    if (!line) {
        p.drawText(box, flags | Qt::AlignTop, text);
        return;
    }
    // Placed as drawText places a line in its box, in the same arithmetic.
    const QRectF r(box);
    const qreal advance = line->horizontalAdvance();
    qreal xoff = 0;
    if (flags & Qt::AlignRight)
        xoff = r.width() - advance;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - advance) / 2;
    line->draw(&p, QPointF(r.x() + xoff, r.y()));
}

QRect textBox(QPainter &p, int x, int y, const QString &text)
{
    return p.boundingRect(QRect(x - 2000, y, 2000, 2000), Qt::AlignRight | Qt::AlignTop, text);
}

// A GDI line leaves out its end point.
void line(QPainter &p, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    const int dx = x2 > x1 ? -1 : x2 < x1 ? 1 : 0;
    const int dy = y2 > y1 ? -1 : y2 < y1 ? 1 : 0;
    const QPoint from(x1, y1);
    const QPoint to(x2 + dx, y2 + dy);
    // Unscaled, a line of the one-pixel pen straight across or down covers the pixels from its start to its
    // end and no others: a rectangle fill paints them at a fraction of what the stroker's pixel by pixel
    // costs (the grid's lines were half the page's paint).
    const QPen &pen = p.pen();
    if ((from.x() == to.x() || from.y() == to.y()) && pen.style() == Qt::SolidLine && pen.widthF() <= 1
        && pen.brush().style() == Qt::SolidPattern && p.deviceTransform().type() <= QTransform::TxTranslate) {
        p.fillRect(QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                       QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y()))),
            pen.color());
        return;
    }
    p.drawLine(from, to);
}

} // namespace

QFont pageFont(const QString &face, int cellHeight, int weight, int averageWidth)
{
    return makeFont(face, cellHeight, weight, averageWidth);
}

std::vector<PageFontRequest> monthPageFonts(const QString &face, int richMode, int markGazo)
{
    std::vector<PageFontRequest> fonts { { face, 19, 400, 0 }, { face, 29, 700, 0 }, { face, 19, 700, 0 },
        { QStringLiteral("Arial"), kF, 800, kF / 4 } };
    if (richMode == 1)
        fonts.push_back({ QStringLiteral("Meiryo UI"), 14, 800, 0 });
    if (markGazo == 0)
        fonts.push_back({ QString::fromUtf16(u"ＭＳ ゴシック"), 2 * kF / 5, 400, 0 });
    return fonts;
}

QPoint dayAnchor(const PageLayout &layout, int slot)
{
    if (slot < 0 || slot >= 42)
        return QPoint();
    return layout.gridPositions[static_cast<std::size_t>(slot)];
}

COLORREF lightenedTodayFill(COLORREF b)
{
    auto ch = [](int c) { return 28 + static_cast<int>(0.89 * c); };
    return rgbColor(ch(redOf(b)), ch(greenOf(b)), ch(blueOf(b)));
}

COLORREF colourBehindToday(const MonthPagePaintInput &in)
{
    if (in.darkColors == 1 && in.raised == 1)
        return lightenedTodayFill(in.page->m_currentColours.background);
    return in.page->m_currentColours.background;
}

MonthPagePaintResult paintMonthPage(QPainter &p, const MonthPagePaintInput &in)
{
    const MonthPage &page = *in.page;
    const PageLayout &L = in.layout;
    const ColourSet &cs = page.m_currentColours;
    const int W = L.clientWidth;
    const int H = L.clientHeight;
    const int G = L.gridTop;
    const int P = L.columnPitch;
    const int R = L.rowPitch;

    MonthPagePaintResult result;
    result.todayFill = in.todayFill;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);

    // 1. Background.
    p.fillRect(QRect(0, 0, W, H), toQColor(cs.background));
    result.cellBackground = cs.background;

    // 2, 3. The embossed grid: a black line with a white one a pixel right and below.
    for (int pass = 0; pass < 2; ++pass) {
        const int o = pass;
        p.setPen(QPen(pass == 0 ? QColor(0, 0, 0) : QColor(255, 255, 255), 1));
        line(p, o, kTopLineY + o, W - 1 + o, kTopLineY + o);
        line(p, o, G + o, W - 1 + o, G + o);
        for (int k = 1; k <= 5; ++k)
            line(p, o, G + k * R + o, W - 1 + o, G + k * R + o);
        for (int k = 1; k <= 6; ++k) {
            const int bottom = k <= 2 ? H - 1 : G + 5 * R;
            line(p, k * P + o, kTopLineY + o, k * P + o, bottom + o);
        }
    }

    // 4. The rich-mode label.
    if (in.richMode == 1) {
        p.setFont(makeFont(QStringLiteral("Meiryo UI"), 14, 800, 0));
        p.setPen(toQColor(cs.saturday));
        drawTextAt(p, W - 40, H - 25, QStringLiteral("Rich Mode"), Qt::AlignRight);
    }

    // 5. Memo label.
    p.setFont(makeFont(in.font, 19, 400, 0));
    p.setPen(toQColor(cs.text));
    drawTextAt(p, 3 * P - 3, G + 5 * R + 7, page.m_memoLabel, Qt::AlignRight);

    // 6. Title.
    p.setFont(makeFont(in.font, 29, 700, 0));
    drawTextAt(p, W / 2, 5, page.m_pageTitle, Qt::AlignHCenter);

    // 7. Weekday names, in the week's order.
    p.setFont(makeFont(in.font, 19, 700, 0));
    for (int k = 0; k < 7; ++k) {
        const int weekday = (k + in.monday) % 7;
        const COLORREF c = weekday == 0 ? cs.sunday : weekday == 6 ? cs.saturday : cs.text;
        p.setPen(toQColor(c));
        drawTextAt(
            p, P / 2 + k * P, 44, page.m_weekdayLabels[static_cast<std::size_t>(weekday)], Qt::AlignHCenter);
    }

    const bool todayShown = in.currentMonth && in.today >= 1 && in.today <= page.m_daysInMonth;
    const int todaySlot = todayShown ? page.m_firstColumn + in.today - 1 : -1;

    // 8. Today's raised frame.
    if (todayShown && in.raised == 1) {
        const int c = todaySlot % 7;
        const int r = todaySlot / 7;
        const int l = c == 0 ? 1 : c * P;
        const int rt = c == 6 ? W - 2 : (c + 1) * P;
        const int t = G + r * R;
        const int b = G + (r + 1) * R;
        const int wx = std::max(5, W / 170);
        const int wy = std::max(5, H / 170);
        if (in.darkColors == 1) {
            result.todayFill = lightenedTodayFill(cs.background);
            p.fillRect(QRect(QPoint(l, t), QPoint(rt - 1, b - 1)), toQColor(result.todayFill));
            result.todayCell = todaySlot;
        }
        const COLORREF light = rgbColor(redOf(cs.background) / 3 + 170, greenOf(cs.background) / 3 + 170,
            blueOf(cs.background) / 3 + 170);
        const COLORREF dark = rgbColor(
            redOf(cs.background) * 3 / 5, greenOf(cs.background) * 3 / 5, blueOf(cs.background) * 3 / 5);
        auto thick = [&p](COLORREF colour, int width, int x1, int y1, int x2, int y2) {
            p.setPen(QPen(toQColor(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(x1, y1, x2, y2);
        };
        thick(light, wy, l, t, rt, t);
        thick(light, wx, l, t, l, b);
        thick(dark, wy, l, b, rt, b);
        thick(dark, wx, rt, t, rt, b);
        p.setPen(QPen(QColor(255, 255, 255), 1));
        line(p, l + wx / 2 + 1, b + wy / 2 + 2, rt + wx / 2 + 1, b + wy / 2 + 2);
        line(p, rt + wx / 2 + 1, t + wy / 2 + 2, rt + wx / 2 + 1, b + wy / 2 + 2);
        p.setPen(QPen(QColor(0, 0, 0), 1));
        line(p, l - wx / 2 - 1, t - wy / 2 - 1, rt - wx / 2 - 1, t - wy / 2 - 1);
        line(p, l - wx / 2 - 1, t - wy / 2 - 1, l - wx / 2 - 1, b - wy / 2 - 1);
    }

    // 9. Day numbers.
    p.setFont(makeFont(QStringLiteral("Arial"), kF, 800, kF / 4));
    for (int d = 1; d <= page.m_daysInMonth && d <= 31; ++d) {
        const QPoint a = dayAnchor(L, page.m_firstColumn + d - 1);
        const COLORREF dayColour = page.m_dayColours[static_cast<std::size_t>(d - 1)];
        const QString number = QString::number(d);
        if (todayShown && d == in.today) {
            if (in.todayHidden) {
                // The blink's hidden phase covers the number with what lies behind it.
                p.fillRect(QRect(a.x() - kF / 2 - 3, a.y(), kF / 2 + 5, kF), toQColor(colourBehindToday(in)));
                continue;
            }
            if (in.honjitsu == 2) {
                p.fillRect(textBox(p, a.x(), a.y(), number), toQColor(dayColour));
                p.setPen(toQColor(cs.background));
            } else if (in.honjitsu == 3) {
                p.setPen(toQColor(in.todayColour));
            } else {
                p.setPen(toQColor(dayColour));
            }
        } else {
            p.setPen(toQColor(dayColour));
        }
        drawTextAt(p, a.x(), a.y(), number, Qt::AlignRight);
    }

    // 10. Today's bar, over the number.
    if (todayShown && (in.honjitsu == 4 || in.honjitsu == 5)) {
        const QPoint a = dayAnchor(L, todaySlot);
        const int top = in.honjitsu == 4 ? a.y() - kF / 10 : a.y() + 9 * kF / 10;
        const int bottom = in.honjitsu == 4 ? a.y() + kF / 10 : a.y() + 6 * kF / 5;
        p.fillRect(
            QRect(QPoint(a.x() - kF / 2, top), QPoint(a.x() - 1, bottom - 1)), toQColor(in.todayColour));
    }

    // 11, 12. Image marks or thumbnails.
    const ImageMarkOffsets &m = in.marks;
    const int memoTop = G + 5 * R;
    if (in.markGazo == 0) {
        p.setFont(makeFont(QString::fromUtf16(u"ＭＳ ゴシック"), 2 * kF / 5, 400, 0));
        for (int i = 0; i < 31 && i < page.m_daysInMonth; ++i) {
            if (page.m_imageMarks[static_cast<std::size_t>(i)] != 1)
                continue;
            const QPoint a = dayAnchor(L, page.m_firstColumn + i);
            p.setPen(toQColor(page.m_dayColours[static_cast<std::size_t>(i)]));
            drawTextAt(p, a.x(), a.y() + m.dayMark, QStringLiteral(u"●"), Qt::AlignRight);
        }
        if (page.m_imageMarks[31] == 1) {
            p.setPen(toQColor(cs.text));
            drawTextAt(p, 3 * P - 3, memoTop + m.memoMark, QStringLiteral(u"●"), Qt::AlignRight);
        }
    } else {
        const int side = 7 * kF / 10;
        p.setFont(QFont());
        for (int i = 0; i < 32; ++i) {
            const bool memo = i == 31;
            if (!memo && i >= page.m_daysInMonth)
                continue;
            const QPoint a = memo ? QPoint() : dayAnchor(L, page.m_firstColumn + i);
            const QImage *thumb = in.thumbnails ? &(*in.thumbnails)[static_cast<std::size_t>(i)] : nullptr;
            if (thumb && !thumb->isNull()) {
                const QPoint topLeft = memo ? QPoint(3 * P - kF, memoTop + m.memoThumbnail)
                                            : QPoint(a.x() - 3 * kF / 5, a.y() + m.dayThumbnail);
                p.drawImage(QRect(topLeft, QSize(side, side)), *thumb);
            } else if (page.m_imageMarks[static_cast<std::size_t>(i)] == 1
                && (in.pendingThumbnails & (1u << i)) == 0) {
                p.setPen(QColor(255, 0, 0));
                if (memo)
                    drawTextAt(p, 3 * P - kF / 2, memoTop + m.memoStar, QStringLiteral(u"★"), Qt::AlignRight);
                else
                    drawTextAt(p, a.x(), a.y() + m.dayStar, QStringLiteral(u"★"), Qt::AlignRight);
            }
        }
    }

    p.restore();
    return result;
}
