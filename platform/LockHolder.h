#pragma once

#include <QString>

// Who holds a lock on a file: for a message that has to say why a write waits. The kernel's lock table
// (/proc/locks) names the process behind a flock or fcntl lock on the file's device and inode.
namespace lockholder {

// "pid 1234 (Hiyomi)" for the process that holds a lock on the file open at fd, "pid 1234" when its name
// cannot be read, or an empty string when none can be found. Meant for a lock the caller waits for: a lock
// the caller itself holds is named as well.
QString describe(int fd);

} // namespace lockholder
