#pragma once

#include <QString>

// Why a file operation failed, in words the user reads: the system's own error texts are English (or
// whatever language its libraries happen to have), and name the call rather than the cause.
namespace systemerror {

// A short Japanese sentence for an errno value ("ディスクの空き容量が足りません。"); one that this table does
// not know gives a general sentence with the number, for whoever helps the user.
QString text(int errorNumber);

} // namespace systemerror
