/*
 * Checks the RTF codec in both directions against the shapes a desktop rich edit control reads and
 * writes. Reader tests parse RTF into a QTextDocument with rtf::readInto, flatten the result with
 * runsOf into TextRun lists, and compare them with runs built by run(). Writer tests build
 * documents with format(), then check exact bytes, pure-ASCII CR LF output, code page escapes and
 * round trips back through the reader. kGothic, kMincho and kRichEditShape are shared by both
 * halves, and the stream callback tests pass text through a std::string cookie.
 */
#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "platform/RtfRunText.h"

#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>
#include <gtest/gtest.h>
#include <random>

namespace {

// One run of text with the formats the cells use; a paragraph break is a run of its own ("\n").
struct TextRun
{
    // The run's characters; for a paragraph break this is exactly "\n".
    QString text;
    // First entry of the format's font families, or empty when the format names none.
    QString face;
    // Point size as the format reports it; 0 when unset.
    double points = 0;
    QColor colour; // invalid: automatic
    // Must follow this b, i, u, s order, since run() takes the string as written and runOf appends
    // in that order.
    QString flags; // "b", "i", "u", "s" in that order
    bool operator==(const TextRun &o) const
    {
        // A break carries no meaningful format, so two breaks are equal whatever their formats
        // were, and a break never equals a text run.
        if (text == u"\n" || o.text == u"\n")
            return text == o.text;
        return text == o.text && face == o.face && points == o.points && colour == o.colour && flags == o.flags;
    }
};

// Lets gtest print runs in failure messages as [text|face|points|colour|flags], with "auto" for an
// invalid colour.
std::ostream &operator<<(std::ostream &os, const TextRun &r)
{
    return os << '[' << r.text.toStdString() << "|" << r.face.toStdString() << "|" << r.points << "|"
              << (r.colour.isValid() ? r.colour.name().toStdString() : "auto") << "|" << r.flags.toStdString()
              << ']';
}

TextRun paragraphBreak()
{
    TextRun r;
    r.text = u"\n"_qs;
    return r;
}

// Colour is taken only when the format holds a foreground brush, so text with no colour of its own
// compares as automatic (invalid). Any weight from Bold up counts as bold.
TextRun runOf(const QString &text, const QTextCharFormat &f)
{
    TextRun r;
    r.text = text;
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    r.face = families.isEmpty() ? QString() : families.first();
    r.points = f.fontPointSize();
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        r.colour = f.foreground().color();
    if (f.fontWeight() >= QFont::Bold)
        r.flags += u'b';
    if (f.fontItalic())
        r.flags += u'i';
    if (f.fontUnderline())
        r.flags += u'u';
    if (f.fontStrikeOut())
        r.flags += u's';
    return r;
}

// Each block after the first is preceded by one break run, so N blocks give N-1 breaks.
// Neighbouring fragments with equal formats merge into one run, so the result does not depend on
// how Qt splits fragments.
std::vector<TextRun> runsOf(const QTextDocument &doc)
{
    std::vector<TextRun> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin())
            runs.push_back(paragraphBreak());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            TextRun r = runOf(it.fragment().text(), it.fragment().charFormat());
            // Gives the candidate the same combined text as the last run, so operator== compares
            // only the formats. For example, plain "日" followed by plain "本" merges into "日本",
            // while a bold "本" stays a run of its own.
            if (!runs.empty() && runs.back().text != u"\n") {
                TextRun merged = runs.back();
                merged.text += r.text;
                r.text = merged.text;
                if (merged == r) {
                    runs.back() = r;
                    continue;
                }
                // The formats differ, so the fragment's own text is restored before it is pushed
                // as a new run.
                r.text = it.fragment().text();
            }
            runs.push_back(r);
        }
    }
    return runs;
}

// Full-width face names, matching the ones the reader decodes from the CP932 font table bytes.
const QString kGothic = QStringLiteral(u"ＭＳ ゴシック");
const QString kMincho = QStringLiteral(u"ＭＳ Ｐ明朝");

// Builds an expected run; the default colour is invalid, meaning automatic.
TextRun run(const char16_t *text, const QString &face, double points, QColor colour = {}, const char *flags = "")
{
    return TextRun {QString::fromUtf16(text), face, points, colour, QString::fromLatin1(flags)};
}

// Used as the expected break entry; operator== ignores its format.
const TextRun kBreak = paragraphBreak();

