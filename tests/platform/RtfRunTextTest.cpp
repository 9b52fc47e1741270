/*
 * Builds the same rich cell text two ways and checks that they agree: once in a QTextDocument
 * through the RTF reader and writer, and once in rtf::RunText, which keeps the runs without a
 * document. A Recipe gives the article and the lines. withDocument and withoutDocument take the
 * same steps, and each fills a Built with the written bytes, the character count and the text the
 * lines put above the article. The last test lists input that RunText declines.
 */
#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "platform/RtfRunText.h"
#include "tests/platform/RandomRtf.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// A text put together as a rich cell is: an article, then lines each put above what is there. RTF lines go
// in through the reader, plain ones as typed text; each ends on a paragraph break of its own.
struct Recipe
{
    std::string article;
    std::vector<std::string> lines;
};

// Holds the result of one build. usable goes false only when RunText declines a step, and the
// other fields then stay unset. The difference between characters and articleCharacters is what
// the lines added.
struct Built
{
    bool usable = true;
    std::string rtf;
    int characters = 0;
    int articleCharacters = 0;
    QString prefix;
};

std::ostream &operator<<(std::ostream &os, const Recipe &r)
{
    os << "article [" << r.article << "]";
    for (const std::string &l : r.lines)
        os << " line [" << l << "]";
    return os;
}

// An article that looks like RTF is read; any other article is set as plain text after
// cp932::toWidgetText. Each line's cursor starts at position 0, so every line lands above the ones
// before it. An empty plain line is skipped, but an empty RTF line still goes through insertAt.
Built withDocument(const Recipe &r)
{
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    if (rtf::looksLikeRtf(r.article))
        rtf::readInto(doc, r.article);
    else
        doc.setPlainText(cp932::toWidgetText(r.article));
    Built b;
    b.articleCharacters = doc.characterCount();
    for (const std::string &line : r.lines) {
        QTextCursor c(&doc);
        if (rtf::looksLikeRtf(line)) {
            rtf::insertAt(c, line);
        } else {
            if (line.empty())
                continue;
            c.insertText(cp932::toWidgetText(line));
        }
        // end == 0 is checked first because characterAt(end - 1) needs end above 0. A break is
        // added when nothing went in or when the inserted text did not end on a paragraph
        // separator, so no line runs into the text below it.
        const int end = c.position();
        if (end == 0 || doc.characterAt(end - 1) != QChar::ParagraphSeparator)
            c.insertBlock();
    }
    b.rtf = rtf::write(doc);
    b.characters = doc.characterCount();
    // characterCount includes the closing separator. For example, article "x" counts 2; a plain
    // line "a" and its break add 2, so characters is 4 and prefix is the first 2 raw characters,
    // "a" and U+2029.
    b.prefix = doc.toRawText().left(b.characters - b.articleCharacters);
    return b;
}

// Follows the same steps as withDocument, using RunText. The insert calls return where the
// inserted text ends, or a negative number when they decline it; a decline makes the build
// unusable and stops it before anything is written.
Built withoutDocument(const Recipe &r)
{
    rtf::RunText text;
    Built b;
    b.usable = rtf::looksLikeRtf(r.article) ? text.readInto(r.article)
                                            : text.setPlainText(cp932::toWidgetText(r.article));
    b.articleCharacters = text.characterCount();
    for (const std::string &line : r.lines) {
        int end = 0;
        if (rtf::looksLikeRtf(line)) {
            end = text.insertAtStart(line);
        } else {
            if (line.empty())
                continue;
            end = text.insertTextAtStart(cp932::toWidgetText(line));
        }
        if (end < 0) {
            b.usable = false;
            break;
        }
        if (end == 0 || text.characterAt(end - 1) != QChar::ParagraphSeparator)
            text.insertBlockAt(end);
    }
    if (!b.usable)
        return b;
    // This is a fresh document's default font, the same font withDocument's document has, so runs
    // without a face of their own are written the same way both ways.
    b.rtf = text.write(QTextDocument().defaultFont());
    b.characters = text.characterCount();
    b.prefix = text.rawText(b.characters - b.articleCharacters);
    return b;
}

void expectSame(const Recipe &r)
{
    const Built a = withDocument(r);
    const Built b = withoutDocument(r);
    // For the fixed recipes, RunText must accept every input before bytes, counts and prefixes are
    // compared.
    ASSERT_TRUE(b.usable) << r;
    EXPECT_EQ(a.rtf, b.rtf) << r;
    EXPECT_EQ(a.characters, b.characters) << r;
    EXPECT_EQ(a.prefix, b.prefix) << r;
}

constexpr const char *kHeader = "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl{\\f0\\fnil\\fcharset128 "
                                "\\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}{\\f1\\fnil\\fcharset0 Arial;}"
                                "{\\f2\\fnil Courier New;}{\\f3\\fnil\\fcharset128 ;}}\r\n"
                                "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n";

