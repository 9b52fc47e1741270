/*
 * Builds the typing rule for one cell of a month page. It returns a default rule outside the day
 * slots, a blank rule for cells outside the month, and a protected prefix where specific-day lines
 * head the cell.
 */
#include "mainwnd/PageCellRule.h"

CellGuard::Rule pageCellRule(const MonthPage &page, int k, bool richMode)
{
    CellGuard::Rule r;
    if (k < 0 || k >= MonthPage::kMemoSlot)
        return r;
    // Only cells 0–5 can come before day 1, and only cells 28 and up can come after the last day;
    // firstColumn 3 blanks cells 0–2.
    const bool beforeFirst = k <= 5 && k < page.m_firstColumn;
    const bool afterLast = k >= 28 && k >= page.m_firstColumn + page.m_daysInMonth;
    if (beforeFirst || afterLast) {
        r.place = CellGuard::Place::Blank;
        return r;
    }
    const PageCell &pc = page.m_cells[static_cast<std::size_t>(k)];
    if (pc.m_specificLines > 0) {
        r.place = CellGuard::Place::Protected;
        // The last protected character stands two before the end of the protected lines.
        r.lastProtected = (richMode ? pc.m_richPrefixLen : pc.m_plainPrefixLen) - 2;
    }
    return r;
}
