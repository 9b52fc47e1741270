/*
 * Checks the printed month page from geometry to paper: printerGeometry and previewGeometry fix
 * where boxes, lines and anchors fall, buildPrintPage fills a PrintPage from fixture tables,
 * paintPrintPage and paintPreview draw it, and printjob turns a dialog choice into built and drawn
 * pages. Painting tests draw onto an image prefilled with a marker colour and count pixels near
 * given colours in regions worked out from the geometry, so untouched areas can be told from
 * painted ones. The PDF test prints through QPrinter and reads the file back with pdfprobe to find
 * the frame and measure ink.
 */
#include "page/PrintPagePainter.h"
#include "page/MonthPage.h"
#include "page/PrintJob.h"
#include "page/PrintPageGeometry.h"
#include "platform/Cp932.h"
#include "platform/FontSubstitutes.h"
#include "tests/page/PageFixture.h"
#include "tests/page/PdfProbe.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kMarker = 0xFF808080; // what the surface held before the page was drawn

// Dense ideographs: Japanese text wraps between any two of them.
std::string blocks(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(0x9B31); // 鬱
    // Encoded to code page 932, the form the fixture's row text is stored in.
    return cp932::encode(s);
}

// Colours far apart from each other, the same for every relative month.
ColourSets vividColourSets()
{
    ColourSets s;
    // The same six colours in all four sets, so a check need not know which relative month the
    // page used; these are COLORREF values, so 0x0000FF is red.
    for (int i = 0; i < 4; ++i)
        s[i] = ColourSet { 0xC0FFFF, 0x008000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x800080 };
    return s;
}

// May 2024 (day 1 in slot 3) with a long text on the 10th (slot 12) and nothing else.
PrintPage mayPage(
    int mode, const PrintPageGeometry &g, int monday = 0, const std::string &tenth = blocks(200))
{
    // Only the 10th has a record, so every other cell should stay free of article-coloured ink.
    PageFixture f;
    f.article(2024, 5, 10, tenth);
    PrintSettings s;
    s.m_HaishokuBango = mode;
    s.m_Monday = monday;
    s.m_colourSets = vividColourSets();
    PrintPage page;
    // Month 4 is May at offset 0; the anchors come from the geometry, so the built page lines up
    // with the boxes painted later.
    buildPrintPage(page, f.tables(), s, 2024, 4, 0, g.gridAnchors);
    return page;
}

QImage paintOnImage(const PrintPage &page, const PrintPageGeometry &g, int mode, int monday = 0)
{
    // Substitutes are installed before painting so the named face resolves the same way in every
    // test.
    installFontSubstitutes();
    // 1200 by 800 covers the printer page, whose right edge is at 1080 and bottom at 753, one
    // pixel per hundredth of an inch.
    QImage img(1200, 800, QImage::Format_RGB32);
    img.fill(kMarker);
    QPainter p(&img);
    PrintPageStyle style;
    style.titleFace = QStringLiteral("IPAGothic");
    style.cellFace = QStringLiteral("IPAGothic");
    style.cellFontSize = 20;
    style.haishokuBango = mode;
    style.monday = monday;
    paintPrintPage(p, page, g, style);
    return img;
}

// Pixels of (nearly) that colour: the cores of antialiased glyphs.
int pixelsOf(const QImage &img, const QRect &r, COLORREF colour)
{
    // Channel differences are summed; a total under 60 counts as that colour, so antialiased edges
    // drop out and only glyph cores count, and the rectangle is clipped to the image.
    const QColor want = toQColor(colour);
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int d = std::abs(c.red() - want.red()) + std::abs(c.green() - want.green())
                + std::abs(c.blue() - want.blue());
            n += d < 60 ? 1 : 0;
        }
    return n;
}

QRect boxOf(const PageBox &b)
{
    return QRect(b.left, b.top, b.width(), b.height());
}

// The day-number strip of a grid slot, inside its lines: the number ends at the anchor.
QRect numberArea(const QPoint &anchor)
{
    // A strip 24 pixels wide ending at the anchor's x and 38 deep from its y, where the day number
    // is drawn.
    return QRect(anchor.x() - 23, anchor.y(), 24, 38);
}

} // namespace

