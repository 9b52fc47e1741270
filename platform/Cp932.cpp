/*
 * Converts between CP932 bytes and Qt's UTF-16 text, and searches and case-folds byte strings
 * without splitting two-byte characters. decode and encode go one character at a time through an
 * iconv converter per direction and thread, reset before each character; ASCII skips the
 * converter. The widget-text pair uses the code page tables instead, falling back to the converter
 * only for a character the tables give no exact form. Text leaves as CR LF and reaches the widget
 * with LF.
 */
#include "platform/Cp932.h"

#include "platform/RtfCodepage.h"

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <stdexcept>

namespace cp932 {
namespace {

// iconv descriptors are costly to open; keep one per direction and reset it per call.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from))
    {
        // iconv_open signals failure with (iconv_t)-1, not null; throwing here means any Converter
        // that exists holds a working descriptor.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv: CP932 is not available");
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // A null input resets the descriptor to its initial state, dropping anything left over from
    // the previous character.
    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

    // Converts in place as far as it can; returns iconv's result and leaves errno set.
    size_t convert(char **in, size_t *inLeft, char **out, size_t *outLeft)
    {
        return iconv(m_cd, in, inLeft, out, outLeft);
    }

private:
    iconv_t m_cd;
};

Converter &toUtf16()
{
    // Each thread opens its own descriptor on first use, so conversions on different threads do
    // not share state.
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

Converter &fromUtf16()
{
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

// Encodes one character (one or two UTF-16 units); returns false when CP932 has no form for it.
bool encodeOne(const char16_t *units, std::size_t count, std::string &out)
{
    Converter &c = fromUtf16();
    c.reset();
    char *in = const_cast<char *>(reinterpret_cast<const char *>(units));
    size_t inLeft = count * 2;
    char buf[8];
    char *o = buf;
    size_t outLeft = sizeof buf;
    // A failure, or input left over, counts as a character CP932 lacks; nothing is appended then.
    if (c.convert(&in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    out.append(buf, static_cast<std::size_t>(o - buf));
    return true;
}

template<typename OnMissing>
std::string encodeWith(QStringView text, OnMissing onMissing)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()) * 2);
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t u = p[i];
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            ++i;
            continue;
        }
        // A high surrogate that ends the text or is not followed by a low one goes alone, and so
        // fails in the converter.
        const std::size_t units = (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) ? 2 : 1;
        // An abandoned walk returns empty, so canHold reads its answer from a flag rather than
        // from this result.
        if (!encodeOne(p + i, units, out) && !onMissing(out))
            return {};
        i += static_cast<qsizetype>(units);
    }
    return out;
}

} // namespace

QString decode(std::string_view bytes)
{
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    Converter &c = toUtf16();
    std::size_t pos = 0;
    char16_t buf[2];
    while (pos < bytes.size()) {
        const unsigned char b = static_cast<unsigned char>(bytes[pos]);
        if (b < 0x80) {
            out.append(QChar(b));
            ++pos;
            continue;
        }
        // charLength gives 2 for a lead byte with a byte after it, else 1.
        const std::size_t len = charLength(bytes, pos);
        c.reset();
        char *in = const_cast<char *>(bytes.data() + pos);
        size_t inLeft = len;
        char *o = reinterpret_cast<char *>(buf);
        size_t outLeft = sizeof buf;
        // Success needs the whole character consumed and at least one unit written; otherwise
        // U+FFFD is appended and only one byte is skipped, so the next byte is tried as the start
        // of a character.
        if (c.convert(&in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 && o != reinterpret_cast<char *>(buf)) {
            out.append(QChar(buf[0]));
            pos += len;
        } else {
            out.append(QChar(0xFFFD));
            ++pos;
        }
    }
    return out;
}

std::string encode(QStringView text)
{
    // Never abandons: each character CP932 lacks becomes '?'.
    return encodeWith(text, [](std::string &out) {
        out.push_back('?');
        return true;
    });
}

bool canHold(QStringView text)
{
    bool ok = true;
    // Returning false stops the walk at the first character without a CP932 form.
    encodeWith(text, [&ok](std::string &) {
        ok = false;
        return false;
    });
    return ok;
}

std::size_t charLength(std::string_view text, std::size_t pos)
{
    // A lead byte that is the last byte counts as one byte, so a cut-off character never reads
    // past the end.
    if (pos < text.size() && isLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size())
        return 2;
    return 1;
}

std::size_t find(std::string_view text, std::string_view needle, std::size_t from)
{
    // An empty needle matches at from itself, or nowhere if from lies past the end.
    if (needle.empty())
        return from <= text.size() ? from : std::string_view::npos;
    // Walk character by character from the start: only there are the boundaries known.
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Matches are tried only at character starts, so a needle never matches from a trail byte.
        if (pos >= from && text.compare(pos, needle.size(), needle) == 0)
            return pos;
        pos += charLength(text, pos);
    }
    return std::string_view::npos;
}

