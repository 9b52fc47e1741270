#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct stat;

// Whole-file reads and crash-safe whole-file writes. Every function reports failure to its caller, with a
// short reason in *error when one is asked for; none of them shows a message.
namespace fileio {

// The model keeps paths as CP932 bytes (that is how the settings and data files hold them).
QString pathFromModel(std::string_view cp932Path);

bool exists(const QString &path);
// True when anything has the name, a symbolic link included, even one to nothing: a name for a new file
// must not be one that a write would follow elsewhere.
bool nameTaken(const QString &path);
bool isRegularFile(const QString &path);
// Size in bytes, or -1 when the file cannot be examined.
qint64 size(const QString &path);

// What the file system tells of a regular file without reading it: which file it is and when it last
// changed. Two stamps that differ mean the file changed; equal ones mean it did not only when the times are
// fine enough to tell writes apart (see DataFileGate).
struct FileStamp
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;

    bool operator==(const FileStamp &) const = default;
};
// The stamp of the regular file at path (a link is followed); empty when there is none.
std::optional<FileStamp> stampOf(const QString &path);
// The stamp of a file already examined.
FileStamp stampFrom(const struct stat &st);
// Whether a stamp tells a change of the file under path: not on network and FUSE file systems, whose client
// keeps a file's size and times in a cache for a while, so a stat can show the old ones after another
// machine or the server has replaced the file. There only the bytes tell.
bool stampsTellChanges(const QString &path);
// The wall clock as the file system's times count it, in nanoseconds.
long long nowNs();

std::optional<std::string> readWholeFile(const QString &path, QString *error = nullptr);

// At most maxBytes from the start of a file. The name is opened without blocking and read only when what was
// opened is a regular file: a FIFO or a device under a name the user gave can neither hold the caller nor
// feed it without end. readWholeFile reads the same way.
std::optional<std::string> readRegularFile(
    const QString &path, std::size_t maxBytes, QString *error = nullptr);

// Writes to a temporary file in the target's folder, checks every byte, flushes it to disk and renames it
// over the target, then flushes the folder, so a crash or a short write (disk full) leaves the old file and a
// write reported done survives a power cut. The target's permissions are kept. A symbolic link is followed:
// the file it names is written (in that file's folder) and the link stays a link.
// *errorNumber gets the errno of the step that failed (ENOSPC, EACCES, ...), so the caller can tell the user
// what to do about it.
// *written, when asked for, gets the stamp of the file written, taken once it has its name.
// The file written keeps the owner and group of the one it replaces where this user may give them. Where
// permissionsOf names a file, the new one takes that file's permissions, owner and group instead (a copy,
// or a file that takes another's place).
bool writeFileAtomic(const QString &path, std::string_view data, QString *error = nullptr,
    int *errorNumber = nullptr, FileStamp *written = nullptr, const QString &permissionsOf = {});

// What a write that exchanges its file into place found there.
struct Exchange
{
    // The new file took the place of a file, which is now under `leftover` (the temporary's name) until
    // the caller removes it or puts it back.
    bool exchanged = false;
    QString target; // the file written (links followed)
    QString leftover;
    // The replaced file's bytes: empty when it was no regular file, held more than the caller's limit, or
    // could not be read.
    std::optional<std::string> replaced;
    // Without an exchange: the file changed at the last look, right before the rename, and nothing was
    // written.
    bool changedBeforeRename = false;
    // The caller's limit for the bytes read of the files set aside.
    std::size_t maxBytes = 0;
};

// writeFileAtomic whose replacement is a compare-and-swap: the new file is exchanged with the one under the
// name in a single step (renameat2 RENAME_EXCHANGE), and the file it replaced, read whole (up to maxBytes),
// is left under the temporary's name for the caller to compare, then remove or put back. So a write another
// program made after the caller's last look is never lost unseen. A file system that cannot exchange gets
// a plain rename, with stillAsSeen asked right before it (a stat, or a read where the times cannot tell):
// what is left open then is the moment between that look and the rename.
bool writeFileExchanging(const QString &path, std::string_view data, std::size_t maxBytes, Exchange *out,
    const std::function<bool()> &stillAsSeen, int *errorNumber = nullptr, FileStamp *written = nullptr);
// Removes the file an exchange replaced. When it changed after it was read (a program that had it open
// wrote on), its bytes are read again into out.replaced and true is returned.
bool removeLeftover(Exchange &out);
// Puts the file an exchange replaced back under its name; what was written goes to the leftover's name
// and is removed when it still holds `written` (what the caller wrote). A program may have written to it
// while it had the name (an append through a handle opened then), or put a file of its own there: when
// takeable says the caller can take such bytes in, they go to *writtenOn and the file is removed all the
// same (no write is left under a hidden name); otherwise it stays where it is.
bool putBack(const Exchange &out, std::string_view written, std::optional<std::string> *writtenOn = nullptr,
    const std::function<bool(std::string_view)> &takeable = {});

// Creates a new file holding data, readable and writable by the user alone (it holds the user's notes), and
// never in place of anything: a name already taken, a link included, fails with EEXIST. The bytes go to a
// temporary beside it first and take the name only when whole and on disk, so the name never shows half a
// file.
bool writeNewFile(
    const QString &path, std::string_view data, QString *error = nullptr, int *errorNumber = nullptr);

// Creates the folder, and the folders above it that are missing, for the user alone (0700); the folder
// itself, when it is there already and the user's own, is made the user's alone as well.
bool makePrivateFolder(const QString &path, QString *error = nullptr);

// For tests: makes the writing of data in writeFileAtomic fail with this errno (0 ends it), as a full disk
// or an exhausted quota would, which a test cannot arrange without changing the machine.
void failWritesForTesting(int errorNumber);

// For tests: acts as the client of a network or FUSE file system while on. stampOf answers for each file the
// stamp it gave first, stampsTellChanges answers false, and a write finds no exchanging rename.
void cacheStampsForTesting(bool on);

// Removes the temporaries that interrupted writes of this file left beside it (and beside the file a link
// names): only files of our own naming, owned by this user, that no write is using now. A temporary holds
// its write's lock from a moment after it is made, so one younger than a few seconds is left alone, unless
// the caller holds the writers' lock of the folder (WriterLock), which every write of a data file holds
// from before its temporary is made.
void removeStaleTemporaries(const QString &path, bool writersLocked = false);

// Copies over an existing file (atomically, as above), with the original's permissions, owner and group.
bool copyFile(const QString &from, const QString &to, QString *error = nullptr);

// Renames, failing when the target exists.
bool renameNoReplace(const QString &from, const QString &to, QString *error = nullptr);

// Creates a new empty file; fails (EEXIST) when anything has the name, a link included.
bool createEmptyFile(const QString &path, QString *error = nullptr);

bool removeFile(const QString &path, QString *error = nullptr);

// The folder a write of path lands in (links followed; the path's own folder when the chain loops).
QString folderWritten(const QString &path);

} // namespace fileio