// Texts the cells meet: what the program writes, what other rich text editors write, what older versions
// and plain mode stored, and the corners between (empty paragraphs first and last, formats that change at a
// break, fonts and colours that name nothing).
TEST(RunText, BuildsTheBytesADocumentBuiltTheSameWayGives)
{
    QTextDocument doc;
    doc.setPlainText(u"本日は晴天:なり\n二行目"_qs);
    doc.setDefaultFont(QFont(u"IPAGothic"_qs, 11));
    // Produces bytes as the program writes them: two paragraphs in their own default font, with
    // the text from the start to where NextWord stops made bold and red.
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontWeight(QFont::Bold);
    c.mergeCharFormat(red);
    const std::string written = rtf::write(doc);
    const std::string header = kHeader;

    const std::vector<Recipe> recipes = {
        {"", {}},
        {"", {"{\\rtf1 specific day\r\nsecond line}"}},
        {written, {}},
        {written, {written, "{\\rtf1 a}", "plain line"}},
        {"{\\rtf1 diary\\par\r\nwith a second line\\par\r\n}", {"{\\rtf1 one}", "{\\rtf1 two\\par}"}},
        {"plain article\r\nsecond", {"{\\rtf1 x}"}},
        {"", {"plain only", "two\r\nlines\r\n"}},
        {header + "\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs24\\par\r\n\\par\r\n}\r\n", {"{\\rtf1 \\par}"}},
        {header + "\\pard\\cf1\\b\\f1\\fs30 Red\\par\r\n\\cf0\\b0\\i x\\par\r\n\\cf2\\par\r\n}\r\n",
         {header + "\\pard\\f2\\ul under\\ulnone\\par\\strike\\par}", "{\\rtf1\\par\\par}"}},
        {header + "\\pard\\f9\\cf7\\fs0 nothing named\\par}", {header + "{\\f1 grouped}\\plain after\\par}"}},
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Times;}}\\f0 caf\\'e9\\tab x\\line y}", {""}},
        {"{\\rtf1 \\u12354?\\u-3?\\'82\\'a0\\{\\}\\\\ \\~\\_\\emdash}", {"{\\rtf1 \\u65533?}"}},
        {"{\\rtf1{\\colortbl\\red1\\green2\\blue3;}\\cf0 first colour\\par}", {}},
        {"", {"{\\rtf1 }", "{\\rtf1}", ""}},
    };
    for (const Recipe &r : recipes)
        expectSame(r);
}

TEST(RunText, RandomTextsGiveTheSameBytesAsADocument)
{
    static const std::vector<std::string> tokens = {
        "text", "\\'82\\'a0", "\\'83\\'5c", "\\par ", "\\par\r\n", "\\b ", "\\b0 ", "\\i ", "\\ul ", "\\ulnone ",
        "\\strike ", "\\strike0 ", "\\fs30 ", "\\fs16 ", "\\f0 ", "\\f1 ", "\\f2 ", "\\f3 ", "\\f9 ", "\\cf1 ",
        "\\cf2 ", "\\cf0 ", "\\cf5 ", "\\plain ", "{", "}", "\\u12354?", "\\tab ", "\\line ", "\\pard ", "a:b",
        "\\\\", "\\{", " ", "\\*\\generator x;", "{\\*\\skipped }", "\\lang1041 ", "\\uc0\\u8364 ",
    };
    const std::string header = kHeader;
    std::mt19937 random(20261212);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto rtfText = [&] {
        std::string s = pick(3) == 0 ? "{\\rtf1 " : header;
        appendBalancedTokens(s, tokens, 14, pick);
        s += pick(2) ? "\\par\r\n}\r\n" : "}";
        return s;
    };
    auto anyText = [&]() -> std::string {
        // One text in six is empty, one in six is plain (half of those hold raw bytes), and four
        // in six are RTF.
        switch (pick(6)) {
        case 0:
            return "";
        case 1:
            return pick(2) ? "plain\r\nlines" : "\x82\xa0 one\r\n";
        default:
            return rtfText();
        }
    };
    int compared = 0;
    for (int round = 0; round < 1500; ++round) {
        Recipe r;
        r.article = anyText();
        const std::size_t lines = pick(4);
        for (std::size_t i = 0; i < lines; ++i)
            r.lines.push_back(anyText());
        const Built a = withDocument(r);
        const Built b = withoutDocument(r);
        // Declined recipes are skipped, and the check after the loop requires more than 1400 of
        // the 1500 rounds to be compared.
        if (!b.usable)
            continue;
        ++compared;
        ASSERT_EQ(a.rtf, b.rtf) << r;
        ASSERT_EQ(a.characters, b.characters) << r;
        ASSERT_EQ(a.prefix, b.prefix) << r;
    }
    EXPECT_GT(compared, 1400);
}

// Breaks inside a run, and frame marks, are what a document splits into blocks on its own terms: the kept
// text declines them so that the caller builds such a cell with a document.
TEST(RunText, DeclinesWhatOnlyADocumentSplitsAlike)
{
    for (const char *rtf : {"{\\rtf1 a\\u13?b}", "{\\rtf1 a\\'0ab}", "{\\rtf1 a\\u8233?b}", "{\\rtf1 \\u-560?}"}) {
        rtf::RunText text;
        EXPECT_FALSE(text.readInto(rtf)) << rtf;
        rtf::RunText line;
        EXPECT_EQ(line.insertAtStart(rtf), -1) << rtf;
    }
    rtf::RunText text;
    EXPECT_FALSE(text.setPlainText(QString(QChar(0xFDD0))));
}

} // namespace
