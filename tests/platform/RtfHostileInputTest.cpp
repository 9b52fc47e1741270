// Rich text from outside: numbers far out of range, raw double-byte text whose second byte is RTF syntax,
// and what the writer must write so that the reader gives it back.
#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "platform/RtfRunText.h"
#include "tests/platform/RandomRtf.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string sj(const char16_t *text)
{
    return cp932::encode(QString::fromUtf16(text));
}

// Each fragment as "text" or "text[b]" when bold, with its face: enough to see where groups began and ended.
struct Fragment
{
    QString text;
    QString face;
    bool bold = false;
    bool operator==(const Fragment &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Fragment &f)
{
    return os << '[' << f.text.toStdString() << '|' << f.face.toStdString() << (f.bold ? "|b" : "") << ']';
}

std::vector<Fragment> fragmentsOf(const QTextDocument &doc)
{
    std::vector<Fragment> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
            out.push_back({ it.fragment().text(), families.isEmpty() ? QString() : families.first(),
                f.fontWeight() >= QFont::Bold });
        }
    }
    return out;
}

// Numbers become font and colour indexes; none may overflow or reach outside a table, whatever their size.
TEST(RtfReaderNumbers, OutOfRangeNumbersNameNothingAndNeverOverflow)
{
    struct Case
    {
        const char *rtf;
        const char16_t *text;
    };
    const std::vector<Case> cases = {
        { R"({\rtf\fonttbl{\f11111111111}1)", u"" }, // found by fuzzing: the entry after it once overflowed
        { R"({\rtf1{\fonttbl{\f2147483647 A;}B;}\f2147483647 x})", u"x" },
        { R"({\rtf1{\fonttbl{\f8388607 A;}B;}\f8388608 x})", u"x" },
        { R"({\rtf1\deff-2147483648{\fonttbl A;}\f-1 x\f-2147483648 y})", u"xy" },
        { R"({\rtf1\deff99999999999{\fonttbl{\f0 A;}}x})", u"x" },
        { R"({\rtf1{\colortbl;\red1;}\cf99999999999 x\cf-5 y\cf2147483647 z})", u"xyz" },
        { R"({\rtf1\uc2147483647\u65 B})", u"A" },
        { R"({\rtf1\uc-1\u-99999999999 C\fs99999999999 D\fs-2147483648 E})", u"CDE" },
        { R"({\rtf1\bin99999999999 xyz})", u"" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument doc;
        rtf::readInto(doc, c.rtf);
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf16(c.text));
    }
}

TEST(RtfReaderNumbers, FontNumbersFindTheirEntries)
{
    QTextDocument doc;
    // Out of order, a number given twice (the later entry holds), entries without numbers following the one
    // before, and a number out of range that names no entry.
    rtf::readInto(doc,
        R"({\rtf1\deff5{\fonttbl{\f7 Seven;}{\f5 Five;}Six;{\f7 Later;}{\f99999999 Lost;}})"
        R"(\f7 a\f6 b\f5 c\f99999999 d\plain e})");
    EXPECT_EQ(fragmentsOf(doc),
        (std::vector<Fragment> {
            { "a", "Later" }, { "b", "Six" }, { "c", "Five" }, { "d", "" }, { "e", "Five" } }));
}

