#pragma once

#include "records/DataFileWriter.h"
#include "records/RecordTable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

// When the program is ended from outside (log-out, shutdown, closed terminal) and the closing save fails,
// nobody is there to keep the window open: what the page holds goes to a rescue copy instead, a whole data
// file in the data file's own format, and the next start says where it is.
namespace rescue {

// The user's state folder for the program: $XDG_STATE_HOME/Hiyomi, or ~/.local/state/Hiyomi.
QString stateFolder();

// The folders a rescue copy may be in: the state folder, then the data file's folder (where a copy goes
// when the state folder cannot be written).
QStringList folders(const DataFileTarget &target);

// Writes the whole table as "Hiyomi-rescue-YYYYMMDD-HHMMSS.CSV" (".hyrc" for a rich file) into the first
// of folders() that takes it, never over another copy, with the data file's path beside it. Returns its path,
// or an empty string (and the reasons in *error) when no folder took it.
QString writeCopy(
    const RecordTable &records, const DataFileTarget &target, const QDateTime &now, QString *error = nullptr);

// The end's step after a failed save: writes the copy and says where it went (or that it could not be
// written). An unattended end sends what it says to standard error.
void keepUnsavedPage(const RecordTable &records, const DataFileTarget &target, const QDateTime &now);

// The data file a target names, as an absolute path (what a copy records as its origin).
QString dataFileOf(const DataFileTarget &target);

struct Copy
{
    QString path;
    QString dataFile; // the data file it was the page of; empty when that is not recorded
};

// The copies in these folders that no start has shown yet and that belong to dataFile (or to no recorded
// data file), each folder's newest first. Other data files' copies wait.
std::vector<Copy> findUnshown(const QStringList &folders, const QString &dataFile);

// The copies count as shown from now on: no later start names them again.
void markShown(const std::vector<Copy> &copies);

// The box's text: for each folder and data file, the data file, the folder, a few copies by name and how
// many more; then what the copies are, what to do with them, and the question whether to open the folder.
QString unshownText(const std::vector<Copy> &copies);

// At a start: one box naming the copies of this data file not shown before, if there are any; "Yes" opens
// the folders that hold them. They count as shown once the user has answered: a box that an end request
// closed, or that a crash took away, comes again at the next start.
void showUnshown(const DataFileTarget &target, QWidget *parent);

} // namespace rescue
