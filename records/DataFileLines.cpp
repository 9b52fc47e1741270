#include "records/DataFileLines.h"

#include "records/DataFileFormat.h"
#include "records/DataFileKind.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace datafilelines {

using std::string_view;

namespace {

// The first position from i on (before n) holding CR, LF, NUL or (where the new-entry marker counts, in
// rich files) ']', or n: the bytes a load looks at.
using NextHit = std::size_t (*)(const char *d, std::size_t i, std::size_t n);

template <bool kMarkers> inline bool isHit(char c)
{
    return c == '\r' || c == '\n' || c == '\0' || (kMarkers && c == ']');
}

template <bool kMarkers> std::size_t nextHitPlain(const char *d, std::size_t i, std::size_t n)
{
    while (i < n && !isHit<kMarkers>(d[i]))
        ++i;
    return i;
}

#if defined(__x86_64__)
template <bool kMarkers> std::size_t nextHitSse2(const char *d, std::size_t i, std::size_t n)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    const __m128i bracket = _mm_set1_epi8(']');
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)), _mm_cmpeq_epi8(x, nul));
        if constexpr (kMarkers)
            any = _mm_or_si128(any, _mm_cmpeq_epi8(x, bracket));
        if (const int m = _mm_movemask_epi8(any))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    }
    return nextHitPlain<kMarkers>(d, i, n);
}

// The bytes of a block hit() has to look at: one up to CR (NUL, LF and CR among them, with the rarer tab and
// other control bytes, which hit() passes over) is found with one unsigned minimum and one compare.
template <bool kMarkers> __attribute__((target("avx2"), always_inline)) inline __m256i hitsAvx2(const char *at)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    __m256i any = _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8('\r')), x);
    if constexpr (kMarkers)
        any = _mm256_or_si256(any, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(']')));
    return any;
}

// Two blocks are looked at a round: most of a rich file is long lines of RTF without a byte to stop at.
template <bool kMarkers>
__attribute__((target("avx2"))) std::size_t nextHitAvx2(const char *d, std::size_t i, std::size_t n)
{
    for (; i + 64 <= n; i += 64) {
        const __m256i a = hitsAvx2<kMarkers>(d + i);
        const __m256i b = hitsAvx2<kMarkers>(d + i + 32);
        const __m256i ab = _mm256_or_si256(a, b);
        if (!_mm256_testz_si256(ab, ab)) {
            if (const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(a)))
                return i + static_cast<std::size_t>(__builtin_ctz(m));
            const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(b));
            return i + 32 + static_cast<std::size_t>(__builtin_ctz(m));
        }
    }
    for (; i + 32 <= n; i += 32)
        if (const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(hitsAvx2<kMarkers>(d + i))))
            return i + static_cast<std::size_t>(__builtin_ctz(m));
    return nextHitPlain<kMarkers>(d, i, n);
}
#endif

NextHit nextHitFunction(bool markers)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return markers ? nextHitAvx2<true> : nextHitAvx2<false>;
    return markers ? nextHitSse2<true> : nextHitSse2<false>;
#else
    return markers ? nextHitPlain<true> : nextHitPlain<false>;
#endif
}

} // namespace

