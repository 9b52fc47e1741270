/*
 * The corner save button shown while edits are pending. It is drawn in the current Sunday colour,
 * or red when no main window exists, and a click saves only while the page is marked modified.
 */
#include "mainwnd/CBtnSaveNow.h"

#include "mainwnd/CBtnSave.h"
#include "mainwnd/CHiyomiDlg.h"

CBtnSaveNow::CBtnSaveNow(QWidget *parent)
    : ShapedButton(CBtnSave::squarePoints(), parent)
{
    connect(this, &QAbstractButton::clicked, this, &CBtnSaveNow::OnBnClicked);
}

COLORREF CBtnSaveNow::shapeColour() const
{
    return g_pHiyomiDlg ? g_pHiyomiDlg->m_page.m_currentColours.sunday : rgbColor(255, 0, 0);
}

void CBtnSaveNow::edges(QLine *first, QLine *second) const
{
    *first = QLine(0, 0, 0, 16);
    *second = QLine(0, 17, 17, 17);
}

void CBtnSaveNow::OnBnClicked()
{
    if (g_pHiyomiDlg && g_pHiyomiDlg->m_dirty == 1)
        g_pHiyomiDlg->SaveIfModified();
}
