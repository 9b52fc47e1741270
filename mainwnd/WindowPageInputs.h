#pragma once

#include "mainwnd/DayNumberHover.h"
#include "page/MonthPage.h"

struct GridLayout;
struct MainSettings;

// What a month window (the main window or the next-month window) hands to its page model and to its day
// number popup, taken from its own settings, layout and page.

// The settings a page fill reads, for the window's mode (0 plain, 1 rich).
PageSettings pageSettingsOf(const MainSettings &settings, int richMode);
// The window's layout as far as the page needs it.
PageLayout pageLayoutOf(const GridLayout &layout);
// The grid and the month the popup finds its day numbers in.
DayNumberHover::Page hoverPageOf(const GridLayout &layout, const MonthPage &page);
// The popup's switch, text size and faces.
DayNumberHover::Style hoverStyleOf(const MainSettings &settings);
