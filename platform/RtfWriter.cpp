#include "platform/RtfWriter.h"

#include "platform/RtfCodec.h"
#include "platform/RtfCodepage.h"
#include "platform/RtfRunText.h"

#include <QBrush>
#include <QFont>
#include <QTextBlock>
#include <QTextFragment>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int kMaxHalfPoints = 3276;
constexpr char kHex[] = "0123456789abcdef";

bool isCp932Charset(int charset)
{
    return charset != 0 && charset != 2;
}

// The Windows-1252 byte of a character, or 0 when it has none: a western face's name is read back in that
// code page.
unsigned char encode1252(char16_t c)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
    };
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<unsigned char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c && c != 0)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

} // namespace

RtfWriter::RtfWriter(const QTextDocument &doc) : m_doc(&doc), m_defaultFont(doc.defaultFont())
{
}

RtfWriter::RtfWriter(const rtf::RunText &text, const QFont &defaultFont) : m_runs(&text), m_defaultFont(defaultFont)
{
}

std::string RtfWriter::write(int from, int to)
{
    if (m_runs) {
        collectRuns(); // always the whole text
    } else {
        const int end = m_doc->characterCount();
        if (to < 0 || to > end)
            to = end;
        from = std::clamp(from, 0, to);
        collect(from, to);
    }

    Key first;
    bool haveFirst = false;
    for (const Piece &p : m_pieces) {
        if (p.switchFormat) {
            first = p.key;
            haveFirst = true;
            break;
        }
    }
    if (!haveFirst)
        first = keyOf(QTextCharFormat(), -1);

    m_out.reserve(256 + m_pieces.size() * 64);
    writeHeader();
    writeWord("viewkind", 4);
    writeWord("uc", 1);
    writeWord("pard");
    writeWord("lang", 1041);
    writeKey(first, nullptr);
    Key current = first;
    // Text right after text of the same key reads on as one piece would: two formats that write alike give
    // the bytes of the one format a reader makes of them.
    bool continues = false;
    for (const Piece &p : m_pieces) {
        if (p.switchFormat && !(p.key == current)) {
            writeKey(p.key, &current);
            current = p.key;
            continues = false;
        }
        if (!p.text.isEmpty()) {
            writeText(p.text, m_faces[static_cast<std::size_t>(current.face)], continues);
            continues = true;
        }
        if (p.paragraphEnd) {
            m_out += "\\par\r\n";
            m_needSpace = false;
            continues = false;
        }
    }
    m_out += "}\r\n";
    return std::move(m_out);
}

void RtfWriter::collect(int from, int to)
{
    for (QTextBlock block = m_doc->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        bool hasText = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = fragment.position();
            const int stop = start + fragment.length();
            const int s = std::max(start, from);
            const int e = std::min(stop, to);
            if (s >= e)
                continue;
            Piece piece;
            piece.key = keyOf(fragment.charFormat(), fragment.charFormatIndex());
            piece.text = fragment.text();
            if (s != start || e != stop)
                piece.text = piece.text.mid(s - start, e - s);
            hasText = true;
            m_pieces.push_back(std::move(piece));
        }
        const int separator = block.position() + block.length() - 1;
        if (separator >= from && separator < to) {
            Piece piece;
            piece.paragraphEnd = true;
            // An empty paragraph keeps its own format, the one typing there would take.
            piece.switchFormat = !hasText && block.length() == 1;
            if (piece.switchFormat)
                piece.key = keyOf(block.charFormat(), block.charFormatIndex());
            m_pieces.push_back(std::move(piece));
        }
    }
}

