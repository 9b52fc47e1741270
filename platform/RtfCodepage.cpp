#include "platform/RtfCodepage.h"

#include "platform/Cp932.h"

#include <array>
#include <mutex>

namespace rtf::codepage {
namespace {

constexpr char16_t kBad = 0xFFFD;
constexpr int kLeadCount = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

int leadIndex(unsigned char lead)
{
    return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1);
}

struct Encoding
{
    char16_t c;
    unsigned bytes;
};
// kSingle, kPair (by leadIndex) and kEncodings, made at build time by cp932_tablegen: the first page decodes
// its cells with them and pays nothing to build them.
#include "Cp932Tables.inc"

// Encoding is looked up by character: the build gives the characters' bytes as a list, spread into a
// table on the first use (a save, rich text written), not at the start.
const std::array<quint16, 65536> &encodeTable()
{
    static std::array<quint16, 65536> t {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int b = 0; b < 0x80; ++b)
            t[b] = static_cast<quint16>(b);
        for (const Encoding &e : kEncodings)
            t[e.c] = static_cast<quint16>(e.bytes);
    });
    return t;
}

// Windows-1252: Latin-1 except 0x80-0x9F; the five unassigned bytes map to the C1 controls as the desktop
// does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

unsigned encode932(char16_t c)
{
    return encodeTable()[c];
}

const quint16 *encode932Table()
{
    return encodeTable().data();
}

std::size_t appendDecoded(QString &out, std::string_view bytes, Codepage cp, bool keepLead)
{
    // Never more characters than bytes: the text is written in place and trimmed to its length after.
    const std::size_t n = bytes.size();
    const qsizetype base = out.size();
    out.resize(base + static_cast<qsizetype>(n));
    char16_t *const start = reinterpret_cast<char16_t *>(out.data()) + base;
    char16_t *o = start;
    std::size_t kept = 0;
    if (cp == Codepage::Cp1252) {
        for (char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            *o++ = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b);
        }
    } else {
        std::size_t i = 0;
        while (i < n) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x80) {
                *o++ = char16_t(b);
                ++i;
            } else if (!cp932::isLeadByte(b)) {
                *o++ = kSingle[b];
                ++i;
            } else if (i + 1 == n) {
                if (keepLead) {
                    kept = 1;
                    break;
                }
                *o++ = kBad;
                ++i;
            } else {
                const char16_t c = kPair[leadIndex(b)][static_cast<unsigned char>(bytes[i + 1])];
                *o++ = c;
                // A bad pair costs only its first byte: the second may be a character of its own.
                i += c == kBad ? 1 : 2;
            }
        }
    }
    out.truncate(base + (o - start));
    return kept;
}

} // namespace rtf::codepage