// Raw double-byte text (not \'xx) whose second byte is '{', '}' or '\': in a Shift-JIS font or document that
// byte belongs to the character.
TEST(RtfReaderRawText, SecondBytesThatLookLikeSyntaxStayInTheirCharacters)
{
    struct Case
    {
        const char *name;
        std::string rtf;
        std::vector<Fragment> expected;
    };
    const std::string head
        = R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 Gothic;}{\f1\fnil\fcharset0 Arial;}})";
    const std::vector<Case> cases = {
        { "trail bytes { \\ } in a Shift-JIS font",
            head + R"(\f0 )" + sj(u"本") + R"({\b )" + sj(u"表") + "}" + sj(u"マソ") + R"(\par})",
            { { u"本"_qs, "Gothic" }, { u"表"_qs, "Gothic", true }, { u"マソ"_qs, "Gothic" } } },
        { "a pair right before a control word", head + R"(\f0 )" + sj(u"十") + R"(\b x})",
            { { u"十"_qs, "Gothic" }, { "x", "Gothic", true } } },
        { "the document's code page, no charset",
            R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fnil Gothic;}}\f0 )" + sj(u"予構") + "}",
            { { u"予構"_qs, "Gothic" } } },
        { "a western font reads its bytes one by one", head + "\\f1 \x96{\\b x}}",
            { { u"\u2013"_qs, "Arial" }, { "x", "Arial", true } } },
        { "a face name",
            "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fnil\\fcharset128 " + sj(u"表示") + ";}}\\f0 x}",
            { { "x", u"表示"_qs } } },
        { "a raw fallback after \\u is skipped whole", head + R"(\f0\uc2\u26412 )" + sj(u"本") + "x}",
            { { u"本x"_qs, "Gothic" } } },
        { "a skipped group", head + R"({\*\comment )" + sj(u"本表") + R"(}\f0 x})", { { "x", "Gothic" } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        rtf::readInto(doc, c.rtf);
        EXPECT_EQ(fragmentsOf(doc), c.expected);
    }
}

// What is written is what is read back: face names of western fonts in their own code page, and control
// characters that have no RTF word.
TEST(RtfWriterRoundTrip, FaceNamesAndControlCharactersComeBackAsTheyWere)
{
    struct Case
    {
        QString face;
        int charset;
        QString text;
    };
    const std::vector<Case> cases = {
        { u"Ωmega Sans"_qs, 0, u"x"_qs }, // a Shift-JIS character in a western face name
        { u"日本 Font"_qs, 0, u"x"_qs },
        { u"Symbol €‰ Café"_qs, 2, u"x"_qs },
        { u"Wave〜😀"_qs, 0, u"x"_qs },
        { u"ＭＳ ゴシック"_qs, 128, u"a\u0001b\u0008c\u000Bd\u000Ce\u001Bf\u001F"_qs },
        { u"Arial"_qs, 0, u"\u0007bell\ttab"_qs },
        // A name's own ';' once ended the name, so each save cut it further.
        { u"Semi;Colon"_qs, 0, u"x"_qs },
        { u";ＭＳ;明朝;"_qs, 128, u"x"_qs },
        { u"表\\ソ{〜}😀;"_qs, 128, u"x"_qs },
        { u"€;{é}\\"_qs, 0, u"x"_qs },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face.toStdString());
        QTextDocument doc;
        QTextCharFormat f;
        f.setFontFamilies({ c.face });
        f.setProperty(rtf::kCharsetProperty, c.charset);
        f.setFontPointSize(9);
        QTextCursor(&doc).insertText(c.text, f);
        const std::string written = rtf::write(doc);
        QTextDocument back;
        rtf::readInto(back, written);
        EXPECT_EQ(back.toPlainText(), c.text) << written;
        const QTextCharFormat g = back.begin().begin().fragment().charFormat();
        EXPECT_EQ(g.property(QTextFormat::FontFamilies).toStringList(), QStringList { c.face }) << written;
        EXPECT_EQ(g.property(rtf::kCharsetProperty).toInt(), c.charset);
        EXPECT_EQ(rtf::write(back), written);
    }
}

