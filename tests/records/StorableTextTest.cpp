#include "records/StorableText.h"

#include "platform/RtfCodec.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

QString textOf(const std::string &rtfText)
{
    QTextDocument doc;
    rtf::readInto(doc, rtfText);
    return doc.toPlainText();
}

const std::string kHead = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs24 ";

} // namespace

TEST(StorableText, PlainTextLosesOnlyStrayControls)
{
    struct Case
    {
        const char *name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        { "nul and friends",
            std::string("a\0b\x01\x1b\x7f"
                        "c",
                7),
            "abc" },
        { "tab and line breaks stay", "a\tb\r\nc", "a\tb\r\nc" },
        // 表 and ソ end in 0x5C and 0x7E: trail bytes are never taken for anything.
        { "double-byte characters stay whole", "\x95\x5C\x83\x7E\x82\xA0", "\x95\x5C\x83\x7E\x82\xA0" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(storable::plainText(c.in), c.out) << c.name;
}

TEST(StorableText, RichTextIsWrittenAgainOnlyWhenItHoldsAStrayControl)
{
    struct Case
    {
        const char *name;
        std::string body;
        bool rewritten;
    };
    const Case cases[] = {
        { "as \\uN", "a\\u0?b\\u31?c\\par\r\n}", true },
        { "as \\'xx", "a\\'00b\\'1fc\\par\r\n}", true },
        { "as a raw byte",
            std::string("a\x01"
                        "bc\\par\r\n}"),
            true },
        { "negative \\uN of a character kept", "a\\u-4?bc\\u9?\\par\r\n}", false },
        { "escaped backslash before u0", "a\\\\u0 bc\\par\r\n}", false },
        { "decorations the cells do not edit", "a\\highlight1 b\\super c\\par\r\n}", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = kHead + c.body;
        const std::string out = storable::richText(in);
        if (!c.rewritten) {
            EXPECT_EQ(out, in);
            continue;
        }
        EXPECT_EQ(textOf(out), QStringLiteral("abc"));
        EXPECT_EQ(out.find("\\u0?"), std::string::npos);
        EXPECT_EQ(out.find('\x01'), std::string::npos);
        // Written by the program's own writer, it stays as it is from then on.
        EXPECT_EQ(storable::richText(out), out);
    }
    // Bytes that are not RTF are read as plain text, so cleaned as such.
    EXPECT_EQ(storable::richText(std::string("x\0y", 3)), "xy");
}