// What the desktop's rich edit control writes for 日本 in ＭＳ ゴシック, 9 points, dark green.
const std::string kRichEditShape =
    R"({\rtf1\ansi\ansicpg932\deff0\deflang1033\deflangfe1041{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e;}})"
    "\r\n"
    R"({\colortbl ;\red0\green64\blue0;})"
    "\r\n"
    R"(\viewkind4\uc1\pard\lang1041\cf1\f0\fs18 \'93\'fa\'96\'7b\par)"
    "\r\n}\r\n";

// Reads into a fresh document each time, so nothing carries over between cases.
std::vector<TextRun> read(std::string_view rtf)
{
    QTextDocument doc;
    rtf::readInto(doc, rtf);
    return runsOf(doc);
}

TEST(RtfReader, ReadsWhatRichEditControlsWrote)
{
    const QColor green(0, 64, 0);
    const QColor red(255, 0, 0);
    struct Case
    {
        const char *name;
        std::string rtf;
        std::vector<TextRun> runs;
    } cases[] = {
        {"rich-edit shape", kRichEditShape, {run(u"日本", kGothic, 9, green)}},
        {"newer writer: generator group, two fonts, colours, decorations, paragraphs",
         R"({\rtf1\ansi\ansicpg932\deff0\nouicompat\deflang1033\deflangfe1041{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e;}{\f1\fswiss\fcharset0 Arial;}{\f2\fnil\fcharset128 \'82\'6c\'82\'72 \'82\'6f\'96\'be\'92\'a9;}})"
         "\r\n"
         R"({\colortbl ;\red0\green64\blue0;\red255\green0\blue0;})"
         "\r\n"
         R"({\*\generator Riched20 10.0.19041}\viewkind4\uc1 )"
         "\r\n"
         R"(\pard\sa200\sl276\slmult1\cf1\f0\fs18\lang1041 \'93\'fa\b\'96\'7b\b0\par)"
         "\r\n"
         R"(\cf2\i\f1\fs21 Tokyo\i0  \ul under\ulnone  \strike gone\strike0\cf0\f2\fs24 \'96\'be\par)"
         "\r\n"
         R"(\par)"
         "\r\n}\r\n",
         {run(u"日", kGothic, 9, green), run(u"本", kGothic, 9, green, "b"), kBreak,
          run(u"Tokyo", "Arial", 10.5, red, "i"), run(u" ", "Arial", 10.5, red), run(u"under", "Arial", 10.5, red, "u"),
          run(u" ", "Arial", 10.5, red), run(u"gone", "Arial", 10.5, red, "s"), run(u"明", kMincho, 12), kBreak}},
        {"unicode with one and two fallback bytes, negative numbers",
         R"({\rtf1\ansicpg932{\fonttbl{\f0\fcharset128 X;}}\f0\fs20 a\u8364?b\uc2\u-10179\'81\'48\u-8704\'81\'48c\uc1\u26085?})",
         {run(u"a€b\U0001F600c日", "X", 10)}},
        {"nested groups restore the outer format; \\plain resets it",
         R"({\rtf1{\fonttbl{\f0\fcharset128 X;}{\f1\fcharset128 Y;}}\f0\fs20{\b bold {\i both}\f1  y}x\b\i\plain z})",
         {run(u"bold ", "X", 10, {}, "b"), run(u"both", "X", 10, {}, "bi"), run(u" y", "Y", 10, {}, "b"),
          run(u"x", "X", 10), run(u"z", "X", 12)}},
        {"unknown and starred destinations are skipped, field results kept",
         R"({\rtf1{\fonttbl{\f0\fcharset128 X;{\*\falt Alt}}}{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}})"
         R"({\*\unknown {nested} junk}{\pict\pngblip\bin4 }}}} 89ab}{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}\f0 t})",
         {run(u"linkt", "X", 12)}},
        {"font table without inner groups, \\deff picks the default face",
         R"({\rtf1\deff1{\fonttbl\f0\fnil Zero;\f1\fnil\fcharset128 One;}\fs22 a\tab b\line c})",
         {run(u"a\tb\u2028c", "One", 11)}},
        {"half-width katakana, a trail byte that is a backslash, escaped braces",
         R"({\rtf1{\fonttbl{\f0\fcharset128 X;}}\f0 \'d2\'d3\'83\'5c\\\{\}})", {run(u"ﾒﾓソ\\{}", "X", 12)}},
        {"a western font's bytes are Windows-1252", R"({\rtf1{\fonttbl{\f0\fcharset0 Arial;}}\f0 caf\'e9 \'80})",
         {run(u"café €", "Arial", 12)}},
        {"a lead byte waits for its trail byte across a format change",
         R"({\rtf1{\colortbl;\red255\green0\blue0;}{\fonttbl{\f0\fcharset128 X;}}\f0 a\'93\cf1\'fa})",
         {run(u"a", "X", 12), run(u"日", "X", 12, red)}},
        {"the automatic colour entry and \\cf0 leave the colour unset",
         R"({\rtf1{\fonttbl{\f0\fcharset128 X;}}{\colortbl ;\red1\green2\blue3;}\f0\cf1 a\cf0 b\cf7 c})",
         {run(u"a", "X", 12, QColor(1, 2, 3)), run(u"bc", "X", 12)}},
        {"a colour table without the automatic entry", R"({\rtf1{\fonttbl{\f0\fcharset128 X;}}{\colortbl\red255\green0\blue0;}\f0 a})",
         {run(u"a", "X", 12, red)}},
    };
    // The case name is streamed into each failure, so the failing input can be found.
    for (const Case &c : cases)
        EXPECT_EQ(read(c.rtf), c.runs) << c.name;
}