// Any face name a document can hold, in any charset, several in one text: written and read it is the same
// name, and written again the same bytes, with and without a document.
TEST(RtfWriterRoundTrip, RandomFaceNamesComeBackAsTheyWere)
{
    std::mt19937 random(20261213);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const int charsets[] = { 0, 1, 2, 128 };
    for (int round = 0; round < 400; ++round) {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QStringList faces;
        for (std::size_t run = 0, runs = 1 + pick(3); run < runs; ++run) {
            QTextCharFormat f;
            QString face = randomFaceName(8, pick);
            while (faces.contains(face)) // runs of one format would read back as one fragment
                face += u'x';
            faces << face;
            f.setFontFamilies({ face });
            f.setProperty(rtf::kCharsetProperty, charsets[pick(std::size(charsets))]);
            f.setFontPointSize(9);
            cursor.insertText(QString(QChar(u'a' + static_cast<char16_t>(run))), f);
        }
        const std::string written = rtf::write(doc);
        SCOPED_TRACE(written);
        ASSERT_EQ(written.find(":::"), std::string::npos); // the data files' line break
        QTextDocument back;
        rtf::readInto(back, written);
        QStringList backFaces;
        for (const Fragment &f : fragmentsOf(back))
            backFaces << f.face;
        ASSERT_EQ(backFaces, faces);
        ASSERT_EQ(rtf::write(back), written);
        rtf::RunText kept;
        ASSERT_TRUE(kept.readInto(written));
        ASSERT_EQ(kept.write(QTextDocument().defaultFont()), written);
    }
}

// Text and face names read from every kind of RTF, the way the fuzzer found faults: what is read has no NUL
// and no object mark, and writing it, reading that and writing again gives the same text and the same
// bytes, with and without a document.
struct ReadBack
{
    QString text; // the document's raw text
    QString faces; // the face of each fragment
    std::string written;
};

ReadBack readAndWrite(std::string_view rtf)
{
    QTextDocument doc;
    rtf::readInto(doc, rtf);
    ReadBack r { doc.toRawText(), {}, rtf::write(doc) };
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            r.faces
                += it.fragment().charFormat().property(QTextFormat::FontFamilies).toStringList().join(u',')
                + u';';
    return r;
}

void expectKeptOutAndStable(const std::string &rtf)
{
    SCOPED_TRACE(rtf);
    const ReadBack first = readAndWrite(rtf);
    for (const QString &s : { first.text, first.faces }) {
        EXPECT_FALSE(s.contains(QChar(0)));
        EXPECT_FALSE(s.contains(QChar(0xFFFC)));
    }
    // A run without a face of its own is written in the default font's, so faces are compared from the
    // first text written on.
    const ReadBack second = readAndWrite(first.written);
    EXPECT_EQ(second.text, first.text);
    EXPECT_EQ(second.written, first.written);
    const ReadBack third = readAndWrite(second.written);
    EXPECT_EQ(third.faces, second.faces);
    // Kept text gives the bytes the document gives.
    rtf::RunText kept;
    if (kept.readInto(rtf)) {
        EXPECT_EQ(kept.write(QTextDocument().defaultFont()), first.written);
    }
}

TEST(RtfReaderKeepsOut, NulAndObjectMarksInTextAndFaceNames)
{
    const char *cases[] = {
        R"({\rtf1 a\u0?b})",
        R"({\rtf1 a\u-65536?b})",
        R"({\rtf1 a\'00b})",
        R"({\rtf1 a\u65532?b\u-4?c})",
        R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 A\'00B;}}\f0 x})",
        R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset0 A\u-4?B\u65532?;}}\f0 x})",
        R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0\fcharset128 \u0?;}}\f0 x\'00})",
        R"({\rtf1 \'82\'00\'a0 pair})",
    };
    for (const char *c : cases)
        expectKeptOutAndStable(c);
    QTextDocument doc;
    rtf::readInto(doc, R"({\rtf1 a\u0?b\'00c\u-4?d})");
    EXPECT_EQ(doc.toPlainText(), u"abcd"_qs);
    // A raw NUL byte is no text either.
    rtf::readInto(doc, std::string("{\\rtf1 a\0b}", 11));
    EXPECT_EQ(doc.toPlainText(), u"ab"_qs);

    // Text that is not RTF (a hand-edited rich column, a pasted clipboard) keeps them out the same way, read
    // whole or inserted, and what is read writes and reads back as itself.
    const std::string notRtf("a\0b\r\n\0c", 8);
    for (const bool insert : { false, true }) {
        SCOPED_TRACE(insert ? "inserted" : "read");
        QTextDocument plain;
        if (insert) {
            QTextCursor cursor(&plain);
            rtf::insertAt(cursor, notRtf);
        } else {
            rtf::readInto(plain, notRtf);
        }
        EXPECT_EQ(plain.toPlainText(), u"ab\nc"_qs);
        QTextDocument again;
        rtf::readInto(again, rtf::write(plain));
        EXPECT_EQ(again.toPlainText(), plain.toPlainText());
    }
}

