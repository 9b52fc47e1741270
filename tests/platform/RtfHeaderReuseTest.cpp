#include "platform/RtfCodec.h"
#include "platform/RtfReader.h"
#include "platform/RtfRunText.h"
#include "tests/platform/RandomRtf.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// Everything a reading leaves, in each of the reader's three uses: a document replaced, text put in at a
// cursor inside other text, and formatted text kept without a document.
struct Result
{
    std::string documentRtf;
    QString documentHtml;
    std::string insertedRtf;
    bool runsUsable = false;
    std::string runsRtf;
    QString runsText;
    bool operator==(const Result &) const = default;
};

Result readAllWays(const std::string &rtf)
{
    Result r;
    QTextDocument doc;
    rtf::readInto(doc, rtf);
    r.documentRtf = rtf::write(doc);
    r.documentHtml = doc.toHtml();

    QTextDocument around;
    around.setPlainText(QStringLiteral("before\nafter"));
    QTextCursor c(&around);
    c.setPosition(3);
    rtf::insertAt(c, rtf);
    r.insertedRtf = rtf::write(around);

    rtf::RunText runs;
    r.runsUsable = runs.readInto(rtf);
    if (r.runsUsable) {
        r.runsRtf = runs.write(QTextDocument().defaultFont());
        r.runsText = runs.rawText(runs.characterCount());
    }
    return r;
}

// Read with nothing remembered of earlier headers: every byte parsed.
Result readAfresh(const std::string &rtf)
{
    RtfReader::forgetPrologues();
    Result r = readAllWays(rtf);
    RtfReader::forgetPrologues();
    return r;
}

} // namespace

// A text whose header was read before starts from where that reading stood; it must come out as a reading
// of every byte would. Headers vary in what the state holds there (code page, default font, faces with
// their charsets and \u names, colours, a table left open, text or a break before the colour table, the
// tables the other way round), and each is followed by different bodies.
TEST(RtfReader, ATextAfterAKnownHeaderReadsAsIfReadWhole)
{
    static const std::vector<std::string> faces = {
        "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9", "Arial", "Courier New", "", " x ", "\\u8364?y",
        "\\'83\\'5c",
        "{\\*\\panose 0102}z", "\\uc0\\u937 w",
    };
    static const std::vector<std::string> bodyTokens = {
        "text", "\\'82\\'a0", "\\'83\\'5c", "\\'e9", "\\par ", "\\par\r\n", "\\b ", "\\b0 ", "\\i ", "\\ul ",
        "\\ulnone ", "\\strike ", "\\fs30 ", "\\f0 ", "\\f1 ", "\\f2 ", "\\f7 ", "\\cf1 ", "\\cf2 ", "\\cf0 ",
        "\\plain ", "{", "}", "\\u12354?", "\\tab ", "\\pard ", "a:b", "\\\\", "\\{", " ", "\x82\xa0",
        "\x83\\",
        "{\\*\\generator x;}", "\\lang1041 ", "\\uc0\\u8364 ", "\\viewkind4\\uc1 ",
    };
    std::mt19937 random(20261214);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };

    auto fontTable = [&] {
        std::string s = "{\\fonttbl";
        const std::size_t n = pick(4);
        for (std::size_t i = 0; i < n; ++i) {
            std::string entry = "\\f" + std::to_string(pick(4)) + "\\fnil";
            switch (pick(4)) {
            case 0:
                break;
            case 1:
                entry += "\\fcharset0";
                break;
            default:
                entry += "\\fcharset128";
            }
            entry += " " + faces[pick(faces.size())];
            // A last entry left without its ';' stays open to the table's end.
            if (i + 1 < n || pick(3))
                entry += ";";
            s += pick(2) ? "{" + entry + "}" : entry;
        }
        appendBalancedTokens(s, { "{", "}" }, 2, pick);
        return s + "}";
    };
    auto colourTable = [&] {
        std::string s = "{\\colortbl ;";
        const std::size_t n = pick(4);
        for (std::size_t i = 0; i < n; ++i) {
            if (pick(2))
                s += "\\red" + std::to_string(pick(256));
            if (pick(2))
                s += "\\green" + std::to_string(pick(256));
            s += "\\blue" + std::to_string(pick(256)) + ";";
        }
        return s + "}";
    };
    auto header = [&] {
        std::string s = "{\\rtf1";
        s += pick(4) == 0 ? "\\ansi\\ansicpg1252" : "\\ansi\\ansicpg932";
        if (pick(2))
            s += "\\deff" + std::to_string(pick(3));
        s += "\\deflang1033";
        switch (pick(8)) {
        case 0:
            s += " stray"; // text before the tables: what is read there is part of the text
            break;
        case 1:
            s += "\\par ";
            break;
        case 2:
            s += "{\\*\\generator Other;}";
            break;
        default:
            break;
        }
        if (pick(5) == 0)
            s += colourTable() + fontTable();
        else
            s += fontTable() + "\r\n" + colourTable();
        return s + "\r\n";
    };
    auto body = [&] {
        std::string s;
        appendBalancedTokens(s, bodyTokens, 12, pick);
        return s + (pick(2) ? "\\par\r\n}\r\n" : "}");
    };

    for (int round = 0; round < 600; ++round) {
        const std::string h = header();
        const std::string first = h + body();
        const std::string second = h + body();
        const Result whole = readAfresh(second);
        RtfReader::forgetPrologues();
        readAllWays(first);
        ASSERT_EQ(readAllWays(second), whole) << first << "\n" << second;
        // The same text again, and a text that only starts alike, taken up from where the first stood.
        ASSERT_EQ(readAllWays(second), whole) << second;
        const std::string other = h.substr(0, h.size() / 2) + body();
        ASSERT_EQ(readAllWays(other), readAfresh(other)) << first << "\n" << other;
    }
}

// Headers that differ only after the first bytes, read in turn, each keep their own faces and colours.
TEST(RtfReader, HeadersThatDifferOnlyLateKeepTheirOwnFormats)
{
    const std::string start = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 A;}"
                              "{\\f1\\fnil\\fcharset0 B;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;";
    const std::string body = "}\r\n\\f1\\cf1 x\\'e9\\f0\\cf0 \\'82\\'a0\\par\r\n}\r\n";
    const std::string red = start + body;
    const std::string blue = start + "\\red0\\green0\\blue255;" + body;
    const std::string green = start.substr(0, start.find("\\red")) + "\\red0\\green255\\blue0;" + body;
    RtfReader::forgetPrologues();
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string *text : { &red, &blue, &green, &red }) {
            RtfReader::forgetPrologues();
            const Result whole = readAllWays(*text);
            readAllWays(red);
            readAllWays(blue);
            readAllWays(green);
            EXPECT_EQ(readAllWays(*text), whole) << *text;
        }
    }
    QTextDocument doc;
    rtf::readInto(doc, green);
    EXPECT_NE(rtf::write(doc).find("\\red0\\green255\\blue0;}"), std::string::npos);
}
