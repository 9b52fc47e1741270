#include "records/DataFileKind.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/Utf8Text.h"
#include "records/Words.h"

#include <QStringList>

namespace datafilekind {

namespace {

using utf8text::kBom;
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
    std::string_view year;
    if (line.size() >= 5 && line[4] == ',')
        year = line.substr(0, 4);
    else if (line.size() >= 7 && line[0] == '"' && line[5] == '"' && line[6] == ',')
        year = line.substr(1, 4); // a spreadsheet program may quote every text, the year too
    else
        return false;
    if (year == words::kEveryYear)
        return true;
    for (const char c : year)
        if (!isDigit(c))
            return false;
    return true;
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
    if (!utf8text::isValid(header, multiByte))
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

} // namespace datafilekind
