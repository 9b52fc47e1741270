#include "platform/FileTag.h"

#include <QFile>

#include <sys/xattr.h>

namespace filetag {

namespace {

// Notes are short: a digest, a name.
constexpr std::size_t kMaxValue = 256;

} // namespace

bool set(const QString &path, const char *name, std::string_view value)
{
    // Never through a link: the note belongs to the name this program made.
    return ::lsetxattr(QFile::encodeName(path).constData(), name, value.data(), value.size(), 0) == 0;
}

std::optional<std::string> get(const QString &path, const char *name)
{
    std::string value(kMaxValue, '\0');
    const ssize_t n = ::lgetxattr(QFile::encodeName(path).constData(), name, value.data(), value.size());
    if (n < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(n));
    return value;
}

} // namespace filetag