std::size_t rfind(std::string_view text, std::string_view needle)
{
    std::size_t found = std::string_view::npos;
    // Each search walks again from the start and resumes one character past the last match, so
    // overlapping matches count and the last one is returned.
    for (std::size_t pos = find(text, needle); pos != std::string_view::npos;
         pos = find(text, needle, pos + charLength(text, pos)))
        found = pos;
    return found;
}

std::string toLowerAscii(std::string_view text)
{
    std::string out(text);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t len = charLength(out, pos);
        // Only single-byte characters are folded; a trail byte that falls in A to Z is left alone.
        if (len == 1 && out[pos] >= 'A' && out[pos] <= 'Z')
            out[pos] = static_cast<char>(out[pos] - 'A' + 'a');
        pos += len;
    }
    return out;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && toLowerAscii(a) == toLowerAscii(b);
}

std::string normaliseLineBreaks(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Example: a CR b LF c CR LF becomes a CR LF b CR LF c CR LF.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

QString toWidgetText(std::string_view crlfBytes)
{
    // Every cell of a page is filled through here: the code page's tables, written at build time from the
    // same converter, give the same characters without a converter call per character.
    QString s;
    rtf::codepage::appendDecoded(s, crlfBytes, rtf::codepage::Codepage::Cp932, false);
    // Only CR LF pairs become LF; a lone CR stays in the widget text.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

std::string fromWidgetText(QStringView text)
{
    // Most text has an exact table form for every character: encoded here a character at a time, as the
    // converter would. A character without one (approximations, characters CP932 lacks) sends the whole text
    // through the converter.
    std::string fast;
    fast.reserve(static_cast<std::size_t>(text.size()) * 2 + 8);
    bool exact = true;
    for (qsizetype i = 0, n = text.size(); i < n && exact; ++i) {
        const char16_t c = text[i].unicode();
        // A CR followed by LF or by either separator is one break: CR LF writes one CR LF, LF CR
        // writes two.
        if (c == '\r' || c == '\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            fast += "\r\n";
            if (c == '\r' && i + 1 < n
                && (text[i + 1] == QLatin1Char('\n') || text[i + 1] == QChar(QChar::ParagraphSeparator)
                    || text[i + 1] == QChar(QChar::LineSeparator)))
                ++i;
        } else if (c < 0x80) {
            fast.push_back(static_cast<char>(c));
        } else if (const unsigned bytes = rtf::codepage::encode932(c)) {
            // A table value of 0 means no exact form; one above 0xFF is two bytes, high byte
            // first.
            if (bytes > 0xFF)
                fast.push_back(static_cast<char>(bytes >> 8));
            fast.push_back(static_cast<char>(bytes & 0xFF));
        } else {
            // Ends the walk; the bytes built so far are dropped for the converter path.
            exact = false;
        }
    }
    if (exact)
        return fast;
    // Separators become LF, the converter writes '?' for what CP932 lacks, and normaliseLineBreaks
    // makes every break CR LF, as the table path does.
    QString t = text.toString();
    t.replace(QChar(QChar::ParagraphSeparator), QChar('\n'));
    t.replace(QChar(QChar::LineSeparator), QChar('\n'));
    return normaliseLineBreaks(encode(t));
}

} // namespace cp932