TEST(PrintPageGeometry, PrinterPageInHundredthsOfAnInch)
{
    // Worked: columns are (1080 - 72) / 7 = 144 wide, so weekday anchors sit at 72 + 72 = 144 and
    // 144 + 6 × 144 = 1008, and the title at (72 + 1080) / 2 = 576.
    const PrintPageGeometry g = printerGeometry();
    EXPECT_EQ(g.page, (PageBox { 72, 53, 1080, 753 }));
    EXPECT_EQ(g.columnPitch, 144);
    EXPECT_EQ(g.rowPitch, 106);
    // A cell's box sits inside its lines: cells[0] starts 30 right of the line at 72, ends 4 left
    // of 216, and lies 5 below 120 and 5 above 226.
    EXPECT_EQ(g.cells[0], (PageBox { 102, 125, 212, 221 }));
    EXPECT_EQ(g.cells[36], (PageBox { 246, 655, 356, 751 }));
    // Slot 37 is the memo box, reaching from 504 to 1076 across the last row's remaining columns.
    EXPECT_EQ(g.cells[37], (PageBox { 504, 655, 1076, 751 }));
    // Anchors step one pitch at a time: 97 + 6 × 144 = 961 and 127 + 5 × 106 = 657.
    EXPECT_EQ(g.gridAnchors[0], QPoint(97, 127));
    EXPECT_EQ(g.gridAnchors[41], QPoint(961, 657));
    EXPECT_EQ(g.titleAnchor, QPoint(576, 58));
    EXPECT_EQ(g.weekdayAnchors[0], QPoint(144, 95));
    EXPECT_EQ(g.weekdayAnchors[6], QPoint(1008, 95));
    EXPECT_EQ(g.memoLabelAnchor, QPoint(501, 657));
    EXPECT_EQ(
        (std::array { g.titleFont, g.labelFont, g.dayFont, g.dayFontWidth }), (std::array { 29, 19, 37, 9 }));
    EXPECT_EQ(g.cellFontHeight(12), 12); // 0.12 inch

    std::vector<PageLine> expected;
    // Nine horizontal lines: page top, 92 under the title, 120 under the weekday labels, five
    // pitches of 106 down to 650, and the page bottom at 753.
    for (int y : { 53, 92, 120, 226, 332, 438, 544, 650, 753 })
        expected.push_back({ QPoint(72, y), QPoint(1079, y) });
    expected.push_back({ QPoint(72, 53), QPoint(72, 752) });
    expected.push_back({ QPoint(1080, 53), QPoint(1080, 752) });
    // These two inner columns run to the bottom, bordering the last row's two day cells; the other
    // four stop at 650, above the memo row.
    expected.push_back({ QPoint(216, 92), QPoint(216, 752) });
    expected.push_back({ QPoint(360, 92), QPoint(360, 752) });
    for (int x : { 504, 648, 792, 936 })
        expected.push_back({ QPoint(x, 92), QPoint(x, 650) });
    EXPECT_EQ(g.gridLines, expected);
}

TEST(PrintPageGeometry, PreviewFollowsTheZoom)
{
    struct Case
    {
        double zoom;
        int unit, band, paperTop;
        PageBox paper, firstBox, memo;
        int cellFont12;
    };
    // The unit of 28 at zoom 1 scales and rounds: 28 × 0.8 = 22.4 gives 22 and 28 × 1.25 gives 35;
    // a 12 cell font follows, 9.6 becoming 10 at 0.8.
    const Case cases[] = {
        { 0.8, 22, 26, 38, { 26, 38, 932, 670 }, { 107, 135, 193, 210 }, { 422, 550, 871, 625 }, 10 },
        { 1.0, 28, 32, 48, { 32, 48, 1184, 854 }, { 134, 173, 244, 269 }, { 536, 703, 1108, 799 }, 12 },
        { 1.25, 35, 40, 60, { 40, 60, 1482, 1067 }, { 169, 217, 306, 335 }, { 671, 877, 1386, 995 }, 15 },
    };
    for (const Case &c : cases) {
        const PreviewGeometry g = previewGeometry(c.zoom);
        EXPECT_EQ(g.page.unit, c.unit) << c.zoom;
        EXPECT_EQ(g.band, c.band) << c.zoom;
        EXPECT_EQ(g.paperTop, c.paperTop) << c.zoom;
        EXPECT_EQ(g.paper, c.paper) << c.zoom;
        EXPECT_EQ(g.page.cells[0], c.firstBox) << c.zoom;
        EXPECT_EQ(g.page.cells[37], c.memo) << c.zoom;
        EXPECT_EQ(g.page.cellFontHeight(12), c.cellFont12) << c.zoom;
    }
    // At 0.8 the page is 792 by 550 and the header and six row pitches fill it exactly.
    const PrintPageGeometry p = previewGeometry(0.8).page;
    EXPECT_EQ(p.pageWidth, 792);
    EXPECT_EQ(p.pageHeight, 550);
    EXPECT_EQ(p.header + 6 * p.rowPitch, p.pageHeight);
    // The column lines run one pixel past the page's bottom edge.
    EXPECT_EQ(p.gridLines[9], (PageLine { QPoint(83, 79), QPoint(83, 79 + 550 + 1) }));
}

