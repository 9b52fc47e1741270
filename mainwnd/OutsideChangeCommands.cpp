#include "mainwnd/CHiyomiDlg.h"

#include "mainwnd/CDlgYokugetsu.h"
#include "mainwnd/MonthCells.h"
#include "page/MonthPage.h"
#include "platform/CellGuard.h"
#include "platform/FileIo.h"
#include "platform/IdleDelete.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/OutsideChanges.h"
#include "records/PendingWrite.h"
#include "tokuteibi/TokuteibiRecords.h"

#include <QApplication>
#include <QTextEdit>

namespace {

// True where the file has no row of a date the table has rows of.
bool lacksRowsOf(const RecordTable &file, const RecordTable &table)
{
    const outsidechanges::Groups inFile = outsidechanges::groupsOf(file);
    for (const auto &[key, rows] : outsidechanges::groupsOf(table))
        if (!inFile.count(key))
            return true;
    return false;
}

} // namespace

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

void CHiyomiDlg::TakeInOutsideChange()
{
    // Typed text, a failed save, the end, a box, dialog or menu over the pages, a step's write still ending,
    // a refusal: the next save takes the file in, with whatever it has to say.
    if (m_dirty != 0 || m_saveFailed || m_ending || m_shutDown || idledelete::somethingUp()
        || pendingwrite::held() || CellGuard::refusing())
        return;
    // A cell the user is in keeps its text and caret as they are; the file comes in once the user has left it.
    if (const QWidget *focus = QApplication::focusWidget()) {
        if (monthcells::cellOf(m_cells, focus) >= 0)
            return;
        for (int k = 0; m_pYokugetsu && k < CDlgYokugetsu::kCells; ++k)
            if (focus == m_pYokugetsu->cell(k))
                return;
    }
    const std::optional<outsidechanges::Snapshot> last = outsidechanges::current();
    if (!last || last->path != m_FilePath || datafileguard::isProtected(m_FilePath))
        return;
    // A stat a tick: the file is read only under a stamp neither this program's last read or write nor an
    // earlier tick has seen.
    const std::optional<fileio::FileStamp> stamp = fileio::stampOf(fileio::pathFromModel(m_FilePath));
    if (!stamp || stamp == m_outsideStamp || stamp == last->stamp) {
        m_outsideStamp = stamp;
        return;
    }
    m_outsideStamp = stamp;
    const outsidechanges::Look seen = outsidechanges::look(m_FilePath);
    if (!seen.changed || !seen.now)
        return;
    // Taken in only as a load would take it, with nothing to say: a file that does not read whole as a data
    // file of this mode, or that no longer has rows of this program's, waits for the save that says so and
    // asks.
    RecordTable theirs;
    if (ReadDataFileChecked(*seen.now, m_RichMode == 1, theirs) != CheckedRead::Complete
        || lacksRowsOf(theirs, m_records))
        return;
    const outsidechanges::Groups file = outsidechanges::groupsOf(theirs);
    if (datafilegate::takeInUntold(m_records, dataFileTarget(), this) != datafilegate::TakeIn::Merged)
        return;
    m_recordCount = m_records.count();
    copyIntoMirror(m_records, m_recordsMirror);
    tokuteibi::attachArticles(m_tokuteibiTable, m_records);
    FillMonthPage(0);
    if (m_pYokugetsu) {
        m_pYokugetsu->m_tokuteibiTable = m_tokuteibiTable;
        RefillYokugetsu();
    }
    ReloadAlbumLists();
    // A text the take-in kept against the file (a question answered for this program's text) is in the
    // pages and not in the file: the pages hold it unsaved, so the next save writes it.
    if (outsidechanges::groupsOf(m_records) != file) {
        m_dirty = 1;
        ResetSaveButton();
    }
}

bool CHiyomiDlg::FileLostRowsOfTheTables() const
{
    const std::optional<outsidechanges::Snapshot> last = outsidechanges::current();
    if (!last || last->path != m_FilePath || datafileguard::isProtected(m_FilePath))
        return false;
    // A file removed by another program holds none of the rows: the end writes it anew, as a save of typed
    // text does, rather than leave the rows nowhere. Something else under its name is no file of rows.
    if (!fileio::nameTaken(fileio::pathFromModel(m_FilePath)))
        return m_records.count() > 0;
    const outsidechanges::Look seen = outsidechanges::look(m_FilePath);
    RecordTable theirs;
    return seen.changed && seen.now
        && ReadDataFileChecked(*seen.now, m_RichMode == 1, theirs) == CheckedRead::Complete
        && lacksRowsOf(theirs, m_records);
}
