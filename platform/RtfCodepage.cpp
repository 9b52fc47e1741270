#include "platform/RtfCodepage.h"

#include "platform/Cp932.h"

#include <array>
#include <memory>
#include <mutex>

namespace rtf::codepage {
namespace {

constexpr char16_t kBad = 0xFFFD;
constexpr int kLeadCount = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

int leadIndex(unsigned char lead)
{
    return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1);
}

struct Tables
{
    std::array<char16_t, 256> single {};
    std::array<std::array<char16_t, 256>, kLeadCount> pair {};
    std::array<quint16, 65536> encode {};
};

const Tables &tables()
{
    static std::unique_ptr<Tables> t;
    static std::once_flag once;
    std::call_once(once, [] {
        t = std::make_unique<Tables>();
        for (int b = 0; b < 0x80; ++b) {
            t->single[b] = static_cast<char16_t>(b);
            t->encode[b] = static_cast<quint16>(b);
        }
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = static_cast<char>(b);
            const QString s = cp932::isLeadByte(static_cast<unsigned char>(b)) ? QString() : cp932::decode({&c, 1});
            t->single[b] = s.size() == 1 ? s[0].unicode() : kBad;
        }
        for (auto &row : t->pair)
            row.fill(kBad);
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!cp932::isLeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const QString s = cp932::decode({bytes, 2});
                if (s.size() == 1 && s[0].unicode() != kBad)
                    t->pair[leadIndex(static_cast<unsigned char>(lead))][trail] = s[0].unicode();
            }
        }
        // A character gets bytes only when the converter's choice decodes back to it: a character that
        // CP932 holds only approximately (the wave dash, the yen sign) is better kept exactly as \uN.
        std::array<bool, 65536> tried {};
        auto consider = [&](char16_t c) {
            if (c < 0x80 || c == kBad || tried[c])
                return;
            tried[c] = true;
            const std::string e = cp932::encode(QStringView(&c, 1));
            const auto b0 = e.empty() ? 0u : static_cast<unsigned char>(e[0]);
            if (e.size() == 1 && b0 >= 0x80 && t->single[b0] == c)
                t->encode[c] = static_cast<quint16>(b0);
            else if (e.size() == 2 && cp932::isLeadByte(static_cast<unsigned char>(b0))
                     && t->pair[leadIndex(static_cast<unsigned char>(b0))][static_cast<unsigned char>(e[1])] == c)
                t->encode[c] = static_cast<quint16>(b0 << 8 | static_cast<unsigned char>(e[1]));
        };
        for (int b = 0x80; b < 0x100; ++b)
            consider(t->single[b]);
        for (const auto &row : t->pair)
            for (char16_t c : row)
                consider(c);
    });
    return *t;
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
    return tables().encode[c];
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
        const Tables &t = tables();
        std::size_t i = 0;
        while (i < n) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x80) {
                *o++ = char16_t(b);
                ++i;
            } else if (!cp932::isLeadByte(b)) {
                *o++ = t.single[b];
                ++i;
            } else if (i + 1 == n) {
                if (keepLead) {
                    kept = 1;
                    break;
                }
                *o++ = kBad;
                ++i;
            } else {
                const char16_t c = t.pair[leadIndex(b)][static_cast<unsigned char>(bytes[i + 1])];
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
