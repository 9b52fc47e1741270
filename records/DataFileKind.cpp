#include "records/DataFileKind.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "records/Words.h"

#include <QStringList>

namespace datafilekind {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Enough of a file to hold its header line in either encoding.
constexpr std::size_t kHeaderProbe = 4096;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view firstLine(std::string_view text)
{
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Counts the multi-byte sequences.
bool validUtf8(std::string_view s, std::size_t &multiByte)
{
    multiByte = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        ++multiByte;
        i += len;
    }
    return true;
}

// Whether bytes that are also valid UTF-8 could be a Shift-JIS text someone wrote: every byte decodes, no
// character lands in the user-defined area, and half-width katakana (what UTF-8 read as Shift-JIS is full of)
// are not the bulk of what is not ASCII.
bool believableCp932(std::string_view s)
{
    const QString text = cp932::decode(s);
    int halfWidthKana = 0;
    int other = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF))
            return false;
        if (u >= 0xFF61 && u <= 0xFF9F)
            ++halfWidthKana;
        else if (u >= 0x80)
            ++other;
    }
    return halfWidthKana * 3 <= other;
}

} // namespace

Format formatOfHeader(std::string_view header)
{
    if (header.empty())
        return Format::Empty;
    if (header == words::kPlainHeader)
        return Format::Plain;
    const std::string_view rich = words::kRichHeader;
    if (header.substr(0, rich.size()) == rich) {
        const std::string_view colour = header.substr(rich.size());
        bool digits = true;
        for (const char c : colour)
            digits = digits && isDigit(c);
        if (digits)
            return Format::Rich;
    }
    return Format::Unknown;
}

bool isPlaceable(std::string_view line)
{
    if (line.size() < 5 || line[4] != ',')
        return false;
    const std::string_view year = line.substr(0, 4);
    if (year == words::kEveryYear)
        return true;
    for (const char c : year)
        if (!isDigit(c))
            return false;
    return true;
}

bool isUtf8(std::string_view bytes)
{
    std::size_t multiByte = 0;
    // A mark in front of bytes that are no UTF-8 says nothing: converting them would make every one a '?'.
    if (bytes.substr(0, kBom.size()) == kBom)
        return validUtf8(bytes.substr(kBom.size()), multiByte);
    return validUtf8(bytes, multiByte) && multiByte > 0 && !believableCp932(bytes);
}

Format formatOfFile(const QString &path)
{
    // Opened as the loader opens it: a FIFO under the name would otherwise hold the window for good.
    const std::optional<std::string> probe = fileio::readRegularFile(path, kHeaderProbe);
    if (!probe)
        return Format::Empty;
    std::string_view bytes(*probe);
    if (bytes.substr(0, kBom.size()) == kBom)
        bytes.remove_prefix(kBom.size());
    const std::string_view header = firstLine(bytes);
    const Format asCp932 = formatOfHeader(header);
    if (asCp932 != Format::Unknown)
        return asCp932;
    std::size_t multiByte = 0;
    if (!validUtf8(header, multiByte))
        return Format::Unknown;
    return formatOfHeader(
        cp932::encode(QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size()))));
}

Converted fromUtf8(std::string_view bytes)
{
    if (bytes.substr(0, kBom.size()) == kBom)
        bytes.remove_prefix(kBom.size());
    Converted out;
    out.bytes.reserve(bytes.size());
    bool header = true;
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end);
        const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        if (!header && !cp932::canHold(text)) {
            const QStringList fields = text.split(QLatin1Char(','));
            out.lossyDays << fields.mid(0, 3).join(QLatin1Char('/')).trimmed();
        }
        header = false;
        out.bytes += cp932::encode(text);
    }
    return out;
}

QString keepPathFor(const QString &path)
{
    QString candidate = path + QStringLiteral(".utf8");
    // A link counts, even one to nothing: the original is never written through a name into another folder.
    for (int k = 2; fileio::nameTaken(candidate); ++k)
        candidate = path + QStringLiteral(".utf8.") + QString::number(k);
    return candidate;
}

} // namespace datafilekind
