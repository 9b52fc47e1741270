// The daily albums and the hover popup over the next-month window's day numbers: the same as the main
// window's, for the next month's page, with this window as the albums' opener.
#include "mainwnd/CDlgYokugetsu.h"
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/NumberBoxes.h"
#include "mainwnd/WindowPageInputs.h"

#include <QTextEdit>

bool CDlgYokugetsu::OnAlbumNumberClick(QPoint p)
{
    if (!m_owner)
        return false;
    const auto box = numberboxes::find(
        p, m_layout.columnPitch, m_layout.rowPitch, m_page.m_firstColumn, m_page.m_daysInMonth);
    if (!box)
        return false;
    AlbumOpenData d;
    d.owner = 1;
    d.appFolder = m_appFolder;
    d.year = m_page.m_shownYear;
    d.month = m_page.m_shownMonth;
    d.day = box->day;
    d.imageList = numberboxes::imageListOf(m_recordsMirror, d.year, d.month + 1, d.day);
    d.recordCount = m_owner->m_recordCount;
    d.Nengetsu = m_settings.Nengetsu;
    d.AlbumTitleBar = m_settings.AlbumTitleBar;
    d.AlbumToumeido = m_settings.AlbumToumeido;
    d.ThumbnailHeight = m_settings.ThumbnailHeight;
    m_albumOpenDay = box->day;
    if (!m_owner->OpenAlbum(m_albums, this, d)) {
        m_dragging = 0;
        return true;
    }
    return false;
}

bool CDlgYokugetsu::OnPopupMouseMove(QPoint p)
{
    return m_hover.move(this, 1, p, hoverPageOf(m_layout, m_page), hoverStyleOf(m_settings),
        [this](int k) { return cell(k)->toPlainText(); });
}