// The \fcharset128 in the font table must stay on the character format under kCharsetProperty, so
// that writing again can choose the same code page.
TEST(RtfReader, CharsetIsKeptOnTheFormat)
{
    QTextDocument doc;
    rtf::readInto(doc, kRichEditShape);
    const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
    EXPECT_EQ(f.property(rtf::kCharsetProperty).toInt(), 128);
}

// A text holding only a paragraph mark replaces "old" with an empty document. Its one block still
// takes face X, 9 points (\fs18 is in half points) and the colour, ready for typing.
TEST(RtfReader, EmptyDocumentKeepsTheFormatForTyping)
{
    QTextDocument doc;
    doc.setPlainText(u"old"_qs);
    rtf::readInto(doc, R"({\rtf1{\fonttbl{\f0\fcharset128 X;}}{\colortbl ;\red0\green64\blue0;}\cf1\f0\fs18\par})");
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(runOf(u""_qs, doc.begin().charFormat()), run(u"", "X", 9, QColor(0, 64, 0)));
}

// A paragraph left empty at the top keeps the format the text gave it, as every later empty paragraph does:
// written again it names the text's face, never the face of the document that read it.
TEST(RtfReader, AnEmptyFirstParagraphKeepsItsFormat)
{
    const std::string stored
        = R"({\rtf1{\fonttbl{\f0\fcharset128 X;}}{\colortbl ;\red0\green64\blue0;}\cf1\f0\fs18\par x\par})";
    QTextDocument doc;
    doc.setDefaultFont(QFont(u"Elsewhere"_qs));
    rtf::readInto(doc, stored);
    ASSERT_EQ(doc.toPlainText(), u"\nx"_qs);
    EXPECT_EQ(runOf(u""_qs, doc.begin().charFormat()), run(u"", "X", 9, QColor(0, 64, 0)));
    // Writing must take the face from the paragraph's format, not from the document's default
    // font.
    const std::string written = rtf::write(doc);
    EXPECT_EQ(written.find("Elsewhere"), std::string::npos) << written;
    // The empty paragraph's format words come straight before its \par.
    EXPECT_NE(written.find("\\cf1\\f0\\fs18\\par\r\n"), std::string::npos) << written;
    // The page builder's own text reads it alike.
    rtf::RunText text;
    ASSERT_TRUE(text.readInto(stored));
    // RunText writes the same bytes as the document does when given the same default font.
    EXPECT_EQ(text.write(QFont(u"Elsewhere"_qs)), written);
}

// Input that is not RTF is taken as CP932 text, with CR LF becoming one paragraph break.
TEST(RtfReader, PlainTextIsReadAsText)
{
    QTextDocument doc;
    rtf::readInto(doc, cp932::encode(u"一行目\r\n二行目"));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral(u"一行目\n二行目"));
    // Empty input leaves an empty document, not the previous text.
    rtf::readInto(doc, "");
    EXPECT_TRUE(doc.isEmpty());
}

// The previous content cannot be undone, yet undo stays enabled for later edits.
TEST(RtfReader, ReplacingTheContentCannotBeUndone)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(u"typed"_qs);
    rtf::readInto(doc, kRichEditShape);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral(u"日本"));
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
}

