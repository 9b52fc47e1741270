#pragma once

#include <string>
#include <string_view>
#include <vector>

// The keyword search of the data list. Keyword and articles are CP932 bytes; both are brought to one form
// before they are compared, so that a digit typed full-width finds one written half-width, and a long-vowel
// mark, a dash or a hyphen separates words. Every step walks the text character by character: a trail byte
// (0x40-0xFC, ASCII letters among them) is never taken for a character of its own.
namespace keywordsearch {

// The characters the normalisation looks for, as CP932 bytes.
inline constexpr char kFullWidthZero[] = "\x82\x4F"; // ０ (０..９ follow in order: 0x82 0x4F..0x82 0x58)
inline constexpr char kLongVowel[] = "\x81\x5B"; // ー
inline constexpr char kFullWidthMinus[] = "\x81\x7C"; // －
inline constexpr char kFullWidthSpace[] = "\x81\x40"; // 　(full-width space)

// The longest keyword taken, in bytes.
inline constexpr std::size_t kKeywordLimit = 100;
// The most words a keyword is split into.
inline constexpr std::size_t kMaxWords = 50;

// The keyword as it is searched for: cut to at most 100 bytes at a character boundary, full-width digits
// made half-width, "ー", "－", "-" and the full-width space made a half-width space, ASCII letters made
// small.
std::string normaliseKeyword(std::string_view typed);

// An article as it is searched in: as the keyword, except that the full-width space stays.
std::string normaliseArticle(std::string_view article);

// The words of a normalised keyword: the texts between half-width spaces (empty ones included, which every
// article holds), at most 50.
std::vector<std::string> splitWords(std::string_view keyword);

// True when the article holds every word.
bool matchesAll(std::string_view article, const std::vector<std::string> &words);

// Position of the first article from `from` on that holds every word, or -1.
int findNext(const std::vector<std::string_view> &articles, const std::vector<std::string> &words, int from);

} // namespace keywordsearch
