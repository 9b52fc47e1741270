/*
 * Keeps one map, for the whole program, from each protected path to why it is protected. Paths are
 * compared as exact bytes.
 */
#include "records/DataFileGuard.h"

#include <map>

namespace datafileguard {

namespace {

std::map<std::string, Reason, std::less<>> &paths()
{
    // Built on first use. The transparent comparator lets find take a string_view without building
    // a std::string.
    static std::map<std::string, Reason, std::less<>> s;
    return s;
}

} // namespace

void protect(std::string_view path, Reason reason)
{
    // Protecting a listed path again replaces its reason: protect(p, TooManyLines) then protect(p)
    // leaves NotLoaded.
    paths().insert_or_assign(std::string(path), reason);
}

void release(std::string_view path)
{
    auto &s = paths();
    if (auto it = s.find(path); it != s.end())
        s.erase(it);
}

bool isProtected(std::string_view path)
{
    return paths().find(path) != paths().end();
}

Reason reasonFor(std::string_view path)
{
    const auto it = paths().find(path);
    // An unlisted path also gives NotLoaded, so only isProtected tells it apart from one protected
    // as NotLoaded.
    return it == paths().end() ? Reason::NotLoaded : it->second;
}

bool endsWhenReadWhole(Reason reason)
{
    return reason != Reason::NotLoaded;
}

void clearAll()
{
    paths().clear();
}

} // namespace datafileguard
