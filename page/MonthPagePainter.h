#pragma once

#include "page/MonthPage.h"
#include "page/PageFontSizes.h"
#include "platform/Colorref.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <array>
#include <vector>

class QPainter;

// The day numbers' height, from which the marks below them are placed.
inline constexpr int kDayNumberHeight = 37;

// Where the image marks sit below a day's number (from the top of the number) and in the memo box (from the
// top of the memo row): the "●" of a day with images, the top of its thumbnail, and the red "★" of a list
// whose first picture did not load.
struct ImageMarkOffsets
{
    int dayMark = 0;
    int dayThumbnail = 0;
    int dayStar = 0;
    int memoMark = 0;
    int memoThumbnail = 0;
    int memoStar = 0;
};

// The main page keeps its marks below the strip where today's lower bar goes.
inline constexpr ImageMarkOffsets kMainPageMarks { 6 * kDayNumberHeight / 5 + 1, 6 * kDayNumberHeight / 5 + 1,
    6 * kDayNumberHeight / 5 + 1, 6 * kDayNumberHeight / 5 + 8, kDayNumberHeight, kDayNumberHeight };
// The next-month window marks no today and puts them right under the number.
inline constexpr ImageMarkOffsets kNextMonthMarks { kDayNumberHeight, kDayNumberHeight,
    9 * kDayNumberHeight / 10, kDayNumberHeight, kDayNumberHeight, 9 * kDayNumberHeight / 10 };

// What the main window's page is drawn from besides the page model: the grid of the window's size, the
// display settings and the thumbnails.
struct MonthPagePaintInput
{
    const MonthPage *page = nullptr;
    PageLayout layout;
    QString font; // face of the title and labels (Hyouji/Font)
    int monday = 0;
    int honjitsu = 2; // today's mark: 0 none, 1 blinking, 2 inverted, 3 today colour, 4/5 bars
    int raised = 1;
    int darkColors = 0;
    int markGazo = 0;
    int richMode = 0;
    COLORREF todayColour = 0; // Color / Color-d
    bool currentMonth = false; // the page shows today's month
    int today = 0; // today's day of the month
    const std::array<QImage, 32> *thumbnails = nullptr;
    quint32 pendingThumbnails = 0; // a bit a slot: its picture is still decoding, so it has no star yet
    ImageMarkOffsets marks = kMainPageMarks;
    bool todayHidden = false; // the blink's hidden phase
    COLORREF todayFill = 0; // the lightened today cell of the last paint
};

struct MonthPagePaintResult
{
    COLORREF cellBackground = 0; // every cell's background
    COLORREF todayFill = 0; // kept for the next paint and the blink
    int todayCell = -1; // the cell that gets todayFill as its background, -1 for none
};

// A font of the page: cellHeight is the whole character cell in pixels; a non-zero averageWidth narrows
// or widens the characters to that average width.
QFont pageFont(const QString &face, int cellHeight, int weight, int averageWidth = 0);

// The fonts paintMonthPage sizes for a page in this face, mode and image-mark setting, to be measured ahead
// (PageFontsAhead) while the window is built.
std::vector<PageFontRequest> monthPageFonts(const QString &face, int richMode, int markGazo);

// Day-number anchor of a grid slot: the right edge and top of the number.
QPoint dayAnchor(const PageLayout &layout, int slot);

// Draws everything of the page that is not the cells' own text, over the whole client area.
MonthPagePaintResult paintMonthPage(QPainter &p, const MonthPagePaintInput &in);

// The colour that lies behind today's number: the lightened today cell or the page background.
COLORREF colourBehindToday(const MonthPagePaintInput &in);

// The lightened today cell of the dark colours: each channel c becomes 28 + trunc(0.89 c).
COLORREF lightenedTodayFill(COLORREF background);
