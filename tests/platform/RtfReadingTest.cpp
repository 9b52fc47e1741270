#include "platform/RtfCodec.h"
#include "platform/RtfReading.h"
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

// Everything of a document a cell shows, types in or writes back: the paragraphs with their own formats
// (the format an empty paragraph types in among them), each run with its format, the raw text, the RTF
// written from it, and what undo and the modified flag say.
std::string differences(const QTextDocument &a, const QTextDocument &b)
{
    if (a.toRawText() != b.toRawText())
        return "text [" + a.toRawText().toStdString() + "] against [" + b.toRawText().toStdString() + "]";
    if (a.blockCount() != b.blockCount())
        return "block count";
    int i = 0;
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid() && y.isValid(); x = x.next(), y = y.next()) {
        if (x.blockFormat() != y.blockFormat())
            return "block format of paragraph " + std::to_string(i);
        if (x.charFormat() != y.charFormat())
            return "character format of paragraph " + std::to_string(i);
        auto p = x.begin();
        auto q = y.begin();
        for (; !p.atEnd() && !q.atEnd(); ++p, ++q) {
            const QTextFragment f = p.fragment();
            const QTextFragment g = q.fragment();
            if (f.text() != g.text() || f.charFormat() != g.charFormat())
                return "run [" + f.text().toStdString() + "] of paragraph " + std::to_string(i);
        }
        if (!p.atEnd() || !q.atEnd())
            return "run count of paragraph " + std::to_string(i);
        ++i;
    }
    if (rtf::write(a) != rtf::write(b))
        return "written RTF";
    if (a.isUndoAvailable() != b.isUndoAvailable() || a.isRedoAvailable() != b.isRedoAvailable())
        return "undo";
    if (a.isModified() != b.isModified())
        return "modified flag";
    return {};
}

// A document as a cell leaves it: other text, typed with undo on, in a format of its own.
void holdOtherText(QTextDocument &doc)
{
    doc.setUndoRedoEnabled(true);
    doc.clear();
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral(u"前の月\u2029typed"), bold);
    c.insertBlock();
}

// Reads the bytes into a document directly, then through the cache twice (read, then kept), each into a
// document that held other text; all three must be alike.
void expectAlike(rtf::ReadingCache &cache, const std::string &bytes)
{
    QTextDocument direct;
    holdOtherText(direct);
    rtf::readInto(direct, bytes);
    for (const char *pass : { "read", "kept" }) {
        QTextDocument viaCache;
        holdOtherText(viaCache);
        cache.readInto(viaCache, bytes);
        EXPECT_EQ(differences(direct, viaCache), "") << pass << " " << bytes;
    }
}

constexpr const char *kHeader
    = "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl{\\f0\\fnil\\fcharset128 "
      "\\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}{\\f1\\fnil\\fcharset0 Arial;}"
      "{\\f2\\fnil Courier New;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n";

} // namespace

// The corners of a cell's text: empty paragraphs first, last and alone (each keeps the format typing there
// takes), formats that change at a break, a break inside a run (\u8233, a CR byte, a frame mark: read
// directly), text that is not RTF, and nothing at all.
TEST(RtfReading, PutsTheDocumentReadingTheBytesWouldMake)
{
    const std::string h = kHeader;
    const std::vector<std::string> cases = {
        h + "\\f0\\fs24 \\'93\\'fa\\'96\\'7b\\par\r\n}\r\n",
        h + "\\par\\b\\f1 x\\par\r\n}",
        h + "\\cf1\\fs30 \\par\\par\\cf2 y\\b\\par\r\n}",
        h + "\\i a\\par\\i0\\cf1 b\\par\\ul \\par\r\n}",
        h + "\\b\\fs16 \\par\r\n}",
        h + "}",
        h + "a\\line b\\tab c\\par\r\n}",
        h + "a\\u8233?b\\par}",
        h + "a\\'0db\\par}",
        h + "a\\u-560?b}",
        "{\\rtf1 no tables\\par\\b bold}",
        "plain\r\nlines",
        "",
    };
    rtf::ReadingCache cache;
    for (const std::string &bytes : cases)
        expectAlike(cache, bytes);
}

TEST(RtfReading, RandomTextsPutTheDocumentReadingTheBytesWouldMake)
{
    static const std::vector<std::string> tokens = {
        "text", "\\'82\\'a0", "\\'83\\'5c", "\\par ", "\\par\r\n", "\\b ", "\\b0 ", "\\i ", "\\ul ",
        "\\ulnone ", "\\strike ", "\\fs30 ", "\\fs16 ", "\\f0 ", "\\f1 ", "\\f2 ", "\\f9 ", "\\cf1 ",
        "\\cf2 ", "\\cf0 ", "\\cf5 ", "\\plain ", "{", "}", "\\u12354?", "\\tab ", "\\line ", "\\pard ",
        "\\\\", "\\{", " ", "{\\*\\skipped }", "\\u8233?", "\\'0d", "\\sect ",
    };
    std::mt19937 random(20261214);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    rtf::ReadingCache cache;
    for (int round = 0; round < 600; ++round) {
        std::string bytes = pick(4) == 0 ? "{\\rtf1 " : kHeader;
        appendBalancedTokens(bytes, tokens, 16, pick);
        bytes += pick(2) ? "\\par\r\n}\r\n" : "}";
        expectAlike(cache, bytes);
        if (HasFailure())
            break;
    }
}

// The cache starts afresh past its bound and still fills alike.
TEST(RtfReading, ACacheFullOfOtherTextsStillFillsAlike)
{
    rtf::ReadingCache cache;
    const std::string big = std::string(kHeader) + std::string(600 * 1000, 'a') + "\\par}";
    for (int i = 0; i < 12; ++i) {
        std::string bytes = big;
        bytes.insert(bytes.size() - 5, std::to_string(i));
        QTextDocument doc;
        cache.readInto(doc, bytes);
        EXPECT_EQ(doc.characterCount(), 600 * 1000 + static_cast<int>(std::to_string(i).size()) + 1);
    }
    expectAlike(cache, std::string(kHeader) + "\\b x\\par\\par}");
}
