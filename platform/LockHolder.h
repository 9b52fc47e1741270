#pragma once

#include <QString>
#include <optional>

// Who holds a lock on a file: for a message that has to say why a write waits. The kernel's lock table
// (/proc/locks) names the process behind a flock or fcntl lock on the file's device and inode.
namespace lockholder {

struct Holder
{
    qint64 pid = 0;
    // The program's name as the user can read it (see visibleName); empty when it cannot be read.
    QString name;
};

// The process that holds a lock on the file open at fd, or nothing when none can be found. Meant for a lock
// the caller waits for: a lock the caller itself holds is named as well.
std::optional<Holder> find(int fd);

// A name another program chose for itself, made safe to show in a box: every character it holds stays
// visible and in its place. A line break, a tab and other control characters become \n, \t, \xNN; a
// direction or other invisible format character becomes <U+202E>; a backslash doubles; bytes that are
// not UTF-8 become \xNN.
QString visibleName(const QByteArray &raw);

} // namespace lockholder
