#include "mainwnd/CHiyomiDlg.h"
#include "page/MonthPage.h"
#include "records/OutsideChanges.h"

void CHiyomiDlg::BringInOutsideChanges()
{
    // At an end signal or the session's end nobody is there to answer: both texts of a date are kept.
    const auto conflicts = m_endUnattended || m_endingSession ? outsidechanges::Conflicts::KeepBoth
                                                              : outsidechanges::Conflicts::Ask;
    if (outsidechanges::bringIn(m_records, m_FilePath, m_RichMode == 1, conflicts, this)
        != outsidechanges::Outcome::Merged)
        return;
    m_recordCount = m_records.count();
    copyIntoMirror(m_records, m_recordsMirror);
    m_outsideMerged = true;
}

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
