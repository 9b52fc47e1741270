#include "records/DataFileGuard.h"

#include <set>

namespace datafileguard {

namespace {

std::set<std::string, std::less<>> &paths()
{
    static std::set<std::string, std::less<>> s;
    return s;
}

} // namespace

void protect(std::string_view path)
{
    paths().emplace(path);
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

void clearAll()
{
    paths().clear();
}

} // namespace datafileguard
