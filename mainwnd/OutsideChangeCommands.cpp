#include "mainwnd/CHiyomiDlg.h"
#include "page/MonthPage.h"

void CHiyomiDlg::ShowOutsideChanges()
{
    if (!m_outsideMerged)
        return;
    m_outsideMerged = false;
    // The cells still show the texts from before; nothing typed is pending after the save.
    FillMonthPage(0);
    if (m_pYokugetsu)
        RecreateYokugetsu();
    // The file may have brought images into a date whose album is open.
    ReloadAlbumLists();
}
