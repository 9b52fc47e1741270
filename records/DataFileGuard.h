#pragma once

#include <string>
#include <string_view>

// Data files that did not load, or loaded only in part. While one is listed, no writer replaces it: the
// tables in memory hold another file's records, an older state or only the first part of the file, and
// writing them would destroy records the user never saw. A load of that file that reads all of it takes it
// off the list. Paths are the model's CP932 bytes and compare exactly, as the file system does, so writing
// the tables under another name is never held back.
namespace datafileguard {

enum class Reason {
    NotLoaded, // the load was refused or failed: the tables hold nothing of this file
    TooManyLines, // only the first 3000 data lines were read
    Truncated, // the load stopped early (a NUL byte, a last line without a line end)
};

void protect(std::string_view path, Reason reason = Reason::NotLoaded);
void release(std::string_view path);
bool isProtected(std::string_view path);
// Why the path is protected (NotLoaded when it is not).
Reason reasonFor(std::string_view path);
// Forgets every path (tests start from a clean state).
void clearAll();

} // namespace datafileguard
