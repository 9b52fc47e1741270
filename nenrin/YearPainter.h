#pragma once

#include "platform/Colorref.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class YearModel;

// Draws a built year: twelve month blocks in two columns, a weekday header above each column, the month
// numbers, every day number in its colour and the era label. Everything is placed in proportion to the
// client size, so the size steps scale the whole picture.
class YearPainter
{
public:
    // Each product is truncated on its own before it is added, so every size step places alike.
    struct Layout
    {
        int width = 0;
        int height = 0;
        int top = 0; // height of the band above the painted area
        int x0 = 0; // first weekday column of a block
        int dx = 0; // column pitch
        int blockW = 0; // offset of the right column of blocks
        int rowH = 0; // day row pitch
        int blockH = 0; // block pitch
        int firstRow = 0;
        int headerY = 0;
        int monthFont = 0;
        int dayFont = 0;
        int headerFont = 0; // also the era label's
        QRect eraRect;

        static Layout of(int width, int height);
    };

    struct Options
    {
        COLORREF bgColour = 0;
        bool weekStartsMonday = false;
        bool showWareki = true;
        // The label drawn as it is switched on leaves out the space after 平成 and 令和.
        bool eraSpace = true;
    };

    // Column (0-6) and row of day index d (0-based) of month m (0-11) within its block.
    static QPoint dayCell(const YearModel &year, bool weekStartsMonday, int m, int d);
    // The point a day number is centred on horizontally and hangs from.
    static QPoint dayAnchor(const Layout &l, const YearModel &year, bool weekStartsMonday, int m, int d);

    // "明治6年", "大正元年", ... "平成 元年", "令和 99年": the two recent eras carry a half-width space.
    static QString eraLabel(int year, bool spaceAfterRecentEra = true);

    // Paints the whole client area; returns the era label's font height.
    static int paint(QPainter &p, const Layout &l, const YearModel &year, const Options &options);
    // Paints only the era label on its cleared rectangle (the label toggle).
    static void paintEraLabel(QPainter &p, const Layout &l, const YearModel &year, COLORREF bgColour,
        bool show, bool spaceAfterRecentEra);
};
