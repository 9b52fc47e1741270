// The page save: every road that writes the typed page to the data file (F5, the save buttons, the commands
// that save first, the month steps, the end, the end signal and the session's end) goes through the data
// file gate, which takes another program's changes in first.
#include "mainwnd/CHiyomiDlg.h"

#include "mainwnd/TableReadFilter.h"
#include "page/MonthPage.h"
#include "platform/Composition.h"
#include "platform/EndRequest.h"
#include "records/DataFileGate.h"

#include <QTextEdit>

#include <memory>

DataFileTarget CHiyomiDlg::dataFileTarget() const
{
    DataFileTarget target;
    target.path = m_FilePath;
    target.richMode = m_RichMode;
    target.backup = m_settings.FileBackup == 1;
    target.articleColour = m_page.m_currentColours.article;
    return target;
}

datafilegate::Asking CHiyomiDlg::asking() const
{
    // At an end signal or the session's end nobody is there to answer.
    return m_endUnattended || m_endingSession ? datafilegate::Asking::Nobody : datafilegate::Asking::Ask;
}

SaveResult CHiyomiDlg::SaveDataFile()
{
    const datafilegate::Written w
        = datafilegate::write(m_records, dataFileTarget(), datafilegate::Layout::Page, asking(), this);
    if (w.merged) {
        m_recordCount = m_records.count();
        copyIntoMirror(m_records, m_recordsMirror);
        m_outsideMerged = true;
    }
    m_lastSave = w.save;
    return m_lastSave;
}

bool CHiyomiDlg::SaveIfModified()
{
    composition::commitPending();
    // A write still ending behind a month step ends first: its failure makes the page modified again, and
    // the commands that save first go on to use the table it came from.
    datafilegate::settle();
    if (m_dirty != 1)
        return true;
    m_dirty = 0;
    CommitMonthPage();
    if (SaveDataFile() != SaveResult::Saved) {
        KeepPageModified();
        // What came in is shown all the same: the typed text is in the table the page is filled from.
        ShowOutsideChanges();
        return false;
    }
    m_saveFailed = false;
    MarkPageSaved();
    ShowOutsideChanges();
    return true;
}

void CHiyomiDlg::KeepPageModified()
{
    // Nothing was saved: the page stays modified, so the next trigger (or the end) writes it again.
    m_saveFailed = true;
    m_dirty = 1;
    ResetSaveButton();
}

void CHiyomiDlg::SaveIfModifiedWhile(const std::function<void()> &work)
{
    // A composition still pending belongs to the page the work replaces.
    composition::commitPending();
    datafilegate::settle();
    if (m_dirty != 1) {
        work();
        return;
    }
    m_dirty = 0;
    // The write starts as soon as the table is rebuilt; the mirror, which neither the write nor the fill
    // reads, is brought up to date by the write's worker while the work fills its page from the merged
    // table, and is whole again once the table read is waited for (pendingwrite::waitTableRead).
    CommitMonthPage(false);
    auto save = std::make_unique<datafilegate::PageWrite>(m_records, dataFileTarget(), asking(), this,
        [this](const RecordTable &table) { copyIntoMirror(table, m_recordsMirror); });
    // The work takes the page as saved; a save that fails puts it back to modified when it ends, as the
    // plain save would have left it.
    m_saveFailed = false;
    MarkPageSaved();
    work();
    m_recordCount = m_records.count();
    // The next page is shown while a large file is still being written and synced, and even while the table
    // is still being read for it; what became of the write is told when it ends, before anything else touches
    // the file or the table. Anything but a paint that comes first waits for the read.
    tablereadfilter::install();
    datafilegate::PageWrite::endBehind(
        std::move(save), [this](const datafilegate::Written &w) { PageWriteEnded(w); });
}

void CHiyomiDlg::PageWriteEnded(const datafilegate::Written &w)
{
    if (w.mergedLate) {
        // Another program changed the file while the page was being filled: the page is filled again with
        // its changes. Text typed since the step is taken into the table first, and stays to be saved.
        const bool typed = m_dirty == 1;
        if (typed)
            CommitMonthPage();
        m_recordCount = m_records.count();
        copyIntoMirror(m_records, m_recordsMirror);
        m_outsideMerged = true;
        ShowOutsideChanges();
        if (typed) {
            m_dirty = 1;
            ResetSaveButton();
        }
    }
    m_lastSave = w.save;
    if (m_lastSave != SaveResult::Saved)
        KeepPageModified();
}

void CHiyomiDlg::MarkPageSaved()
{
    for (QTextEdit *c : m_cells)
        c->document()->setModified(false);
    ResetSaveButton();
}

void CHiyomiDlg::OnEndSession()
{
    // A question up now (a save is under way below this call) gets no answer from the user.
    endrequest::note(false);
    composition::commitPending();
    datafilegate::settle();
    // A file that lost rows of the page (or was removed) is saved too: the session may end the program
    // without a word after this request.
    if (m_dirty == 1 || FileLostRowsOfTheTables()) {
        m_dirty = 0;
        m_endingSession = true;
        CommitMonthPage();
        const bool saved = SaveDataFile() == SaveResult::Saved;
        m_endingSession = false;
        if (saved)
            m_saveFailed = false;
        else
            KeepPageModified();
    }
}

void CHiyomiDlg::runShutdownSave()
{
    // The close box takes no focus: what is being composed would end with the window.
    composition::commitPending();
    datafilegate::settle();
    // A page with nothing typed is saved too where the file has lost rows of the tables: the save asks about
    // them (and keeps them with nobody to ask), where the end would otherwise give them up without a word.
    if (m_dirty != 1 && !FileLostRowsOfTheTables())
        return;
    m_dirty = 0;
    CommitMonthPage();
    // The save button may have been built under the failure's box while the page counted as saved.
    if (SaveDataFile() != SaveResult::Saved)
        KeepPageModified();
    else
        m_saveFailed = false;
}
