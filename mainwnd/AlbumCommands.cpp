// The daily albums as the main window sees them: opening one from a day number, the hover popup over the
// same numbers, the hand-over of a changed image list, and the album style command.
#include "dialogs/AlbumPlacement.h"
#include "mainwnd/CDlgYokugetsu.h"
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/NumberBoxes.h"
#include "mainwnd/WindowPageInputs.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "records/DataFileGate.h"
#include "records/DayImageList.h"
#include "records/OutsideChanges.h"
#include "records/RecordOps.h"

#include <QDir>
#include <QTextEdit>

CDlgGazoBase *CHiyomiDlg::OpenAlbum(AlbumSlots &own, QObject *ownerContext, const AlbumOpenData &data)
{
    // Each of the two windows exists once in the whole program, whichever window opened it.
    int otherOpen1 = 0;
    int otherOpen2 = 0;
    for (CDlgGazoBase *w : findChildren<CDlgGazoBase *>(Qt::FindDirectChildrenOnly)) {
        if (w == own.m_pGazo1.data() || w == own.m_pGazo2.data() || !w->isVisible())
            continue;
        (w->windowNumber() == 1 ? otherOpen1 : otherOpen2) = 1;
    }
    const int which = chooseAlbumWindow(own.m_pGazo1.isNull(), otherOpen1, own.m_pGazo2.isNull(), otherOpen2);
    if (which == 0) {
        msgbox::show(QStringLiteral(u"デイリーアルバムを同時に表示できるのは\n最大２個です。"), {},
            msgbox::Buttons::Ok, msgbox::Icon::Error, this);
        return nullptr;
    }

    // The main window owns every album window on the screen (they stay above it and go with it); the opener
    // keeps the pointer and may end them sooner.
    CDlgGazoBase *w = nullptr;
    if (which == 1) {
        own.m_pGazo1 = new CDlgGazo1(data, this);
        w = own.m_pGazo1;
    } else {
        own.m_pGazo2 = new CDlgGazo2(data, this);
        w = own.m_pGazo2;
    }
    connect(w, &CDlgGazoBase::handOver, this,
        [this, w](const ImageListHandOver &list) { OnAlbumHandOver(w, list); });
    connect(w, &CDlgGazoBase::closing, ownerContext, [&own](CDlgGazoBase *closed) {
        if (own.m_pGazo1.data() == closed) {
            own.m_pGazo1 = nullptr;
            own.m_albumOpen1 = 0;
        }
        if (own.m_pGazo2.data() == closed) {
            own.m_pGazo2 = nullptr;
            own.m_albumOpen2 = 0;
        }
    });
    w->placeAndShow(albumplacement::fullScreenClient());
    (which == 1 ? own.m_albumOpen1 : own.m_albumOpen2) = 1;
    return w;
}

AlbumOpenData CHiyomiDlg::albumOpenData(int day) const
{
    AlbumOpenData d;
    d.owner = 0;
    d.appFolder = m_appFolder;
    d.year = m_page.m_shownYear;
    d.month = m_page.m_shownMonth;
    d.day = day;
    d.imageList = numberboxes::imageListOf(m_recordsMirror, d.year, d.month + 1, day);
    d.recordCount = m_recordCount;
    d.Nengetsu = m_settings.Nengetsu;
    d.AlbumTitleBar = m_settings.AlbumTitleBar;
    d.AlbumToumeido = m_settings.AlbumToumeido;
    d.ThumbnailHeight = m_settings.ThumbnailHeight;
    return d;
}

bool CHiyomiDlg::OnAlbumNumberClick(QPoint p)
{
    const auto box = numberboxes::find(
        p, m_layout.columnPitch, m_layout.rowPitch, m_page.m_firstColumn, m_page.m_daysInMonth);
    if (!box)
        return false;
    if (!OpenAlbum(m_albums, this, albumOpenData(box->day))) {
        m_dragging = 0;
        return true;
    }
    return false;
}

void CHiyomiDlg::OnAlbumHandOver(CDlgGazoBase *, const ImageListHandOver &list)
{
    m_albumImageList = list.imageList;
    m_albumDay = list.day;
    m_albumMonth = list.month;
    m_albumYear = list.year;
    SetDayImageList();
    // The list stored may be another one than handed over: the table could not take it, or the file's images
    // of the date were taken in beside it. Every album, the one that handed it over included, shows what is
    // stored now, so its next change builds on it instead of writing an old list over it.
    ReloadAlbumLists();
}

