#include "records/DataFileGuard.h"

namespace datafileguard {
void protect(std::string_view) {}
void release(std::string_view) {}
bool isProtected(std::string_view) { return false; }
void clearAll() {}
} // namespace datafileguard
