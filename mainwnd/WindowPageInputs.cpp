/*
 * Turns the main window's settings and grid layout into the plain value structs that the page and
 * the day-number hover take. Each function builds a fresh value from its arguments by copying
 * fields and keeps no state.
 */
#include "mainwnd/WindowPageInputs.h"

#include "mainwnd/GridLayout.h"
#include "mainwnd/MainSettings.h"

PageSettings pageSettingsOf(const MainSettings &settings, int richMode)
{
    PageSettings s;
    // The mode comes from the caller, not from settings.RichMode.
    s.m_RichMode = richMode;
    s.m_Nengetsu = settings.Nengetsu;
    s.m_Youbi = settings.Youbi;
    s.m_Monday = settings.Monday;
    s.m_Hatabi = settings.Hatabi;
    s.m_Raised = settings.Raised;
    s.m_KijiFont = settings.KijiFont;
    s.m_KijiFontSize = settings.KijiFontSize;
    s.m_KijiCharSet = settings.KijiCharSet;
    s.m_colourSets.sets = settings.colours.months;
    return s;
}

PageLayout pageLayoutOf(const GridLayout &layout)
{
    PageLayout l;
    l.clientWidth = layout.width;
    l.clientHeight = layout.height;
    // The grid top is the layout's fixed constant, the same for every layout.
    l.gridTop = GridLayout::kGridTop;
    l.columnPitch = layout.columnPitch;
    l.rowPitch = layout.rowPitch;
    l.gridPositions = layout.gridAnchors;
    return l;
}

DayNumberHover::Page hoverPageOf(const GridLayout &layout, const MonthPage &page)
{
    return { layout.columnPitch, layout.rowPitch, page.m_firstColumn, page.m_daysInMonth };
}

DayNumberHover::Style hoverStyleOf(const MainSettings &settings)
{
    return { settings.Popup, settings.MojiSize, settings.KijiFont, settings.MemoFont };
}
