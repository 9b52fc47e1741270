#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// A short note the file system keeps with a file (an extended attribute in the user's namespace). It goes
// where the file goes when renamed, and is gone when another program replaces the file with a new one; a
// file system that keeps no such notes (or a file the user may not annotate) just refuses it.
namespace filetag {

// False when the note could not be kept.
bool set(const QString &path, const char *name, std::string_view value);
// The note, or nothing when there is none or it cannot be read.
std::optional<std::string> get(const QString &path, const char *name);

} // namespace filetag
