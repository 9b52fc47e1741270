/*
 * Brings CP932 keywords and articles to one form, splits the keyword on spaces into words, and
 * finds the first article holding every word. normalise is the single pass both sides share.
 * normaliseKeyword first cuts the typed text to whole characters within the byte limit. matchesAll
 * normalises the article afresh on each call and searches it with cp932::find.
 */
#include "records/KeywordSearch.h"

#include "platform/Cp932.h"

namespace keywordsearch {

namespace {

// One pass over the text: digits and separators replaced, ASCII letters lowered, whole characters only.
std::string normalise(std::string_view text, bool spaceToo)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = cp932::charLength(text, pos);
        const std::string_view ch = text.substr(pos, len);
        pos += len;
        if (len == 2) {
            const auto lead = static_cast<unsigned char>(ch[0]);
            const auto trail = static_cast<unsigned char>(ch[1]);
            // A full-width digit has lead 0x82 and trail 0x4F to 0x58: trail 0x52 gives '0' + 3,
            // that is '3'.
            if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) {
                out += static_cast<char>('0' + (trail - 0x4F));
                continue;
            }
            if (ch == kLongVowel || ch == kFullWidthMinus || (spaceToo && ch == kFullWidthSpace)) {
                out += ' ';
                continue;
            }
            out += ch;
            continue;
        }
        // Single-byte character: the ASCII hyphen becomes a space and capitals are lowered.
        const char c = ch[0];
        if (c == '-')
            out += ' ';
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else
            out += ch;
    }
    return out;
}

} // namespace

std::string normaliseKeyword(std::string_view typed)
{
    // The cut keeps whole characters: half a character would match the lead byte of anything.
    std::size_t end = 0;
    while (end < typed.size()) {
        const std::size_t len = cp932::charLength(typed, end);
        // A character that would pass the limit stops the cut: with 99 bytes taken and a two-byte
        // character next, end stays 99.
        if (end + len > kKeywordLimit)
            break;
        end += len;
    }
    return normalise(typed.substr(0, end), true);
}

std::string normaliseArticle(std::string_view article)
{
    return normalise(article, false);
}

std::vector<std::string> splitWords(std::string_view keyword)
{
    // The space is below 0x40, so it never sits inside a double-byte character.
    std::vector<std::string> words;
    std::size_t start = 0;
    // Once 50 words are taken, the rest of the keyword is dropped unsearched.
    while (words.size() < kMaxWords) {
        const std::size_t space = keyword.find(' ', start);
        if (space == std::string_view::npos) {
            words.emplace_back(keyword.substr(start));
            break;
        }
        words.emplace_back(keyword.substr(start, space - start));
        start = space + 1;
    }
    return words;
}

bool matchesAll(std::string_view article, const std::vector<std::string> &words)
{
    const std::string text = normaliseArticle(article);
    for (const std::string &w : words)
        if (cp932::find(text, w) == std::string::npos)
            return false;
    return true;
}

int findNext(const std::vector<std::string_view> &articles, const std::vector<std::string> &words, int from)
{
    // A negative from starts at the first article.
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(articles.size()); ++i)
        if (matchesAll(articles[static_cast<std::size_t>(i)], words))
            return i;
    return -1;
}

} // namespace keywordsearch
