// Writes the CP932 tables the RTF code page functions and the cells' decoding use, at build time, from the
// C library's own CP932 converter: the same conversion cp932::decode and cp932::encode make at run time,
// so the tables give the same characters without a start of the program paying for some 20,000 converter
// calls to build them.
//   cp932_tablegen OUTPUT.inc
#include <array>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace {

constexpr char16_t kBad = 0xFFFD;
constexpr int kLeadCount = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

bool isLeadByte(unsigned c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

int leadIndex(unsigned lead)
{
    return lead <= 0x9F ? static_cast<int>(lead - 0x81) : static_cast<int>(lead - 0xE0 + (0x9F - 0x81 + 1));
}

// One character's bytes through the converter, as cp932::decode takes them: the first unit it gives, or
// kBad when the bytes are not one whole character.
char16_t decodeOne(iconv_t cd, const unsigned char *bytes, size_t len)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::memcpy(in, bytes, len);
    char *ip = in;
    size_t inLeft = len;
    char16_t buf[2];
    char *op = reinterpret_cast<char *>(buf);
    size_t outLeft = sizeof buf;
    if (iconv(cd, &ip, &inLeft, &op, &outLeft) == static_cast<size_t>(-1) || inLeft != 0
        || op == reinterpret_cast<char *>(buf))
        return kBad;
    return buf[0];
}

// One character's CP932 bytes, as cp932::encode makes them; empty when CP932 has no form for it.
std::vector<unsigned char> encodeOne(iconv_t cd, char16_t c)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *ip = reinterpret_cast<char *>(&c);
    size_t inLeft = 2;
    unsigned char buf[8];
    char *op = reinterpret_cast<char *>(buf);
    size_t outLeft = sizeof buf;
    if (iconv(cd, &ip, &inLeft, &op, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return {};
    return std::vector<unsigned char>(buf, reinterpret_cast<unsigned char *>(op));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp932_tablegen OUTPUT.inc\n");
        return 2;
    }
    const iconv_t toUtf16 = iconv_open("UTF-16LE", "CP932");
    const iconv_t fromUtf16 = iconv_open("CP932", "UTF-16LE");
    if (toUtf16 == reinterpret_cast<iconv_t>(-1) || fromUtf16 == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "cp932_tablegen: the C library has no CP932 converter\n");
        return 1;
    }

    std::array<char16_t, 256> single {};
    std::vector<std::array<char16_t, 256>> pair(kLeadCount);
    for (unsigned b = 0; b < 0x100; ++b) {
        const unsigned char c = static_cast<unsigned char>(b);
        single[b] = b < 0x80 ? char16_t(b) : isLeadByte(b) ? kBad : decodeOne(toUtf16, &c, 1);
    }
    for (auto &row : pair)
        row.fill(kBad);
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(lead))
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            const unsigned char bytes[2] = { static_cast<unsigned char>(lead), static_cast<unsigned char>(trail) };
            pair[leadIndex(lead)][trail] = decodeOne(toUtf16, bytes, 2);
        }
    }

    // A character gets bytes only when the converter's choice decodes back to it: a character that CP932
    // holds only approximately (the wave dash, the yen sign) is better kept exactly as \uN.
    std::vector<std::pair<char16_t, unsigned>> encode;
    std::vector<bool> tried(65536);
    auto consider = [&](char16_t c) {
        if (c < 0x80 || c == kBad || tried[c])
            return;
        tried[c] = true;
        const std::vector<unsigned char> e = encodeOne(fromUtf16, c);
        if (e.size() == 1 && e[0] >= 0x80 && single[e[0]] == c)
            encode.emplace_back(c, e[0]);
        else if (e.size() == 2 && isLeadByte(e[0]) && pair[leadIndex(e[0])][e[1]] == c)
            encode.emplace_back(c, e[0] << 8 | e[1]);
    };
    for (unsigned b = 0x80; b < 0x100; ++b)
        consider(single[b]);
    for (const auto &row : pair)
        for (char16_t c : row)
            consider(c);
    iconv_close(toUtf16);
    iconv_close(fromUtf16);

    std::FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by cp932_tablegen from the C library's CP932 converter at build time.\n");
    std::fprintf(out, "constexpr char16_t kSingle[256] = {");
    for (unsigned b = 0; b < 0x100; ++b)
        std::fprintf(out, "%s0x%04X,", b % 16 ? " " : "\n    ", unsigned(single[b]));
    std::fprintf(out, "\n};\nconstexpr char16_t kPair[%d][256] = {", kLeadCount);
    for (const auto &row : pair) {
        std::fprintf(out, "\n    {");
        for (unsigned t = 0; t < 0x100; ++t)
            std::fprintf(out, "%s0x%04X,", t % 16 ? " " : "\n        ", unsigned(row[t]));
        std::fprintf(out, "\n    },");
    }
    std::fprintf(out, "\n};\nconstexpr Encoding kEncodings[%zu] = {", encode.size());
    for (std::size_t i = 0; i < encode.size(); ++i)
        std::fprintf(out, "%s{ 0x%04X, 0x%04X },", i % 6 ? " " : "\n    ", unsigned(encode[i].first),
            encode[i].second);
    std::fprintf(out, "\n};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
