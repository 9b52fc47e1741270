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

// How bytes that are also valid UTF-8 read as Shift-JIS.
enum class AsCp932 {
    Unreadable, // a byte does not decode, or a character lands in the user-defined area: no Shift-JIS text
    Doubtful, // it decodes, but half-width katakana (what UTF-8 read as Shift-JIS is full of) are the bulk
    Believable, // a Shift-JIS text someone could have written
};

AsCp932 readAsCp932(std::string_view s)
{
    const QString text = cp932::decode(s);
    int halfWidthKana = 0;
    int other = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF))
            return AsCp932::Unreadable;
        if (u >= 0xFF61 && u <= 0xFF9F)
            ++halfWidthKana;
        else if (u >= 0x80)
            ++other;
    }
    return halfWidthKana * 3 <= other ? AsCp932::Believable : AsCp932::Doubtful;
}

// Kana, kanji, the ideographic punctuation or a full-width form.
bool holdsJapanese(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF01 && u <= 0xFF60))
            return true;
    }
    return false;
}

// A line that loses characters, as the question names it: a row by its date, any other line by its first
// characters, then the characters themselves ("2026/04/12（☃、é）").
QString nameOfLossyLine(const QString &line)
{
    constexpr qsizetype kShown = 20;
    constexpr qsizetype kCharactersNamed = 5;
    const QString text = line.trimmed();
    const QStringList fields = text.split(QLatin1Char(','));
    QString name = fields.size() >= 4 ? fields.mid(0, 3).join(QLatin1Char('/'))
        : text.size() > kShown        ? text.left(kShown) + QStringLiteral(u"…")
                                      : text;
    QStringList lost;
    for (qsizetype i = 0; i < text.size() && lost.size() <= kCharactersNamed;) {
        // A character outside the basic plane is two code units and one character.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (!cp932::canHold(ch) && !lost.contains(ch))
            lost << ch;
        i += n;
    }
    if (lost.size() > kCharactersNamed) {
        lost.resize(kCharactersNamed);
        lost << QStringLiteral(u"…");
    }
    return name + QStringLiteral(u"（") + lost.join(QStringLiteral(u"、")) + QStringLiteral(u"）");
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
    if (!validUtf8(bytes, multiByte) || multiByte == 0)
        return false;
    switch (readAsCp932(bytes)) {
    case AsCp932::Unreadable:
        return true;
    case AsCp932::Believable:
        return false;
    case AsCp932::Doubtful:
        break;
    }
    // Both readings hold: half-width katakana in Shift-JIS pair up into two-byte UTF-8 ("ﾈｺ", C8 BA, is "Ⱥ";
    // "ﾃｩ" is "é"). Japanese in UTF-8 takes three bytes a character, which Shift-JIS text almost never lines
    // up into; a UTF-8 reading with kana or kanji in it settles the matter. Anything else is read as it
    // stands: its rows keep their bytes, where a conversion would turn a character into '?'.
    return holdsJapanese(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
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
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end);
        const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        // Every line is looked at: a file without a header has a day in its first line too. (A header is
        // Shift-JIS's own words and never loses a character.)
        if (!cp932::canHold(text))
            out.lossyDays << nameOfLossyLine(text);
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