TEST(PrintPagePainter, ColourModes)
{
    const PrintPageGeometry g = printerGeometry();
    const ColourSet kongetsu = vividColourSets()[ColourSets::Kongetsu];
    const QRect emptyBox = boxOf(g.cells[20]).adjusted(5, 5, -5, -5); // the 18th: no text
    for (int mode = 0; mode < 4; ++mode) {
        const PrintPage page = mayPage(mode, g);
        const QImage img = paintOnImage(page, g, mode);
        const bool screen = mode == 0;

        // Only mode 0 paints the page and raises the grid with a white line one unit right and down.
        EXPECT_EQ(img.pixel(emptyBox.center()), screen ? toQColor(kongetsu.background).rgb() : kMarker)
            << mode;
        // y 226 is a row line and x 504 a column line, black in every mode; the pixel one down and
        // right tells whether mode 0's white line was drawn.
        EXPECT_EQ(img.pixel(300, 226), qRgb(0, 0, 0)) << mode;
        EXPECT_EQ(img.pixel(300, 227), screen ? qRgb(255, 255, 255) : kMarker) << mode;
        EXPECT_EQ(img.pixel(504, 400), qRgb(0, 0, 0)) << mode;
        EXPECT_EQ(img.pixel(505, 401), screen ? qRgb(255, 255, 255) : kMarker) << mode;
        // The memo row has no inner column lines.
        EXPECT_NE(img.pixel(648, 700), qRgb(0, 0, 0)) << mode;

        // Day numbers in their colours: Sunday the 5th, Saturday the 11th, Monday the 13th.
        const ColourSet &c = page.m_printColours;
        // Day 1 is in slot 3, so the 5th, 11th and 13th fall in slots 7, 13 and 15.
        EXPECT_GT(pixelsOf(img, numberArea(g.gridAnchors[7]), c.sunday), 20) << mode;
        EXPECT_GT(pixelsOf(img, numberArea(g.gridAnchors[13]), c.saturday), 20) << mode;
        EXPECT_GT(pixelsOf(img, numberArea(g.gridAnchors[15]), c.text), 20) << mode;
        // Mode 2 draws the weekend numbers with no black pixels; mode 3 draws Sunday's number with
        // no pixels of 0x0000FF.
        if (mode == 2) {
            EXPECT_EQ(pixelsOf(img, numberArea(g.gridAnchors[7]), 0x000000), 0);
            EXPECT_EQ(pixelsOf(img, numberArea(g.gridAnchors[13]), 0x000000), 0);
        }
        if (mode == 3) {
            EXPECT_EQ(pixelsOf(img, numberArea(g.gridAnchors[7]), 0x0000FF), 0);
        }
        // Slots before day 1 carry no number.
        EXPECT_EQ(pixelsOf(img, numberArea(g.gridAnchors[1]), c.text), 0) << mode;
        // A 300-wide strip centred on the title anchor must carry text in the page's text colour.
        EXPECT_GT(pixelsOf(img, QRect(g.titleAnchor.x() - 150, g.titleAnchor.y(), 300, 30), c.text), 20)
            << mode;
    }
}

TEST(PrintPagePainter, CellTextWrapsAndIsCutAtItsBox)
{
    const PrintPageGeometry g = printerGeometry();
    // Mode 1 with 200 ideographs on the 10th, far more than slot 12 can hold, so wrapping and
    // cutting both show.
    const PrintPage page = mayPage(1, g);
    const QImage img = paintOnImage(page, g, 1);
    const COLORREF article = page.m_printColours.article;
    const PageBox &box = g.cells[12];
    // Several wrapped lines fill the box down to its last rows...
    EXPECT_GT(pixelsOf(img, QRect(box.left, box.top, box.width(), 20), article), 100);
    EXPECT_GT(pixelsOf(img, QRect(box.left, box.bottom - 20, box.width(), 20), article), 100);
    // ...and nothing passes its bottom or right edge.
    EXPECT_EQ(pixelsOf(img, QRect(box.left, box.bottom, box.width(), 10), article), 0);
    EXPECT_EQ(pixelsOf(img, QRect(box.right, box.top, 4, box.height()), article), 0);
    // Other boxes stay empty.
    EXPECT_EQ(pixelsOf(img, boxOf(g.cells[13]), article), 0);
}

