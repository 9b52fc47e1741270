#include "platform/Cp932.h"
#include "platform/InertTextEdit.h"
#include "platform/PasteCost.h"
#include "platform/RtfCodec.h"

#include <QMimeData>
#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A rich field as the cells are: it takes HTML from the clipboard.
class Field : public InertTextEdit
{
public:
    Field() { setAcceptRichText(true); }
    using InertTextEdit::insertFromMimeData;
};

// What a field's text takes in a data file row: its Shift-JIS text (a double quote doubled, as in a quoted
// field) and, for a rich field, its RTF after the header (font and colour tables), each line break kept as
// ":::".
qint64 fileBytes(const QTextEdit &field, bool rich)
{
    auto markers = [](std::string s) {
        qint64 n = static_cast<qint64>(s.size());
        for (std::size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at + 2))
            ++n;
        return n;
    };
    const std::string text = cp932::fromWidgetText(field.toPlainText());
    qint64 bytes = markers(text) + std::count(text.begin(), text.end(), '"');
    if (rich) {
        std::string rtf = rtf::write(*field.document());
        const std::size_t tables = rtf.find("}\r\n", rtf.find("{\\colortbl"));
        bytes += markers(rtf.substr(tables + 3));
    }
    return bytes;
}

} // namespace

// The source is read as the rich text parser reads it: only what it shows counts.
TEST(PasteCost, HtmlCountsTheTextItShows)
{
    struct Case
    {
        const char *what;
        QString html;
        QString shown; // without white space
    };
    const Case cases[] = {
        { "paragraphs and inline markup", QStringLiteral(u"<p>今日は<b>晴れ</b></p><p>ab:c</p>"),
            QStringLiteral(u"今日は晴れab:c") },
        { "head, title, style and script show nothing",
            QStringLiteral(u"<html><head><title>題</title><style>p { color: red }</style>"
                           u"<script>var a = 1;</script></head><body>本文</body></html>"),
            QStringLiteral(u"本文") },
        // The parser leaves out the text behind such an element that held others, up to an element it
        // knows; and a link, which has no end tag, hides all that follows.
        { "text behind an element that shows nothing",
            QStringLiteral(u"<i><title><b>題</b></title></i>隠<u>見</u>"), QStringLiteral(u"見") },
        { "a link", QStringLiteral(u"見<link rel=stylesheet href=\"a.css\">隠<p>隠</p>"),
            QStringLiteral(u"見") },
        { "a quoted attribute may hold '>'", QStringLiteral(u"<p title=\"a>b\" data-x='c>d'>文</p>"),
            QStringLiteral(u"文") },
        { "comments and declarations", QStringLiteral(u"<!DOCTYPE html><!-- 隠 > 隠 -->見"), QStringLiteral(u"見") },
        { "text between the cells of a table",
            QStringLiteral(u"<table>外<tr>外<td>一</td>外<td>二<td>三</tr></table>後"),
            QStringLiteral(u"一二三後") },
        { "numeric entities are their characters, named ones nothing",
            QStringLiteral(u"&#12354;&#x41;&amp;&nbsp;&bogus;&#x1F600;"), QStringLiteral(u"あA\U0001F600") },
        { "white space, line breaks and pictures", QStringLiteral(u"a \n\t<br>　b<img src=\"x.png\">"),
            QStringLiteral(u"ab") },
        { "a close tag of nothing open", QStringLiteral(u"<p>x</p></head></td>y"), QStringLiteral(u"xy") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool rich : { false, true })
            EXPECT_EQ(pastecost::ofHtml(c.html, rich), pastecost::ofText(c.shown, rich)) << rich;
    }
    // A character takes its Shift-JIS bytes, and in RTF at least its \'xx pairs or its \uN?.
    EXPECT_EQ(pastecost::ofText(u"aあ", false), 3);
    EXPECT_EQ(pastecost::ofText(u"aあ", true), 3 + 1 + 8);
    // A double quote is doubled in the file.
    EXPECT_EQ(pastecost::ofText(u"\"\"", false), 4);
}

// Whatever is pasted, the estimate never exceeds what its text then takes in the file: a paste is only
// refused when it could never be saved.
TEST(PasteCost, NeverCountsMoreThanThePastedTextTakesInTheFile)
{
    static const char16_t *const kText[] = { u"a", u"Z", u" ", u"\n", u"\r\n", u"\r", u"\t", u":", u"\\",
        u"{", u"}", u"ab c", u"今日は", u"ｱｲ", u"é", u"€", u"～", u"\U0001F600", u"\u0001", u"\u007F",
        u"\u00A0", u"\u3000", u"\u2028", u"\u2029", u"<", u"&", u"&amp;", u"&#12354;", u"&#x1F600;",
        u"&nbsp;", u"&bogus;", u"&#0;", u"&#xFFFC;", u"&#58;", u"\"", u"&quot;", u"," };
    static const char16_t *const kOpen[] = { u"<p>", u"<b>", u"<i>", u"<u>", u"<s>", u"<div>", u"<h1>",
        u"<span style=\"font-size:20pt; color:#ff0000; background:yellow\">", u"<font face=\"Arial\">",
        u"<sup>", u"<pre>", u"<ul>", u"<li>", u"<table border=1>", u"<tr>", u"<td>", u"<th>", u"<br>",
        u"<img src=\"x.png\">", u"<a href=\"http://e.invalid/\">", u"<!-- c > -->", u"<head>", u"<title>",
        u"<style>", u"<script>", u"<p title=\"x>y\">", u"<td colspan=2>", u"<br/>", u"<caption>" };
    static const char16_t *const kClose[] = { u"</p>", u"</b>", u"</i>", u"</div>", u"</table>", u"</tr>",
        u"</td>", u"</li>", u"</ul>", u"</head>", u"</title>", u"</style>", u"</script>", u"</span>",
        u"</a>", u"</pre>", u"</h1>" };
    QRandomGenerator random(4040);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random.bounded(static_cast<int>(n))); };
    Field fields[3]; // plain, rich, rich
    fields[0].setAcceptRichText(false);
    for (int round = 0; round < 300; ++round) {
        QString html;
        QString text;
        const int pieces = 1 + random.bounded(60);
        for (int i = 0; i < pieces; ++i) {
            switch (random.bounded(4)) {
            case 0:
                html += QString::fromUtf16(kOpen[pick(std::size(kOpen))]);
                break;
            case 1:
                html += QString::fromUtf16(kClose[pick(std::size(kClose))]);
                break;
            default: {
                const QString piece = QString::fromUtf16(kText[pick(std::size(kText))]);
                html += piece;
                text += piece;
                break;
            }
            }
        }
        SCOPED_TRACE(html.toStdString());
        {
            Field &field = fields[2];
            field.clear();
            QMimeData mime;
            mime.setHtml(html);
            mime.setText(QStringLiteral("x"));
            field.insertFromMimeData(&mime);
            EXPECT_LE(pastecost::ofHtml(html, true), fileBytes(field, true));
            EXPECT_LE(pastecost::ofHtml(html, false), fileBytes(field, false));
        }
        for (bool rich : { false, true }) {
            Field &field = fields[rich ? 1 : 0];
            field.clear();
            QMimeData mime;
            mime.setText(text);
            field.insertFromMimeData(&mime);
            EXPECT_LE(pastecost::ofText(text, rich), fileBytes(field, rich)) << rich;
        }
    }
}