// True for bytes that carry no record: a tail of them is not data left unread.
bool blank(string_view s)
{
    return std::all_of(
        s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

bool startsLikeARow(string_view rest)
{
    return datafilekind::isPlaceable(rest);
}

bool scanLines(string_view whole, Lines &lines, bool withMarkers)
{
    lines = Lines {};
    constexpr std::size_t kKeep = datafile::kMaxRecordLines + 1; // the header and the data lines read
    struct End
    {
        std::size_t start; // the line's first byte
        std::size_t at; // the line end's first byte
        std::size_t next; // where the next line starts
        bool rtfBreak; // an LF alone inside its RTF was taken as part of it
    };
    std::vector<End> ends;
    ends.reserve(kKeep);
    std::size_t endCount = 0; // all of them, kept or not, empty lines left out
    std::vector<std::size_t> markers; // where a ",][{" starts
    std::size_t textEnd = whole.size();
    bool crFile = false; // the header ended in CR
    std::size_t lineStart = 0;
    // Where the current line's fields stand (looked at only where an LF alone needs it), and up to where.
    std::size_t fieldsUpTo = 0;
    FieldTracker fields;
    fields.richLine = withMarkers;
    bool rtfBreak = false;
    bool anyRtfBreak = false;

    const char *d = whole.data();
    const std::size_t n = whole.size();
    const auto endLine = [&](std::size_t at, std::size_t next) {
        if (endCount == 0)
            crFile = d[at] == '\r';
        if (endCount == 0 || at > lineStart) {
            if (ends.size() < kKeep) {
                ends.push_back({ lineStart, at, next, rtfBreak });
                anyRtfBreak = anyRtfBreak || rtfBreak;
            }
            ++endCount;
        }
        lineStart = next;
        fieldsUpTo = next;
        fields = FieldTracker {};
        fields.richLine = withMarkers;
        rtfBreak = false;
    };
    // Where the next look starts; n at the NUL that ends the data.
    auto hit = [&](std::size_t p) -> std::size_t {
        switch (d[p]) {
        case '\0':
            textEnd = p;
            return n;
        case '\r': {
            const std::size_t next = p + 1 < n && d[p + 1] == '\n' ? p + 2 : p + 1;
            endLine(p, next);
            return next;
        }
        case '\n':
            if (crFile) {
                for (; fieldsUpTo < p; ++fieldsUpTo)
                    fields.feed(d[fieldsUpTo]);
                if (fields.insideQuotes()) {
                    fieldsUpTo = p + 1;
                    return p + 1;
                }
                if (fields.insideRtfGroup() && !startsLikeARow(whole.substr(p + 1))) {
                    fieldsUpTo = p + 1;
                    rtfBreak = true;
                    return p + 1;
                }
            } else if (!withMarkers
                && (fields.inQuotes || std::memchr(d + fieldsUpTo, '"', p - fieldsUpTo))) {
                // A plain file of LF line ends (a spreadsheet's on this system) writes a line break in a cell
                // as an LF inside the quoted cell too. There it is one unless what follows starts as a row
                // does, so a quote left open never swallows the rows after it.
                for (; fieldsUpTo < p; ++fieldsUpTo)
                    fields.feed(d[fieldsUpTo]);
                if (fields.insideQuotes() && !startsLikeARow(whole.substr(p + 1))) {
                    fieldsUpTo = p + 1;
                    return p + 1;
                }
            }
            endLine(p, p + 1);
            return p + 1;
        case ']':
            if (p >= 1 && p + 2 < n && d[p - 1] == ',' && d[p + 1] == '[' && d[p + 2] == '{')
                markers.push_back(p - 1);
            return p + 1;
        default: // another control byte, which the fast look may stop at as well
            return p + 1;
        }
    };

    const NextHit next = nextHitFunction(withMarkers);
    for (std::size_t p = next(d, 0, n); p < n;)
        p = next(d, hit(p), n);

    const string_view text = whole.substr(0, textEnd);
    lines.text = text;
    // Anything but NUL bytes behind the NUL is data this load does not read.
    if (whole.substr(textEnd).find_first_not_of('\0') != string_view::npos)
        lines.unread = Unread::Rest;
    // A marker that reaches past the NUL is not in the data.
    while (!markers.empty() && markers.back() + 4 > textEnd)
        markers.pop_back();
    if (ends.empty())
        return false;

    lines.header = text.substr(0, ends[0].at);
    lines.data.reserve(ends.size() - 1);
    lines.marked.assign(ends.size() - 1, 0);
    if (anyRtfBreak)
        lines.rtfBreaks.assign(ends.size() - 1, 0);
    std::size_t m = 0;
    for (std::size_t k = 1; k < ends.size(); ++k) {
        const std::size_t from = ends[k].start;
        const std::size_t to = ends[k].at;
        lines.data.push_back(text.substr(from, to - from));
        while (m < markers.size() && markers[m] < from)
            ++m;
        if (m < markers.size() && markers[m] < to)
            lines.marked[k - 1] = 1;
        if (anyRtfBreak && ends[k].rtfBreak)
            lines.rtfBreaks[k - 1] = 1;
    }

    const string_view rest = text.substr(std::min(ends.back().next, text.size()));
    if (endCount > kKeep && !blank(rest))
        lines.unread = Unread::MoreLines;
    else if (!blank(rest))
        lines.unread = Unread::Rest;
    return true;
}

} // namespace datafilelines
