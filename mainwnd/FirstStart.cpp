// The main window's side of a first start: the page the first-run greeting stands over.
#include "mainwnd/CHiyomiDlg.h"
#include "page/MonthPage.h"
#include "platform/FileIo.h"

#include <QFileInfo>

void CHiyomiDlg::fillPageBeforeFirstLoad()
{
    // Only a data file that is not there yet brings the greeting; every other start fills the page once,
    // from the file.
    if (QFileInfo::exists(fileio::pathFromModel(m_FilePath)))
        return;
    // Nothing is loaded yet: this month, its holidays and no records. Typing waits for the fill that
    // follows the load, which arms the cells.
    const PageTables tables { &m_records, &m_tokuteibiTable, &m_jogaiTable };
    fillMainPage(m_page, tables, pageSettings(), PageDate { m_today.year, m_today.month, m_today.day },
        m_monthOffset, pageLayout(), &m_richCells);
    writeCells();
    update();
}
