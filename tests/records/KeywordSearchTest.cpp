#include "records/KeywordSearch.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace keywordsearch;

bool found(std::string_view keywordUtf8, std::string_view articleUtf8)
{
    return matchesAll(sjisRaw(articleUtf8), splitWords(normaliseKeyword(sjisRaw(keywordUtf8))));
}

} // namespace

TEST(KeywordSearch, CharactersMatchTheCodec)
{
    EXPECT_EQ(std::string(kFullWidthZero), sjisRaw("０"));
    EXPECT_EQ(std::string(kLongVowel), sjisRaw("ー"));
    EXPECT_EQ(std::string(kFullWidthMinus), sjisRaw("－"));
    EXPECT_EQ(std::string(kFullWidthSpace), sjisRaw("　"));
    EXPECT_EQ(normaliseKeyword(sjisRaw("０１２３４５６７８９")), "0123456789");
}

TEST(KeywordSearch, MatchesAsTheListSearchDoes)
{
    struct Case
    {
        const char *keyword;
        const char *article;
        bool expected;
    };
    const Case cases[] = {
        // Full-width digits equal half-width ones, both ways.
        { "２０２６", "2026年の目標", true },
        { "2026", "２０２６年", true },
        // Half-width letters fold; full-width ones do not.
        { "ABC", "abc会", true },
        { "abc", "ABC会", true },
        { "ａ", "a", false },
        // Two words (full-width space between): both must be there, in any order.
        { "花見　桜", "桜の下で花見", true },
        { "花見　桜", "花見だけ", false },
        { "花見 桜", "桜と花見", true },
        // "ー", "－" and "-" split the keyword: the pieces are searched for, the last one empty.
        { "コーヒー", "ヒとコ", true },
        { "コーヒー", "コだけ", false },
        { "a-b", "b a", true },
        { "１－２", "2と1", true },
        // Two spaces give an empty word, which every article holds.
        { "花  ", "花", true },
        // A trail byte is never a letter of its own: ア is 0x83 0x41 ('A'), ソ and 表 end in 0x5C.
        { "a", "ア", false },
        { "A", "ア", false },
        { "\\", "ソ表", false },
        { "ア", "アイ", true },
        // A full-width space in the article stays a character of its own.
        { "花 見", "花　見", true },
        { "花見", "花　見", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(found(c.keyword, c.article), c.expected) << c.keyword << " / " << c.article;
}

TEST(KeywordSearch, NormalisingLeavesDoubleByteCharactersWhole)
{
    // Lower-casing an article never touches the trail byte of ア (0x41) or Ａ (0x82 0x60).
    EXPECT_EQ(normaliseArticle(sjisRaw("アＡZ")), sjisRaw("アＡz"));
    // The cut at 100 bytes keeps whole characters: 99 letters and あ are cut before あ.
    const std::string typed = std::string(99, 'x') + sjisRaw("あ");
    EXPECT_EQ(normaliseKeyword(typed), std::string(99, 'x'));
    EXPECT_EQ(normaliseKeyword(std::string(120, 'Q')), std::string(100, 'q'));
}

TEST(KeywordSearch, SplitsIntoAtMostFiftyWords)
{
    EXPECT_EQ(splitWords("a b"), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(splitWords(" a"), (std::vector<std::string> { "", "a" }));
    std::string many;
    for (int i = 0; i < 50; ++i)
        many += "x ";
    many += "zzz";
    const std::vector<std::string> words = splitWords(many);
    ASSERT_EQ(words.size(), 50u);
    // The 51st word is not searched for.
    EXPECT_TRUE(matchesAll("x", words));
}

TEST(KeywordSearch, FindNextGoesOnFromThePositionGiven)
{
    const std::string a = sjisRaw("花見"), b = sjisRaw("雨"), c = sjisRaw("また花見");
    const std::vector<std::string_view> articles { a, b, c };
    const std::vector<std::string> words = splitWords(normaliseKeyword(sjisRaw("花見")));
    EXPECT_EQ(findNext(articles, words, 0), 0);
    EXPECT_EQ(findNext(articles, words, 1), 2);
    EXPECT_EQ(findNext(articles, words, 3), -1);
}
