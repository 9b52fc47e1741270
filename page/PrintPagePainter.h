#pragma once

#include "page/MonthPage.h"
#include "page/PrintPageGeometry.h"

#include <QPoint>
#include <QSize>
#include <QString>

class QPainter;

// What a printed page is drawn with besides its model and its geometry: the fonts and the print settings.
struct PrintPageStyle
{
    QString titleFace; // title, weekday names and memo label (Hyouji/Font)
    QString cellFace; // day and memo texts (Insatsu/FontName)
    int cellFontSize = 12; // Insatsu/FontSize: hundredths of an inch on paper, zoomed pixels in the preview
    int haishokuBango = 3; // print colour mode: only mode 0 paints the background and the raised grid
    int monday = 0; // 1: the week starts on Monday
};

// Draws one month page: the background (colour mode 0), the grid, the title, the weekday names, the day
// numbers, the memo label and the 38 cell texts, each wrapped and clipped in its box. The painter's
// coordinates must be those of the geometry (see mapToHundredthsOfInch for a printer).
void paintPrintPage(
    QPainter &p, const PrintPage &page, const PrintPageGeometry &g, const PrintPageStyle &style);

// The preview window's picture: the control band, the grey surround, the paper, then the page moved by the
// scroll position, and the band once more over whatever scrolled under the controls.
void paintPreview(QPainter &p, const PrintPage &page, const PreviewGeometry &g, const PrintPageStyle &style,
    const QSize &client, const QPoint &scroll);

// Maps the painter to hundredths of an inch for a device of that resolution, origin where it was.
void mapToHundredthsOfInch(QPainter &p, int dpiX, int dpiY);

// The preview's fixed colours (0x00BBGGRR).
inline constexpr unsigned kPreviewBandColour = 0xE9E9E9;
inline constexpr unsigned kPreviewSurroundColour = 0x7F7F7F;
// The band is covered once more over this many pixels, whatever the zoom.
inline constexpr int kPreviewBandCover = 32;