TEST(PrintPagePainter, WeekFromMondayPutsSundayLast)
{
    const PrintPageGeometry g = printerGeometry();
    // monday 1 goes to both the builder and the painter; with the week starting Monday, column 6
    // is Sunday and column 5 Saturday.
    const PrintPage page = mayPage(2, g, 1);
    const QImage img = paintOnImage(page, g, 2, 1);
    auto label = [&](int column) {
        const QPoint a = g.weekdayAnchors[static_cast<std::size_t>(column)];
        return QRect(a.x() - 60, a.y(), 120, 22);
    };
    EXPECT_GT(pixelsOf(img, label(6), 0x0000FF), 10); // Sunday, red
    EXPECT_GT(pixelsOf(img, label(5), 0xFF0000), 10); // Saturday, blue
    EXPECT_EQ(pixelsOf(img, label(0), 0x0000FF), 0);
    EXPECT_GT(pixelsOf(img, label(0), 0x000000), 10);
}

TEST(PrintPagePainter, PreviewKeepsTheBandAndScrollsThePaper)
{
    installFontSubstitutes();
    // Scrolls range from none to far enough that the paper's top passes under the band.
    const PreviewGeometry g = previewGeometry(0.8);
    const PrintPage page = mayPage(3, g.page);
    const QSize client(1000, 720);
    for (const QPoint scroll : { QPoint(0, 0), QPoint(13, 10), QPoint(390, 300) }) {
        QImage img(client, QImage::Format_RGB32);
        img.fill(kMarker);
        QPainter p(&img);
        paintPreview(p, page, g, PrintPageStyle(), client, scroll);
        p.end();
        // Row 31 lies in the band at every scroll and across the whole client width.
        for (int x : { 0, 500, 999 })
            EXPECT_EQ(img.pixel(x, 31), toQColor(kPreviewBandColour).rgb()) << scroll.x();
        const QPoint paper(g.paper.left - scroll.x(), g.paper.top - scroll.y());
        // Paper checks run only where the paper is not under the band.
        if (paper.y() > kPreviewBandCover) {
            EXPECT_EQ(img.pixel(paper.x() + 2, paper.y() + 2), qRgb(255, 255, 255)) << scroll.x();
            EXPECT_EQ(img.pixel(paper.x() + 2, paper.y() - 2), toQColor(kPreviewSurroundColour).rgb());
        }
        // The page's top line moves with the paper.
        const int lineY = g.page.page.top - scroll.y();
        if (lineY > kPreviewBandCover) {
            EXPECT_EQ(img.pixel(g.page.page.left - scroll.x() + 10, lineY), qRgb(0, 0, 0)) << scroll.x();
        }
        // Three pixels right of the paper's right edge is the surround colour at any scroll.
        EXPECT_EQ(img.pixel(g.paper.right - scroll.x() + 3, 600), toQColor(kPreviewSurroundColour).rgb());
    }
}

TEST(PrintJob, LastPageIsDecember2117)
{
    // Months count from zero: March 2024 (2) to December 2117 is 93 × 12 + 9 + 1 = 1126 pages.
    EXPECT_EQ(printjob::lastPage(2117, 11), 1);
    EXPECT_EQ(printjob::lastPage(2117, 0), 12);
    EXPECT_EQ(printjob::lastPage(2024, 2), 1126);
}

