#include "platform/Cp932.h"
#include "platform/RtfCodepage.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(Cp932, KnownEncodings)
{
    struct Case
    {
        const char16_t *text;
        std::string bytes;
    } cases[] = {
        {u"ﾒﾓ", "\xD2\xD3"},
        {u"毎年", "\x96\x88\x94\x4E"},
        {u"\\", "\x5C"},
        {u"\u301C", "\x81\x60"},
        {u"\uFF5E", "\x81\x60"},
        {u"ソ", "\x83\x5C"},
        {u"特定日", "\x93\xC1\x92\xE8\x93\xFA"},
        {u"abc", "abc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cp932::encode(QString::fromUtf16(c.text)), c.bytes) << QString::fromUtf16(c.text).toStdString();
}

TEST(Cp932, DecodeKeepsBackslashAndKatakana)
{
    EXPECT_EQ(cp932::decode("C:\\x"), QStringLiteral("C:\\x"));
    EXPECT_EQ(cp932::decode("\xD2\xD3"), QStringLiteral(u"ﾒﾓ"));
    EXPECT_EQ(cp932::decode("\x83\x5C\x5C"), QStringLiteral(u"ソ\\"));
}

TEST(Cp932, InvalidBytesDecodeToReplacementAndNeverCrash)
{
    EXPECT_EQ(cp932::decode(std::string("\xFF" "a", 2)), QStringLiteral(u"\uFFFDa"));
    EXPECT_EQ(cp932::decode(std::string("a\x82", 2)), QStringLiteral(u"a\uFFFD")); // truncated lead byte
    std::string junk;
    for (int i = 0; i < 256; ++i)
        junk.push_back(static_cast<char>(i));
    EXPECT_FALSE(cp932::decode(junk).isEmpty());
}

TEST(Cp932, UnholdableCharactersBecomeQuestionMarks)
{
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80" "b"); // outside the BMP
    EXPECT_FALSE(cp932::canHold(emoji));
    EXPECT_EQ(cp932::encode(emoji), "a?b");
    EXPECT_FALSE(cp932::canHold(QStringLiteral(u"한")));
    EXPECT_TRUE(cp932::canHold(QStringLiteral(u"日本語ﾃｽﾄ～")));
}

TEST(Cp932, FindNeverMatchesInsideADoubleByteCharacter)
{
    const std::string so = cp932::encode(u"ソ"); // 83 5C
    EXPECT_EQ(cp932::find(so, "\\"), std::string::npos);
    EXPECT_EQ(cp932::find(so + "\\", "\\"), 2u);
    // 'A' (0x41) is a trail byte of "ア" (83 41).
    const std::string a = cp932::encode(u"アA");
    EXPECT_EQ(cp932::find(a, "A"), 2u);
    EXPECT_EQ(cp932::rfind(cp932::encode(u"ソ\\ソ\\ソ"), "\\"), 5u);
    EXPECT_EQ(cp932::find("abcabc", "c", 3), 5u);
}

TEST(Cp932, AsciiCaseFoldingLeavesTrailBytesAlone)
{
    const std::string a = cp932::encode(u"アBc"); // 83 41 42 63
    EXPECT_EQ(cp932::toLowerAscii(a), std::string("\x83\x41" "bc"));
    EXPECT_TRUE(cp932::equalsIgnoreAsciiCase("Settings", "SETTINGS"));
    EXPECT_FALSE(cp932::equalsIgnoreAsciiCase(cp932::encode(u"ア"), cp932::encode(u"ャ"))); // 83 41 vs 83 61
}

TEST(Cp932, WidgetLineBreaksBecomeCrLf)
{
    EXPECT_EQ(cp932::fromWidgetText(u"a\nb\u2029c\r\nd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(cp932::normaliseLineBreaks("a\rb\n"), "a\r\nb\r\n");
    EXPECT_EQ(cp932::toWidgetText("a\r\n\x83\x5C"), QStringLiteral(u"a\nソ"));
}

// The cells' fast decoding gives what the converter gives, bad bytes and a lead byte at the end included.
TEST(Cp932, WidgetTextDecodesAsTheConverterDoes)
{
    std::mt19937 rng(932);
    const char pick[] = {'\r', '\n', 'a', '\x81', '\x82', '\x83', '\x88', '\x9F', '\xE0', '\xEA', '\xFC',
                         '\x40', '\x5C', '\x7F', '\x80', '\xA0', '\xA5', '\xDF', '\xFD', '\xFF', '\0'};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 24, ' ');
        for (char &b : bytes)
            b = rng() % 3 == 0 ? static_cast<char>(rng() % 256) : pick[rng() % sizeof pick];
        QString expected = cp932::decode(bytes);
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ASSERT_EQ(cp932::toWidgetText(bytes), expected) << QByteArray::fromStdString(bytes).toHex().constData();
    }
}

// What a cell's text becomes reads back to the very same bytes: the page commit takes a cell that gives back
// its filled bytes as untouched without converting them again. Every character, alone and between line
// breaks, and a character outside the basic plane.
TEST(Cp932, WidgetTextWrittenReadsBackUnchanged)
{
    const auto readBack = [](const std::string &b) { return cp932::fromWidgetText(cp932::toWidgetText(b)); };
    for (int u = 1; u < 0x10000; ++u) {
        const char16_t c = static_cast<char16_t>(u);
        if (QChar::isSurrogate(c))
            continue;
        const QString text = QStringLiteral("a\r") + QChar(c) + QStringLiteral("\n") + QChar(c);
        const std::string bytes = cp932::fromWidgetText(text);
        ASSERT_EQ(readBack(bytes), bytes) << std::hex << u;
    }
    const std::string outside = cp932::fromWidgetText(u"x\U0001F600\r\n\u2028y");
    EXPECT_EQ(readBack(outside), outside);
}

// The code page tables are written when the program is built: every byte, every lead and trail pair and
// every character give what the converter gives at run time.
TEST(Cp932, BuiltTablesAgreeWithTheConverter)
{
    const auto hex = [](const std::string &b) { return QByteArray::fromStdString(b).toHex().toStdString(); };
    for (int b = 0; b < 0x100; ++b) {
        const std::string one(1, static_cast<char>(b));
        ASSERT_EQ(cp932::toWidgetText(one), cp932::decode(one)) << hex(one);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!cp932::isLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (int trail = 0; trail < 0x100; ++trail) {
            const std::string two { static_cast<char>(lead), static_cast<char>(trail) };
            if (trail == '\n')
                continue; // a lone LF is the widget's own line break
            ASSERT_EQ(cp932::toWidgetText(two), cp932::decode(two)) << hex(two);
        }
    }
    for (int u = 0x80; u < 0x10000; ++u) {
        const char16_t c = static_cast<char16_t>(u);
        if (QChar::isSurrogate(c) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            continue;
        const QStringView text(&c, 1);
        const std::string converted = cp932::encode(text);
        const bool exact = converted != "?" && cp932::decode(converted) == text;
        ASSERT_EQ(cp932::fromWidgetText(text), converted) << std::hex << u;
        // The table gives bytes exactly where the converter's choice decodes back to the same character.
        if (exact)
            ASSERT_NE(rtf::codepage::encode932(c), 0u) << std::hex << u;
        else
            ASSERT_EQ(rtf::codepage::encode932(c), 0u) << std::hex << u;
    }
}

} // namespace