void CHiyomiDlg::ReloadAlbumLists()
{
    for (CDlgGazoBase *w : findChildren<CDlgGazoBase *>(Qt::FindDirectChildrenOnly)) {
        const std::string now
            = numberboxes::imageListOf(m_recordsMirror, w->m_year, w->m_month + 1, w->m_day);
        if (w->m_album.imageList() != now)
            w->reloadImageList(now);
    }
}

bool CHiyomiDlg::SetDayImageList()
{
    // Another program changed the file while the page holds typed text: the page is saved first, with
    // those changes taken in, so the cells never hold texts the file no longer has.
    const std::string before
        = numberboxes::imageListOf(m_recordsMirror, m_albumYear, m_albumMonth + 1, m_albumDay);
    if (m_dirty == 1 && datafilegate::changedSince(m_FilePath))
        SaveIfModified();
    // That save may have brought the file's images of the date in: the album's change goes on top of them
    // instead of writing the list the album started from over them.
    const std::string after
        = numberboxes::imageListOf(m_recordsMirror, m_albumYear, m_albumMonth + 1, m_albumDay);
    if (after != before)
        m_albumImageList = outsidechanges::unitedImageList(before, m_albumImageList, after);
    ImageListHandOver h;
    h.imageList = m_albumImageList;
    h.day = m_albumDay;
    h.month = m_albumMonth;
    h.year = m_albumYear;
    DataFileTarget target;
    target.path = m_FilePath;
    target.richMode = m_RichMode;
    target.backup = m_settings.FileBackup == 1;
    target.articleColour = m_page.m_currentColours.article;
    const SetDayImageListResult r
        = ::SetDayImageList(m_records, m_recordsMirror, m_recordCount, h, target, this);
    if (!r.changed)
        return false;
    if (r.outsideMerged) {
        m_outsideMerged = true;
        ShowOutsideChanges();
    }

    if (h.year == m_page.m_shownYear && h.month == m_page.m_shownMonth) {
        const int index = h.day == numberboxes::kMemoDay ? MonthPage::kMemoImageIndex : h.day - 1;
        if (index >= 0 && index < 32) {
            m_page.m_imageLists[std::size_t(index)] = h.imageList;
            const bool marked
                = !h.imageList.empty() && !std::string_view(h.imageList).starts_with(words::kOneOffMarker);
            m_page.m_imageMarks[std::size_t(index)] = marked ? 1 : 0;
        }
    }
    if (m_pYokugetsu) {
        // The next-month window keeps its own copies: they take the change, and its marks and thumbnails
        // follow; its cells are not refilled.
        m_pYokugetsu->m_records = m_records;
        m_pYokugetsu->m_recordsMirror = m_recordsMirror;
        m_pYokugetsu->CollectImageLists();
        m_pYokugetsu->update();
    }
    LoadThumbnails();
    update();
    // The tables hold the change whether or not the file took it: a failed write leaves the page modified, so
    // the next save (or the end) writes it once the file can be written again.
    if (r.save != SaveResult::Saved)
        KeepPageModified();
    return true;
}

bool CHiyomiDlg::OnPopupMouseMove(QPoint p)
{
    return m_hover.move(this, 0, p, hoverPageOf(m_layout, m_page), hoverStyleOf(m_settings),
        [this](int k) { return textOfCell(k); });
}

void CHiyomiDlg::OnAlbumStyle()
{
    // The main window's albums close first; the next-month window's stay as they are.
    m_albums.closeAll();
    CDlgAlbumStyle &d = albumStyleDialog();
    d.m_appFolder = m_appFolder;
    d.m_AlbumToumeido = m_settings.AlbumToumeido;
    d.m_ThumbnailHeight = m_settings.ThumbnailHeight;
    if (d.DoModal() != CDlgAlbumStyle::IDOK)
        return;
    QDir::setCurrent(m_appFolder);
    m_settings.AlbumToumeido = d.m_AlbumToumeido;
    m_settings.ThumbnailHeight = d.m_ThumbnailHeight;
    m_settings.AlbumTitleBar = d.m_AlbumTitleBar;
    ProfileFile ini(programinfo::settingsFilePath());
    ProfileFile::Batch batch(ini); // the three keys in one replace of the file
    ini.writeInt("Settings", "AlbumTitleBar", m_settings.AlbumTitleBar);
    ini.writeInt("Settings", "AlbumToumeido", m_settings.AlbumToumeido);
    ini.writeInt("Settings", "ThumbnailHeight", m_settings.ThumbnailHeight);
    batch.commit();
}
