#pragma once

#include <string>
#include <string_view>

// Data files that did not load. While one is listed, no writer replaces it: the tables in memory still hold
// another file's records (or an older state), and writing them would destroy a file the user never saw. A
// load of that file that succeeds takes it off the list. Paths are the model's CP932 bytes and compare
// exactly, as the file system does.
namespace datafileguard {

void protect(std::string_view path);
void release(std::string_view path);
bool isProtected(std::string_view path);
// Forgets every path (tests start from a clean state).
void clearAll();

} // namespace datafileguard
