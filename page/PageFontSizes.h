#pragma once

#include <QFont>
#include <QString>
#include <thread>
#include <vector>

// A page font is given by the whole height of its character cell (ascent and descent) and, for the day
// numbers, an average character width. Finding the size that gives them measures the face at the given
// height: a font of its own that the page never draws with, and at a start, the first page waits for each.
struct PageFontRequest
{
    QString face;
    int cellHeight = 0;
    int weight = 400;
    int averageWidth = 0;
};

// The font of that request: measured now, or as a PageFontsAhead measured it.
QFont sizedPageFont(const PageFontRequest &request);

// Measures the fonts a page will ask for on a thread of its own while the window is built and its data
// file read; a page that asks for one meanwhile waits for it. Destroying it waits for the thread.
class PageFontsAhead
{
public:
    explicit PageFontsAhead(std::vector<PageFontRequest> requests);
    ~PageFontsAhead();
    PageFontsAhead(const PageFontsAhead &) = delete;
    PageFontsAhead &operator=(const PageFontsAhead &) = delete;

private:
    std::thread m_thread;
};
