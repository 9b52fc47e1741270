// The main window's side of the next-month window: creating, refilling and destroying it.
#include "mainwnd/CDlgYokugetsu.h"
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/WindowPlacement.h"
#include "platform/Composition.h"
#include "platform/IdleDelete.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/ScreenArea.h"
#include "records/PendingWrite.h"

#include <QPlainTextEdit>

#include <new>

namespace {

// A copy holds the leading rows up to the first empty one; the target is emptied first.
void copyRecords(RecordTable &to, const RecordTable &from)
{
    to.clear();
    for (int i = 0; i < RecordTable::kRows && !from[i].empty(); ++i)
        to[i] = from[i];
}

} // namespace

void CHiyomiDlg::OpenYokugetsu()
{
    for (std::string &s : m_pendingPlain)
        s.clear();
    for (std::string &s : m_pendingRich)
        s.clear();

    // The window is registered only once it stands with its page filled: a window that was never made
    // must not make the next commit merge 38 empty cells over the next month's records.
    CDlgYokugetsu *w = nullptr;
    try {
        w = new CDlgYokugetsu(this);
    } catch (const std::bad_alloc &) {
        w = nullptr;
    }
    if (w) {
        w->m_scale = m_scale;
        w->m_appFolder = m_appFolder;
        w->m_RichMode = m_RichMode;
        // The main window's settings as they stand now; the cell fonts stay as the window read them.
        const MainSettings own = w->m_settings;
        w->m_settings = m_settings;
        w->m_settings.KijiFont = own.KijiFont;
        w->m_settings.KijiCharSet = own.KijiCharSet;
        w->m_settings.KijiFontSize = own.KijiFontSize;
        w->m_settings.MemoFont = own.MemoFont;
        w->m_settings.MemoCharSet = own.MemoCharSet;
        w->m_settings.MemoFontSize = own.MemoFontSize;
        w->m_settings.KijiOrikaeshi = own.KijiOrikaeshi;
        w->m_settings.TitleBar = m_TitleBar;
        w->m_settings.Toumeido = m_Toumeido;
        w->m_monthOffset = m_monthOffset;
        w->m_baseYear = m_today.year;
        w->m_baseMonth = m_today.month;
        copyRecords(w->m_records, m_records);
        copyRecords(w->m_recordsMirror, m_recordsMirror);
        w->m_tokuteibiTable = m_tokuteibiTable;
        w->m_jogaiTable = m_jogaiTable;

        const QRect work = screenarea::primaryWorkArea();
        const ProfileFile ini(programinfo::settingsFilePath());
        const double scale = m_scale > 0 ? m_scale : 1.0;
        w->resize(yokugetsuPlacement(ini, work, scale, windowFrameOf(w)).size());
        if (w->OnInitDialog()) {
            m_pYokugetsu = w;
            placeWindow(w, [ini, work, scale](const QMargins &frame) {
                return yokugetsuPlacement(ini, work, scale, frame);
            });
            // A new window holds the keyboard itself, as a window after a fill does: shown, it would give it
            // to its first cell, the blank one before the 1st, and a key typed in the main window that
            // moment (at midnight, say) would be refused there.
            w->setFocus();
            // Built again while the windows are hidden in the tray or minimised (a save from the tray menu
            // that took in another program's change, a new month), it stays down with the main window.
            if (isVisible() && !isMinimized()) {
                w->show();
                w->raise();
            }
        } else {
            delete w;
            for (std::string &s : m_pendingPlain)
                s.clear();
            for (std::string &s : m_pendingRich)
                s.clear();
        }
    }
    // The new window took the front; the main window comes back a moment later.
    SetTimer(TIMER_RAISE, 300);
}

void CHiyomiDlg::RefillYokugetsu()
{
    CDlgYokugetsu *w = m_pYokugetsu;
    if (!w)
        return;
    // The mirror may still be written by the step's write, behind the page it has just shown.
    pendingwrite::waitTableRead();
    copyRecords(w->m_records, m_records);
    copyRecords(w->m_recordsMirror, m_recordsMirror);
    w->m_monthOffset = m_monthOffset;
    w->FillMonthPage();
    w->update();
}

void CHiyomiDlg::DestroyYokugetsu()
{
    CDlgYokugetsu *w = m_pYokugetsu;
    if (!w)
        return;
    // What is being composed in one of its cells goes into that cell before the window hands its texts over.
    composition::commitPending();
    m_pYokugetsu = nullptr;
    w->OnDestroy();
    // A box of the window's own (a refusal, a question of one of its albums) may be up, with the window's
    // code waiting under it for the answer: the window goes from the screen and from the page now, and
    // is deleted once that box has closed.
    w->retire();
    idledelete::later(w);
}

void CHiyomiDlg::RecreateYokugetsu()
{
    DestroyYokugetsu();
    if (m_Yokugetsu == 1)
        OpenYokugetsu();
}

void CHiyomiDlg::ShowYokugetsuWithMain(bool shown)
{
    if (!m_pYokugetsu)
        return;
    if (shown)
        m_pYokugetsu->show();
    else
        m_pYokugetsu->hide();
}

QString CHiyomiDlg::plainRelay() const
{
    return m_hiddenEdit ? m_hiddenEdit->toPlainText() : QString();
}

void CHiyomiDlg::setPlainRelay(const QString &text)
{
    if (m_hiddenEdit)
        m_hiddenEdit->setPlainText(text);
}
