// The cells of the page: the shown set, and the second set that keeps the page a month step leaves.
#include "mainwnd/CHiyomiDlg.h"

#include "mainwnd/CDlgYokugetsu.h"
#include "mainwnd/MonthCells.h"
#include "platform/CellGuard.h"
#include "platform/InertTextEdit.h"

#include <QTextDocument>
#include <QTextEdit>

QTextEdit *CHiyomiDlg::createCell(int k)
{
    // Made in its font: its empty document is laid out once, not again as the formats are applied.
    QTextEdit *c
        = monthcells::create(this, k, m_settings.KijiOrikaeshi != 0, monthcells::cellFont(m_settings, k));
    static_cast<InertTextEdit *>(c)->setPasteRoom([this, k] { return PasteRoom(k, false); });
    cellGuard()->watch(c, k);
    // Until its content changes, the cell gives the commit what it gave last time it showed these bytes;
    // any change (typing, a decoration, a restore) ends that.
    connect(c->document(), &QTextDocument::contentsChanged, this, [this, k] { m_richCells.forgetFilled(k); });
    return c;
}

long long CHiyomiDlg::PasteRoom(int k, bool nextMonthWindow) const
{
    // Both windows' cells are saved into the one table; each other cell's text counts as its row will.
    long long others = monthcells::cellsCost(m_cells, m_page, nextMonthWindow ? -1 : k, m_RichMode);
    if (m_pYokugetsu)
        others += monthcells::cellsCost(
            m_pYokugetsu->cells(), m_pYokugetsu->m_page, nextMonthWindow ? k : -1, m_RichMode);
    const PageCell &cell = (nextMonthWindow && m_pYokugetsu ? m_pYokugetsu->m_page : m_page)
                               .m_cells[static_cast<std::size_t>(k)];
    return monthcells::pasteRoom(m_records, m_page, cell, m_RichMode, others, m_pYokugetsu ? 2 : 1);
}

void CHiyomiDlg::keepPageOnStep()
{
    // A user pages back and forth between two months: the page just left stays laid out in a second set of
    // cells, and a step back shows it again instead of writing every cell anew. Made at the first step the
    // user sees (a hidden cell takes its size only once the window shows).
    if (m_keptCells[0] || !m_cells[0] || !isVisible())
        return;
    for (int k = 0; k < kCells; ++k) {
        QTextEdit *shown = m_cells[static_cast<std::size_t>(k)];
        QTextEdit *c = createCell(k);
        // Under its twin, above anything the twin is above (the buttons over the page).
        c->stackUnder(shown);
        c->setGeometry(shown->geometry());
        // Shown once so it takes its size and polish now, as its twin did: it is then written in the
        // width it will show in.
        c->show();
        c->hide();
        m_keptCells[static_cast<std::size_t>(k)] = c;
    }
    monthcells::applyFonts(m_keptCells, m_hiddenRich, m_settings);
}

void CHiyomiDlg::dropKeptPage()
{
    for (QTextEdit *&c : m_keptCells) {
        delete c;
        c = nullptr;
    }
}
