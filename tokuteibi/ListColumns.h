#pragma once

#include <span>

class QTreeWidget;

namespace listcolumns {

// Gives each column of a specific-day list its template width, a number of average characters of the
// program's font, and from then on keeps every column but the article's as wide as its widest text: an
// application period ("2026/01/01-2118/12/31") needs more than its template gives it at our fonts. The
// article column keeps its width, cutting its texts, which can be of any length, with an ellipsis.
void fitToTexts(QTreeWidget *list, std::span<const int> charWidths, int articleColumn);

} // namespace listcolumns
