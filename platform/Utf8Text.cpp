#include "platform/Utf8Text.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"

namespace utf8text {

namespace {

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

} // namespace

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Counts the multi-byte sequences.
bool isValid(std::string_view s, std::size_t &multiByte)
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

bool isUtf8(std::string_view bytes)
{
    std::size_t multiByte = 0;
    // A mark in front of bytes that are no UTF-8 says nothing: converting them would make every one a '?'.
    if (bytes.substr(0, kBom.size()) == kBom)
        return isValid(bytes.substr(kBom.size()), multiByte);
    if (!isValid(bytes, multiByte) || multiByte == 0)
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

QString keepPathFor(const QString &path)
{
    QString candidate = path + QStringLiteral(".utf8");
    // A link counts, even one to nothing: the original is never written through a name into another folder.
    for (int k = 2; fileio::nameTaken(candidate); ++k)
        candidate = path + QStringLiteral(".utf8.") + QString::number(k);
    return candidate;
}

std::string toCp932(std::string_view bytes)
{
    if (bytes.substr(0, kBom.size()) == kBom)
        bytes.remove_prefix(kBom.size());
    return cp932::encode(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace utf8text