// The pieces a document holding the same characters and formats would give: its fragments, and its
// paragraph ends with the block's own format where the block is empty.
void RtfWriter::collectRuns()
{
    const rtf::RunFormat *blockFormat = &m_runs->firstBlockFormat();
    bool blockHasText = false;
    // A document shows neighbouring text of one format within a block as one fragment, and the writer
    // spaces text from a control word only where a piece starts.
    const rtf::RunFormat *lastFormat = nullptr;
    auto paragraphEnd = [&] {
        Piece piece;
        piece.paragraphEnd = true;
        piece.switchFormat = !blockHasText;
        if (piece.switchFormat)
            piece.key = keyOf(*blockFormat);
        m_pieces.push_back(std::move(piece));
    };
    for (const rtf::RunText::Run &run : m_runs->runs()) {
        const QString &text = run.text;
        qsizetype start = 0;
        while (start <= text.size()) {
            // The next paragraph break, found by the string's own search: runs of an article are long.
            const qsizetype found = QStringView(text).indexOf(QChar(QChar::ParagraphSeparator), start);
            const bool end = found < 0;
            const qsizetype i = end ? text.size() : found;
            if (i > start) {
                if (lastFormat && *lastFormat == run.format) {
                    m_pieces.back().text += QStringView(text).mid(start, i - start);
                } else {
                    Piece piece;
                    piece.key = keyOf(run.format);
                    piece.text = start == 0 && end ? text : text.mid(start, i - start);
                    m_pieces.push_back(std::move(piece));
                    lastFormat = &run.format;
                }
                blockHasText = true;
            }
            if (!end) {
                lastFormat = nullptr;
                paragraphEnd();
                blockFormat = &run.format;
                blockHasText = false;
            }
            start = i + 1;
        }
    }
    paragraphEnd(); // the document's closing mark
}

int RtfWriter::faceIndex(const QString &name, int charset)
{
    const std::pair<QString, int> faceKey(name, charset);
    if (const int *known = m_faceAt.find(faceKey))
        return *known;
    const int at = m_faceAt.insert(faceKey, static_cast<int>(m_faces.size()));
    m_faces.push_back(Face {name, charset});
    return at;
}

int RtfWriter::colourIndex(QRgb rgb)
{
    if (const int *known = m_colourAt.find(rgb))
        return *known;
    const int at = m_colourAt.insert(rgb, static_cast<int>(m_colours.size()) + 1);
    m_colours.push_back(rgb);
    return at;
}

// The key keyOf(QTextCharFormat) gives for the format the reader makes from the same state (an empty
// format takes everything from the default font).
RtfWriter::Key RtfWriter::keyOf(const rtf::RunFormat &format)
{
    Key key;
    if (format.empty) {
        key = keyOf(QTextCharFormat(), -1);
        return key;
    }
    key.face = faceIndex(format.face.isEmpty() ? m_defaultFont.family() : format.face,
                         format.charset >= 0 ? std::clamp(format.charset, 0, 255) : 128);
    key.halfPoints = std::clamp(format.halfPoints, 1, kMaxHalfPoints);
    if (format.hasColour)
        key.colour = colourIndex(format.colour & 0xFFFFFF);
    key.bold = format.bold;
    key.italic = format.italic;
    key.underline = format.underline;
    key.strike = format.strike;
    return key;
}

RtfWriter::Key RtfWriter::keyOf(const QTextCharFormat &format, int formatIndex)
{
    if (formatIndex >= 0) {
        if (const Key *known = m_keyCache.find(formatIndex))
            return *known;
    }

    Key key;
    Face face;
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    face.name = families.isEmpty() ? m_defaultFont.family() : families.first();
    const QVariant charset = format.property(rtf::kCharsetProperty);
    if (charset.isValid())
        face.charset = std::clamp(charset.toInt(), 0, 255);
    key.face = faceIndex(face.name, face.charset);

    double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : m_defaultFont.pointSizeF();
    if (!(points > 0))
        points = 12;
    key.halfPoints = std::clamp(static_cast<int>(std::lround(points * 2)), 1, kMaxHalfPoints);

    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
        key.colour = colourIndex(format.foreground().color().rgb() & 0xFFFFFF);
    }

    key.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::Bold
                                                           : m_defaultFont.weight() >= QFont::Bold;
    key.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : m_defaultFont.italic();
    if (format.hasProperty(QTextFormat::TextUnderlineStyle))
        key.underline = format.underlineStyle() != QTextCharFormat::NoUnderline;
    else if (format.hasProperty(QTextFormat::FontUnderline))
        key.underline = format.boolProperty(QTextFormat::FontUnderline);
    else
        key.underline = m_defaultFont.underline();
    key.strike = format.hasProperty(QTextFormat::FontStrikeOut) ? format.fontStrikeOut() : m_defaultFont.strikeOut();

    if (formatIndex >= 0)
        m_keyCache.insert(formatIndex, key);
    return key;
}