TEST(RtfReader, MalformedInputKeepsWhatCanBeRead)
{
    struct Case
    {
        const char *name;
        std::string rtf;
        QString text; // null: only that nothing crashes or hangs
    } cases[] = {
        {"unclosed group", R"({\rtf1 abc)", u"abc"_qs},
        {"text after the document's end", R"({\rtf1 abc}}} def)", u"abc"_qs},
        {"truncated escape at the end", R"({\rtf1 abc\')", u"abc"_qs},
        {"half an escape", R"({\rtf1 abc\'8)", u"abc"_qs},
        {"escape with no hex digits", R"({\rtf1 a\'zzb})", u"azzb"_qs},
        {"lone lead byte at the end", R"({\rtf1 a\'93})", u"a\uFFFD"_qs},
        {"backslash at the very end", "{\\rtf1 a\\", u"a"_qs},
        {"huge numbers", R"({\rtf1\fs99999999999999999999999\cf-99999999999999\u999999999999?x\uc99999999999 y})", u"xy"_qs},
        {"huge \\bin length", R"({\rtf1 a\bin99999999999 b})", u"a"_qs},
        {"negative \\bin length", R"({\rtf1 a\bin-5 b})", u"ab"_qs},
        {"colour and font that do not exist", R"({\rtf1\f9\cf5 x})", u"x"_qs},
        {"font table cut short", R"({\rtf1{\fonttbl{\f0\fcharset128 Bro)", u""_qs},
        {"stray closing braces first", R"(}}{\rtf1 a})", QString()},
        {"very long control word", "{\\rtf1 \\" + std::string(100000, 'a') + " x}", u"x"_qs},
        {"deep nesting", "{\\rtf1 " + std::string(200000, '{') + "deep" + std::string(200000, '}') + " after}",
         u"deep after"_qs},
        {"unicode fallback cut by a group", R"({\rtf1\uc5\u26085{x}y})", u"日xy"_qs},
        {"control bytes and NULs", std::string("{\\rtf1 a\0\x01\x7f" "b}", 13), u"a\x7f" "b"_qs},
    };
    // Each case gets a fresh document, so an earlier case's leftovers cannot mask a failure.
    for (const Case &c : cases) {
        QTextDocument doc;
        rtf::readInto(doc, c.rtf);
        // Cases with a null text only have to get through the reading.
        if (!c.text.isNull()) {
            EXPECT_EQ(doc.toPlainText(), c.text) << c.name;
        }
    }
}

// First every byte value 0 to 255 follows a bare header. Then 3000 rounds apply random edits to
// kRichEditShape.
TEST(RtfReader, RandomDamageNeverCrashes)
{
    std::string binary = "{\\rtf1 ";
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    QTextDocument doc;
    rtf::readInto(doc, binary);

    // A fixed seed makes every round repeat exactly, so a failing input can be reproduced.
    std::mt19937 random(20261212);
    const std::string alphabet = "{}\\'*;0123456789-abfsu \x82\x93\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string rtf = kRichEditShape;
        // Between 1 and 8 edits per round, each applied to the result of the last.
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % rtf.size();
            // An edit erases 1 to 6 bytes, inserts one byte from the alphabet, or cuts the text
            // after position at.
            switch (random() % 3) {
            case 0:
                rtf.erase(at, 1 + random() % 6);
                break;
            case 1:
                rtf.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            default:
                rtf.resize(at + 1);
                break;
            }
            // The next edit's random() % rtf.size() would divide by zero on an empty string, so
            // the text is reset to one brace.
            if (rtf.empty())
                rtf = "{";
        }
        // Each damaged text goes through all three paths: replacing, inserting at a cursor, and
        // writing what was read.
        rtf::readInto(doc, rtf);
        QTextCursor cursor(&doc);
        rtf::insertAt(cursor, rtf);
        rtf::write(doc); // whatever was read can be written again
    }
}

} // namespace

