#pragma once

#include <QString>

// Whether some process holds a file open for writing: a copy in place, a sync tool or a program that appends
// rows writes on into the file it opened, even once another file has taken its name. Told by a read lease,
// which the system grants only while nobody has the file open for writing.
namespace openwriters {

enum class Held {
    No,
    Yes,
    CannotTell, // the file system grants no leases, the file is another user's, or it is no regular file
};

Held heldForWriting(const QString &path);

// True when the file is still held open for writing after waiting up to waitMs for its writer to close it
// (a copy of a small file is done in a moment).
bool stillHeldAfter(const QString &path, int waitMs);

} // namespace openwriters
