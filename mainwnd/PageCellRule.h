#pragma once

#include "page/MonthPage.h"
#include "platform/CellGuard.h"

// What may be typed into cell k of a month page: nothing in the blank cells before day 1 and after the last
// day, nothing on the specific-day lines at the top of a day cell, anything in the memo. Both month windows
// guard their cells with it.
CellGuard::Rule pageCellRule(const MonthPage &page, int k, bool richMode);
