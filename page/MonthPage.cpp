#include "page/MonthPage.h"

void fillMainPage(MonthPage &, const PageTables &, const PageSettings &, const PageDate &, int, const PageLayout &)
{
}

void fillNextMonthPage(MonthPage &, const PageTables &, const PageSettings &, const PageDate &, int,
                       const PageLayout &)
{
}

PendingTexts pendingTextsOf(const MonthPage &nextPage)
{
    PendingTexts p;
    for (int i = 0; i < MonthPage::kCells; ++i) {
        p.plain[i] = nextPage.m_cells[i].m_savedPlain;
        p.rich[i] = nextPage.m_cells[i].m_savedRich;
    }
    return p;
}

ColourSet printColours(int, const ColourSets &sets, int relativeMonth)
{
    return sets.forRelativeMonth(relativeMonth);
}

void buildPrintPage(PrintPage &, const PageTables &, const PrintSettings &, int, int, int,
                    const std::array<QPoint, 42> &)
{
}

CommitResult commitMonthPage(RecordTable &, RecordTable &, MonthPage &, const CellTexts &, bool, const MonthPage *,
                             const PendingTexts *)
{
    return {};
}