namespace {

// Weight and every decoration are set explicitly, so "" gives a format that is plainly not bold,
// italic, underlined or struck out. The colour is set only when valid, which leaves it automatic.
QTextCharFormat format(const QString &face, double points, QColor colour = {}, const char *flags = "")
{
    QTextCharFormat f;
    f.setFontFamilies({face});
    f.setFontPointSize(points);
    if (colour.isValid())
        f.setForeground(colour);
    const std::string_view fl(flags);
    f.setFontWeight(fl.find('b') != fl.npos ? QFont::Bold : QFont::Normal);
    f.setFontItalic(fl.find('i') != fl.npos);
    f.setFontUnderline(fl.find('u') != fl.npos);
    f.setFontStrikeOut(fl.find('s') != fl.npos);
    return f;
}

// A cell with everything a user can put there: Japanese and western faces, sizes with half points,
// colours, every decoration, empty paragraphs, tabs, soft line breaks, and characters CP932 cannot hold.
void fillRichCell(QTextDocument &doc)
{
    QTextCursor c(&doc);
    c.insertText(u"日本語の記事"_qs, format(kGothic, 9, QColor(0, 64, 0)));
    c.insertText(u" bold"_qs, format(kGothic, 9, QColor(0, 64, 0), "b"));
    c.insertText(u"\tｶﾅ ソ表\\{}"_qs, format(kMincho, 10.5, QColor(255, 0, 0), "iu"));
    c.insertBlock();
    c.insertBlock();
    c.insertText(u"a:::b 〜～ ¥ € ø 😀 \u2028next"_qs, format(u"Arial"_qs, 14, {}, "s"));
    c.insertText(u"face"_qs, format(u"書体〜"_qs, 8));
    // Creates a last empty block whose character format is the only thing recording Impact, 20
    // points, the colour and bold.
    c.insertBlock(QTextBlockFormat(), format(u"Impact"_qs, 20, QColor(1, 2, 3), "b"));
}

// Returns the first fault in the written RTF: an LF without a CR before it, a CR without an LF
// after it, or any byte of 0x80 or above. Returns "" when the text is all ASCII with CR LF line
// ends.
std::string lineEndProblems(const std::string &rtf)
{
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\n' && (i == 0 || rtf[i - 1] != '\r'))
            return "lone LF at " + std::to_string(i);
        if (rtf[i] == '\r' && (i + 1 == rtf.size() || rtf[i + 1] != '\n'))
            return "lone CR at " + std::to_string(i);
        if (static_cast<unsigned char>(rtf[i]) >= 0x80)
            return "raw byte at " + std::to_string(i);
    }
    return {};
}

// Byte-for-byte equality depends on the charset property being 128, as it would be after reading.
// 9 points becomes \fs18 and dark green becomes colour table entry 1.
TEST(RtfWriter, WritesTheRichEditShapeExactly)
{
    QTextDocument doc;
    QTextCharFormat f = format(kGothic, 9, QColor(0, 64, 0));
    f.setProperty(rtf::kCharsetProperty, 128);
    QTextCursor(&doc).insertText(u"日本"_qs, f);
    EXPECT_EQ(rtf::write(doc), kRichEditShape);
}

TEST(RtfWriter, RoundTripKeepsEveryCharacterAndFormat)
{
    QTextDocument doc;
    fillRichCell(doc);
    const std::string rtf = rtf::write(doc);
    // The writer must escape every non-ASCII byte and end every line with CR LF.
    EXPECT_EQ(lineEndProblems(rtf), "");

    QTextDocument back;
    rtf::readInto(back, rtf);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    // Compares merged runs, so equal formats that the reader splits differently still match.
    EXPECT_EQ(runsOf(back), runsOf(doc));
    // The empty last paragraph keeps the format typing there will take.
    EXPECT_EQ(runOf(u""_qs, back.lastBlock().charFormat()), runOf(u""_qs, doc.lastBlock().charFormat()));
    // Written again it is the same text, byte for byte.
    EXPECT_EQ(rtf::write(back), rtf);
}

TEST(RtfWriter, CharactersOutsideCp932SurviveAsUnicode)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(u"〜😀日"_qs, format(kGothic, 12));
    const std::string rtf = rtf::write(doc);
    EXPECT_NE(rtf.find(R"(\u12316?)"), std::string::npos) << rtf; // the wave dash has no exact CP932 form
    EXPECT_NE(rtf.find(R"(\u-10179?\u-8704?)"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(R"(\'93\'fa)"), std::string::npos) << rtf;
}

