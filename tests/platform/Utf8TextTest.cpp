#include "platform/Utf8Text.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

TEST(Utf8Text, Utf8IsRecognisedAndShiftJisIsNot)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        { "byte-order mark on ASCII",
            "\xEF\xBB\xBF"
            "2026,04,01,a\r\n",
            true },
        { "Japanese in UTF-8", "年,月,日,プレーン記事,画像パス\r\n2026,04,01,日本語のメモ\r\n", true },
        { "Latin and Japanese in UTF-8", "2026,04,01,café 会議\r\n", true },
        // Half-width katakana pair up into two-byte UTF-8: "ﾈｺ" (C8 BA) is "Ⱥ", "ﾃｩ" (C3 A9) is "é". Either
        // reading holds, so the file is read as it stands and keeps its bytes.
        { "half-width katakana in Shift-JIS", "2026,12,01,lunch \xC8\xBA\r\n", false },
        { "accented Latin alone, or katakana", "2026,04,01,caf\xC3\xA9\r\n", false },
        { "a mark before Shift-JIS", "\xEF\xBB\xBF" + sjis("2026,04,01,日本語\n"), false },
        { "ASCII alone", "2026,04,01,plain text\r\n", false },
        { "Japanese in Shift-JIS",
            sjis("年,月,日,プレーン記事,画像パス\n2026,04,01,日本語のメモ\n2026,04,ﾒﾓ,メモ\n"), false },
        // Two level-two kanji whose Shift-JIS bytes also happen to be valid UTF-8.
        { "Shift-JIS that is valid UTF-8 by chance", "\xE8\x8A\x8B\xE8\x8A\x8C", false },
        { "nothing", "", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf8text::isUtf8(c.bytes), c.utf8) << c.name;
}