void RtfWriter::writeHeader()
{
    if (m_faces.empty())
        m_faces.push_back(Face {m_defaultFont.family(), 128});
    m_out += "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl";
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        m_out += "{";
        writeWord("f", static_cast<int>(i));
        writeWord("fnil");
        writeWord("fcharset", m_faces[i].charset);
        m_out += ' ';
        m_needSpace = false;
        // Every byte of a double-byte character is written as \'xx, so a trail byte can never be read as
        // a backslash, a brace or the ';' that ends the name. A western face's name is read in Windows-1252:
        // its other characters go as \uN. A ';' of the name itself goes as \uN too: as a byte, escaped or
        // not, it ends the name, and the rest would be lost at every save. A ':' goes as \'3a, as in the
        // text, so that no ":::" stands in the RTF for the data files to take for a line break.
        const bool cp932 = isCp932Charset(m_faces[i].charset);
        for (QChar ch : m_faces[i].name) {
            const char16_t c = ch.unicode();
            const unsigned bytes = c < 0x80 ? c : cp932 ? rtf::codepage::encode932(c) : encode1252(c);
            if (c < 0x20 || c == ';' || bytes == 0) {
                writeUnicode(c);
            } else if (c < 0x80) {
                if (c == '\\' || c == '{' || c == '}' || c == ':')
                    writeHexByte(static_cast<unsigned char>(c));
                else
                    m_out += static_cast<char>(c);
            } else {
                if (bytes > 0xFF)
                    writeHexByte(static_cast<unsigned char>(bytes >> 8));
                writeHexByte(static_cast<unsigned char>(bytes & 0xFF));
            }
        }
        m_out += ";}";
    }
    m_out += "}\r\n{\\colortbl ;";
    for (QRgb c : m_colours) {
        writeWord("red", qRed(c));
        writeWord("green", qGreen(c));
        writeWord("blue", qBlue(c));
        m_out += ';';
    }
    m_out += "}\r\n";
    m_needSpace = false;
}

void RtfWriter::writeKey(const Key &key, const Key *previous)
{
    // The first run states face and size always, and whatever differs from a reader's defaults.
    const Key start {-1, -1, 0, false, false, false, false};
    const Key &old = previous ? *previous : start;
    if (key.colour != old.colour)
        writeWord("cf", key.colour);
    if (key.face != old.face)
        writeWord("f", key.face);
    if (key.halfPoints != old.halfPoints)
        writeWord("fs", key.halfPoints);
    if (key.bold != old.bold)
        key.bold ? writeWord("b") : writeWord("b", 0);
    if (key.italic != old.italic)
        key.italic ? writeWord("i") : writeWord("i", 0);
    if (key.underline != old.underline)
        writeWord(key.underline ? "ul" : "ulnone");
    if (key.strike != old.strike)
        key.strike ? writeWord("strike") : writeWord("strike", 0);
}

namespace {

// Writers of the text's escapes into a buffer with room for them: the text is most of the output, and an
// append per byte would check the string's room at every one.
char *putWord(char *o, std::string_view word)
{
    *o++ = '\\';
    return std::copy(word.begin(), word.end(), o);
}

char *putHexByte(char *o, unsigned b)
{
    *o++ = '\\';
    *o++ = '\'';
    *o++ = kHex[(b >> 4) & 0xF];
    *o++ = kHex[b & 0xF];
    return o;
}

// A UTF-16 unit as \uN?, N negative from 0x8000 on: at most nine bytes.
char *putUnicode(char *o, char16_t c)
{
    o = putWord(o, "u");
    return std::to_chars(o, o + 8, c >= 0x8000 ? static_cast<int>(c) - 65536 : static_cast<int>(c)).ptr;
}

constexpr std::string_view kParagraph = "\\par\r\n";

} // namespace