TEST(RtfReaderKeepsOut, RandomRtfReadsBackAsItWasWritten)
{
    static const std::vector<std::string> tokens = {
        "text", "\\'00", "\\u0?", "\\u-4?", "\\u65532?", "\\'82\\'a0", "\\'82", "\\'01", "\\u1?", "\\par ",
        "\\b ", "\\f0 ", "\\f1 ", "\\f2 ", "{", "}", "\\uc0 ", "\\uc2 ", "\\u12354?", "\\tab ", "\\line ",
        std::string("\0", 1), " ", ";", "\\'3b", "\\u59?", "\\u92?", "\\u123?", "\\u125?", "\\u-10179?\\u-8704?",
        "\\'83\\'5c",
    };
    std::mt19937 random(20261213);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto some = [&](std::size_t most) {
        std::string s;
        const std::size_t n = pick(most);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string &t = tokens[pick(tokens.size())];
            if (t != "{" && t != "}")
                s += t;
        }
        return s;
    };
    for (int round = 0; round < 600; ++round) {
        std::string rtf = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 " + some(4) + ";}{\\f1\\fcharset0 "
            + some(4) + ";}{\\f2 " + some(3) + ";}}";
        appendBalancedTokens(rtf, tokens, 16, pick);
        rtf += "}";
        expectKeptOutAndStable(rtf);
        if (::testing::Test::HasFailure())
            break;
    }
}

// Runs of \'xx pairs, whole, broken or holding a NUL or a tab, read as the same pairs do one at a time: a line
// end between two tokens is no text, and stops any run the reader takes in one go. Random RTF of such tokens
// gives the same document both ways, in a document and in kept runs.
TEST(RtfReaderHexPairs, RunsOfPairsReadAsPairsOneByOne)
{
    static const std::vector<std::string> tokens = {
        "\\'82\\'a0\\'82\\'a2", "\\'82", "\\'a0", "\\'83\\'5c", "\\'5c\\'7b\\'7d", "\\'00", "\\'09",
        "\\'82\\'00\\'a0", "\\'4", "\\'4z", "\\'zz", "\\'", "\\'3a\\'3a\\'3a", "\\'0d\\'0a", "\\'41\\'42",
        "\\'e9", "text", " ", "\\u12354?", "\\uc2 ", "\\uc0 ", "\\b ", "\\b0 ", "\\f1 ", "\\f0 ", "\\par ",
        "\\tab ", "{", "}", "\\'8", "\\'82\\'a0\\'09\\'82\\'a2",
    };
    std::mt19937 random(20261214);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 600; ++round) {
        const std::string head = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 a;}{\\f1\\fcharset0 b;}}";
        std::string whole = head;
        std::string apart = head;
        int depth = 0;
        for (std::size_t i = 0, n = pick(24); i < n; ++i) {
            const std::string &t = tokens[pick(tokens.size())];
            if (t == "}" && depth == 0)
                continue;
            depth += t == "{" ? 1 : t == "}" ? -1 : 0;
            whole += t;
            apart += t + "\r\n";
        }
        whole.append(static_cast<std::size_t>(depth), '}');
        apart.append(static_cast<std::size_t>(depth), '}');
        whole += "}";
        apart += "}";
        QTextDocument a;
        QTextDocument b;
        rtf::readInto(a, whole);
        rtf::readInto(b, apart);
        EXPECT_EQ(a.toRawText(), b.toRawText()) << whole;
        EXPECT_EQ(fragmentsOf(a), fragmentsOf(b)) << whole;
        EXPECT_EQ(rtf::write(a), rtf::write(b)) << whole;
        rtf::RunText ra;
        rtf::RunText rb;
        EXPECT_EQ(ra.readInto(whole), rb.readInto(apart)) << whole;
        EXPECT_EQ(ra.write(QFont()), rb.write(QFont())) << whole;
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