TEST(PrintJob, ChoiceIsBoundedAndCopiesAreLeftToUs)
{
    struct Case
    {
        bool range;
        int from, to, copies, last;
        printjob::Pages expected;
    };
    // All pages means only the shown month; a range is clamped to last; copies above kMaxCopies
    // are capped.
    const Case cases[] = {
        { false, 1, 1, 1, 12, { 1, 1, 1 } }, // all pages: the shown month only
        { false, 1, 1, 3, 12, { 1, 1, 3 } },
        { true, 2, 3, 2, 12, { 2, 3, 2 } },
        { true, 5, 2000, 1, 12, { 5, 12, 1 } },
        { true, 1, 1, 5000, 1, { 1, 1, printjob::kMaxCopies } },
    };
    for (const Case &c : cases) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPrintRange(c.range ? QPrinter::PageRange : QPrinter::AllPages);
        if (c.range)
            printer.setFromTo(c.from, c.to);
        printer.setCopyCount(c.copies);
        EXPECT_EQ(printjob::takeChoice(printer, c.last), c.expected) << c.from << "-" << c.to;
        // The printer is left at one uncollated copy, so the job itself repeats the pages.
        EXPECT_EQ(printer.copyCount(), 1);
        EXPECT_FALSE(printer.collateCopies());
    }
}

TEST(PrintJob, PdfHoldsEveryPageOnceForEachCopyInARow)
{
    installFontSubstitutes();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printjob::prepare(printer);
    EXPECT_EQ(printer.docName(), QStringLiteral(u"ヒヨミ！"));

    // Page 1 is May 2024 with a block of text on the 10th (slot 12); page 2 is June 2024 without text.
    const PrintPageGeometry g = printerGeometry();
    PageFixture f;
    f.article(2024, 5, 10, blocks(24));
    PrintSettings settings;
    PrintPage page;
    std::vector<int> built;
    int drawn = 0;
    const auto build = [&](int offset) {
        built.push_back(offset);
        buildPrintPage(page, f.tables(), settings, 2024, 4 + offset, offset, g.gridAnchors);
    };
    PrintPageStyle style;
    style.cellFace = QStringLiteral("IPAGothic");
    style.titleFace = QStringLiteral("IPAGothic");
    style.cellFontSize = 24;
    const auto draw = [&](QPainter &p) {
        ++drawn;
        paintPrintPage(p, page, g, style);
    };
    // Pages 1 to 2 with 2 copies: each month is built once and drawn twice in a row, so sheets 1
    // and 2 are May and sheets 3 and 4 are June.
    ASSERT_EQ(printjob::print(printer, { 1, 2, 2 }, build, draw), printjob::Outcome::Printed);
    EXPECT_EQ(built, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(drawn, 4);

    const pdfprobe::Info info = pdfprobe::info(pdf);
    EXPECT_EQ(info.pages, 4);
    // A4 landscape, in points.
    EXPECT_NEAR(info.width, 842, 1); // landscape A4
    EXPECT_NEAR(info.height, 595, 1);
    for (int sheet = 1; sheet <= 4; ++sheet) {
        const QImage img = pdfprobe::render(pdf, sheet);
        ASSERT_FALSE(img.isNull()) << sheet;
        EXPECT_GT(img.width(), img.height());
        // The first row with a 900-pixel ink line is the frame's top; shift maps geometry units
        // onto the render, which at 100 dpi share one scale.
        const QPoint corner = pdfprobe::frameCorner(img);
        ASSERT_GE(corner.x(), 0) << sheet;
        const QPoint shift = corner - QPoint(g.page.left, g.page.top);
        // The header lines and a full column line where the geometry puts them.
        EXPECT_TRUE(pdfprobe::lineAcross(img, shift.x() + 72, shift.x() + 1078, shift.y() + 92)) << sheet;
        EXPECT_TRUE(pdfprobe::lineAcross(img, shift.x() + 72, shift.x() + 1078, shift.y() + 650)) << sheet;
        EXPECT_TRUE(pdfprobe::lineDown(img, shift.x() + 216, shift.y() + 93, shift.y() + 750)) << sheet;
        // Shrunk by a pixel on each side to keep the cell's own lines out of the ink count.
        const QRect box = boxOf(g.cells[12]).translated(shift).adjusted(1, 1, -1, -1);
        const int ink = pdfprobe::inkIn(img, box);
        if (sheet <= 2)
            EXPECT_GT(ink, 1000) << sheet;
        else
            EXPECT_LT(ink, 5) << sheet;
    }
}

TEST(PrintJob, DocumentThatCannotStartPrintsNothing)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A folder that does not exist keeps the PDF from starting; print must report StartFailed
    // before building any page.
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/for/sure/page.pdf"));
    int built = 0;
    EXPECT_EQ(printjob::print(
                  printer, { 1, 1, 1 }, [&](int) { ++built; }, [](QPainter &) {}),
        printjob::Outcome::StartFailed);
    EXPECT_EQ(built, 0);
}