void RtfWriter::writeText(QStringView text, const Face &face, bool continues)
{
    // Looked up once: the table is made on its first use, which every lookup would check again.
    const quint16 *encode = isCp932Charset(face.charset) ? rtf::codepage::encode932Table() : nullptr;
    // The bytes gather in a buffer that joins the output whenever it may lack room for the longest form of
    // a character (\uN? of a unit, nine bytes, or a space before it).
    constexpr std::ptrdiff_t kMostPerCharacter = 10;
    char buffer[1024];
    char *o = buffer;
    const char *const full = buffer + sizeof buffer - kMostPerCharacter;
    bool needSpace = m_needSpace;
    // Text always stands one space apart from the control words before it, as the rich edit control
    // writes it, even where the text starts with an escape.
    if (needSpace && !continues) {
        *o++ = ' ';
        needSpace = false;
    }
    for (QChar ch : text) {
        if (o > full) {
            m_out.append(buffer, o);
            o = buffer;
        }
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            switch (c) {
            case '\\':
            case '{':
            case '}':
                *o++ = '\\';
                *o++ = static_cast<char>(c);
                needSpace = false;
                continue;
            case ':':
                // The data files store each CR LF of the RTF as ":::" and turn every ":::" back into CR LF
                // when they read it; text written as it stands could not survive that.
                o = putHexByte(o, ':');
                needSpace = false;
                continue;
            case '\t':
                o = putWord(o, "tab");
                needSpace = true;
                continue;
            case '\r':
            case '\n':
                o = std::copy(kParagraph.begin(), kParagraph.end(), o);
                needSpace = false;
                continue;
            default:
                if (c < 0x20) {
                    // A control character has no RTF word of its own; as \uN it comes back as it was.
                    o = putUnicode(o, c);
                    *o++ = '?';
                    needSpace = false;
                    continue;
                }
                if (needSpace) {
                    *o++ = ' ';
                    needSpace = false;
                }
                *o++ = static_cast<char>(c);
                continue;
            }
        }
        if (c == 0x2028) {
            o = putWord(o, "line");
            needSpace = true;
            continue;
        }
        if (c == 0x2029) {
            o = std::copy(kParagraph.begin(), kParagraph.end(), o);
            needSpace = false;
            continue;
        }
        if (c == 0xFFFC)
            continue; // an embedded object has no text
        const unsigned bytes = encode ? encode[c] : 0;
        if (bytes > 0xFF) {
            // Most of an article: a double-byte character, its two \'xx.
            o = putHexByte(putHexByte(o, bytes >> 8), bytes & 0xFF);
        } else if (bytes != 0) {
            o = putHexByte(o, bytes);
        } else {
            // A character without a form in the font's code page survives as its UTF-16 unit.
            o = putUnicode(o, c);
            *o++ = '?';
        }
        needSpace = false;
    }
    m_out.append(buffer, o);
    m_needSpace = needSpace;
}

void RtfWriter::writeUnicode(char16_t c)
{
    writeWord("u", c >= 0x8000 ? static_cast<int>(c) - 65536 : static_cast<int>(c));
    m_out += '?';
    m_needSpace = false;
}

void RtfWriter::writeWord(std::string_view word)
{
    m_out += '\\';
    m_out += word;
    m_needSpace = true;
}

void RtfWriter::writeWord(std::string_view word, int param)
{
    m_out += '\\';
    m_out += word;
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, param);
    m_out.append(buf, r.ptr);
    m_needSpace = true;
}

void RtfWriter::writeHexByte(unsigned char b)
{
    const char escape[4] = { '\\', '\'', kHex[b >> 4], kHex[b & 0xF] };
    m_out.append(escape, sizeof escape);
    m_needSpace = false;
}

namespace rtf {

int leastBytes(char16_t c)
{
    if (c < 0x80) {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            return 2;
        case ':':
        case '\t':
            return 4; // \'3a, \tab
        case '\r':
        case '\n':
            return 6; // \par CR LF
        default:
            return c < 0x20 ? 4 : 1; // \uN? at the least
        }
    }
    if (c == 0x2028)
        return 5; // \line
    if (c == 0x2029)
        return 6;
    if (c == 0xFFFC)
        return 0;
    // A face of a western character set has no \'xx form for it: \uN?, with N negative from 0x8000 on.
    const int n = c >= 0x8000 ? static_cast<int>(c) - 65536 : static_cast<int>(c);
    int unicode = n < 0 ? 4 : 3; // \u, the sign, ?
    for (int v = n < 0 ? -n : n; v > 0; v /= 10)
        ++unicode;
    const unsigned bytes = codepage::encode932(c);
    const int sjis = bytes == 0 ? unicode : bytes > 0xFF ? 8 : 4;
    return std::min(unicode, sjis);
}

} // namespace rtf