// Each case checks both the escape the writer chose and that reading it back gives the original
// text.
TEST(RtfWriter, EachCharacterTakesItsCodePageEscape)
{
    struct Case
    {
        QString text;
        QString face;
        int charset;
        const char *written;
    } cases[] = {
        {u"日"_qs, kGothic, 128, R"( \'93\'fa\par)"}, // two bytes
        {u"ソ"_qs, kGothic, 128, R"( \'83\'5c\par)"}, // a trail byte that is a backslash
        {u"ｱ"_qs, kGothic, 128, R"( \'b1\par)"}, // half-width katakana: one byte
        {u"a{:"_qs, kGothic, 128, R"( a\{\'3a\par)"},
        {u"日"_qs, u"Arial"_qs, 0, R"( \u26085?\par)"}, // a western face has no double-byte form
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        QTextCharFormat f = format(c.face, 9);
        f.setProperty(rtf::kCharsetProperty, c.charset);
        QTextCursor(&doc).insertText(c.text, f);
        const std::string rtf = rtf::write(doc);
        EXPECT_NE(rtf.find(c.written), std::string::npos) << c.written << "\n" << rtf;
        QTextDocument back;
        rtf::readInto(back, rtf);
        EXPECT_EQ(back.toPlainText(), c.text);
    }
}

// Colours enter the table in order of first use, and a repeated colour reuses its index. Here
// 0x12, 0x34, 0x56 become entry 1 (18, 52, 86) and dark green entry 2. Uncoloured "b" gets \cf0,
// the automatic entry that the leading ';' stands for.
TEST(RtfWriter, ColourTableEntriesAreTheShapeTheLoaderLooksFor)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(u"a"_qs, format(kGothic, 9, QColor(0x12, 0x34, 0x56)));
    c.insertText(u"b"_qs, format(kGothic, 9));
    c.insertText(u"c"_qs, format(kGothic, 9, QColor(0, 64, 0)));
    c.insertText(u"d"_qs, format(kGothic, 9, QColor(0x12, 0x34, 0x56)));
    const std::string rtf = rtf::write(doc);
    EXPECT_NE(rtf.find("{\\colortbl ;\\red18\\green52\\blue86;\\red0\\green64\\blue0;}\r\n"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\cf1\\f0\\fs18 a\\cf0 b\\cf2 c\\cf1 d\\par"), std::string::npos) << rtf;
}

// Sizes are doubled and rounded to the nearest half point: 10.5 gives 21, 6.8 gives 13.6 and so
// 14, and 6.7 gives 13.4 and so 13.
TEST(RtfWriter, SizesAreWrittenInHalfPoints)
{
    struct Case
    {
        double points;
        const char *word;
    } cases[] = {{9, "\\fs18 "}, {10.5, "\\fs21 "}, {6.8, "\\fs14 "}, {6.7, "\\fs13 "}, {72, "\\fs144 "}};
    for (const Case &c : cases) {
        QTextDocument doc;
        QTextCursor(&doc).insertText(u"x"_qs, format(kGothic, c.points));
        EXPECT_NE(rtf::write(doc).find(c.word), std::string::npos) << c.points;
    }
}

// Imitates how the data files store a cell, turning each CR LF into ":::" and back. Text or a face
// name holding ":::" must still come through unchanged.
TEST(RtfWriter, TextSurvivesTheDataFilesLineBreakMarker)
{
    QTextDocument doc;
    fillRichCell(doc);
    // A face name holding the marker as well.
    QTextCursor(&doc).insertText(u"zone"_qs, format(u"Time:::Zone"_qs, 9));
    std::string rtf = rtf::write(doc);
    // A ":::" in the written text would turn into a line break on loading.
    EXPECT_EQ(rtf.find(":::"), std::string::npos);
    // Stored: every CR LF becomes ":::"; read: every ":::" becomes CR LF again.
    std::string stored;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf.compare(i, 2, "\r\n") == 0) {
            stored += ":::";
            // Skips the LF of the pair just replaced.
            ++i;
        } else {
            stored += rtf[i];
        }
    }
    std::string loaded;
    for (std::size_t i = 0; i < stored.size();) {
        if (stored.compare(i, 3, ":::") == 0) {
            loaded += "\r\n";
            i += 3;
        } else {
            loaded += stored[i++];
        }
    }
    QTextDocument back;
    rtf::readInto(back, loaded);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_EQ(runsOf(back), runsOf(doc));
}

// An empty document is written as its format words and one \par before the closing brace. Reading
// that back empties a document that held text.
TEST(RtfWriter, EmptyDocumentIsOneParagraphMark)
{
    QTextDocument doc;
    QTextCursor(&doc).setBlockCharFormat(format(kGothic, 9, QColor(0, 64, 0)));
    const std::string rtf = rtf::write(doc);
    EXPECT_NE(rtf.find("\\cf1\\f0\\fs18\\par\r\n}\r\n"), std::string::npos) << rtf;
    QTextDocument back;
    back.setPlainText(u"old"_qs);
    rtf::readInto(back, rtf);
    EXPECT_TRUE(back.isEmpty());
}

