#pragma once

#include "page/MonthPage.h"
#include "platform/Colorref.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <array>

class QPainter;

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

// Day-number anchor of a grid slot: the right edge and top of the number.
QPoint dayAnchor(const PageLayout &layout, int slot);

// Draws everything of the page that is not the cells' own text, over the whole client area.
MonthPagePaintResult paintMonthPage(QPainter &p, const MonthPagePaintInput &in);

// The colour that lies behind today's number: the lightened today cell or the page background.
COLORREF colourBehindToday(const MonthPagePaintInput &in);

// The lightened today cell of the dark colours: each channel c becomes 28 + trunc(0.89 c).
COLORREF lightenedTodayFill(COLORREF background);