TEST(RtfWriter, RangesAndInsertion)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(u"abc"_qs, format(kGothic, 9));
    c.insertBlock();
    c.insertText(u"def"_qs, format(kGothic, 9, {}, "b"));

    QTextDocument part;
    // Positions count the block break as one character: a=0, b=1, c=2, break=3, d=4. So the range
    // 1 to 5 covers "bc", the break and "d".
    rtf::readInto(part, rtf::write(doc, 1, 5)); // "bc", the break, "d"
    EXPECT_EQ(part.toPlainText(), u"bc\nd"_qs);
    EXPECT_EQ(runsOf(part), (std::vector<TextRun> {run(u"bc", kGothic, 9), kBreak, run(u"d", kGothic, 9, {}, "b")}));
    // An empty range writes RTF that reads as an empty document.
    rtf::readInto(part, rtf::write(doc, 2, 2));
    EXPECT_TRUE(part.isEmpty());

    // Inserted, every paragraph mark breaks the line, the closing one included: a specific day's line
    // put above an article stands on a line of its own.
    QTextDocument cell;
    QTextCursor(&cell).insertText(u"article"_qs);
    QTextCursor at(&cell);
    // kRichEditShape's closing \par becomes a real break before "article", and the cursor ends
    // after it at position 3: two characters plus the break.
    rtf::insertAt(at, kRichEditShape);
    EXPECT_EQ(cell.toPlainText(), QStringLiteral(u"日本\narticle"));
    EXPECT_EQ(at.position(), 3);
    at.setPosition(0);
    at.setPosition(2, QTextCursor::KeepAnchor);
    // Replaces the selected "日本" and keeps the break, since only two characters were selected.
    rtf::insertAt(at, rtf::write(doc, 0, 3));
    EXPECT_EQ(cell.toPlainText(), QStringLiteral(u"abc\narticle"));
    // One undo reverts the whole replacement, so each insertAt is a single undo step.
    cell.undo();
    EXPECT_EQ(cell.toPlainText(), QStringLiteral(u"日本\narticle"));
}

// The in-callback reads the cookie and leaves it empty; an empty cookie clears the document. The
// out-callback appends the written RTF after whatever the cookie already holds.
TEST(RtfStreamCallbacks, InConsumesTheCookieOutAppends)
{
    QTextDocument doc;
    doc.setPlainText(u"old"_qs);
    std::string cookie;
    RtfStreamInCallback(doc, cookie);
    EXPECT_TRUE(doc.isEmpty());

    cookie = kRichEditShape;
    RtfStreamInCallback(doc, cookie);
    EXPECT_TRUE(cookie.empty());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral(u"日本"));

    cookie = "kept";
    RtfStreamOutCallback(doc, cookie);
    EXPECT_EQ(cookie.substr(0, 4), "kept");
    EXPECT_EQ(cookie.substr(4), rtf::write(doc));
}

TEST(RtfStreamCallbacks, TypedCellTextTravelsWithItsFormat)
{
    QTextEdit cell;
    cell.show();
    cell.setCurrentCharFormat(format(kGothic, 9, QColor(0, 64, 0)));
    // The commit string reaches the edit as typed text and takes the current character format.
    QInputMethodEvent typed; // Japanese arrives from the input method, committed
    typed.setCommitString(u"今日は"_qs);
    QCoreApplication::sendEvent(&cell, &typed);
    // Return starts a new block; the typed text after it keeps the same format.
    QTest::keyClick(&cell, Qt::Key_Return);
    QTest::keyClicks(&cell, u"x:y"_qs);
    std::string out;
    RtfStreamOutCallback(*cell.document(), out);

    QTextEdit other;
    RtfStreamInCallback(*other.document(), out);
    EXPECT_EQ(other.toPlainText(), QStringLiteral(u"今日は\nx:y"));
    EXPECT_EQ(runsOf(*other.document()),
              (std::vector<TextRun> {run(u"今日は", kGothic, 9, QColor(0, 64, 0)), kBreak,
                                     run(u"x:y", kGothic, 9, QColor(0, 64, 0))}));
}

} // namespace
