#include "platform/RtfReader.h"

#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "platform/RtfReading.h"
#include "platform/RtfRunText.h"

#include <QFont>
#include <QTextBlock>
#include <algorithm>
#include <array>
#include <climits>

using rtf::codepage::Codepage;

namespace {

// Nesting kept with its own state; anything deeper (only damaged or hostile input) shares its parent's.
constexpr std::size_t kMaxDepth = 512;
constexpr int kMaxHalfPoints = 3276;
// Font and colour numbers are indexes: anything above this (no writer numbers that far) names nothing, so no
// arithmetic on a number can overflow.
constexpr int kMaxIndex = 0x7FFFFF;
constexpr int kNoFont = -2; // a font number out of range: no entry has it

int fontNumber(int param)
{
    return param >= 0 && param <= kMaxIndex ? param : kNoFont;
}

// Destinations whose content is not text of the document. Groups marked \* are skipped as well.
constexpr std::array<std::string_view, 44> kSkippedDestinations = {
    "annotation", "atnauthor", "atnid", "author", "bkmkend", "bkmkstart", "colorschememapping", "comment",
    "company", "datastore", "doccomm", "docvar", "falt", "filetbl", "fldinst", "footer", "footerf",
    "footerl", "footerr", "footnote", "generator", "header", "headerf", "headerl", "headerr", "info",
    "keywords", "latentstyles", "listoverridetable", "listtable", "nonshppict", "object", "operator",
    "pict", "pn", "pntext", "revtbl", "rsidtbl", "shp", "stylesheet", "subject", "template", "themedata",
    "title",
};

static_assert(std::is_sorted(kSkippedDestinations.begin(), kSkippedDestinations.end()));

bool isSkippedDestination(std::string_view word)
{
    return std::binary_search(kSkippedDestinations.begin(), kSkippedDestinations.end(), word);
}

constexpr std::string_view kUnderlineWords[] = {
    "ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
    "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave",
};

// What a control word does in text, found in one table: a chain of comparisons, one per known word, cost
// more than the text the words format.
enum class Word : unsigned char {
    Other, Font, FontSize, Colour, Paragraph, Bold, Italic, UnderlineNone, Underline, Strike, Plain, Unicode,
    UnicodeSkip, Character, DefaultFont, Codepage, FontTable, ColourTable, SkippedDestination,
};

struct WordInfo
{
    Word kind = Word::Other;
    char16_t character = 0; // for Word::Character
};

// The known words in a table of their own, open addressing with a hash of a few instructions: a word is
// two to eight letters, and a general-purpose string hash with its call cost more than the word's effect.
class WordTable
{
public:
    WordTable()
    {
        for (std::string_view w : kSkippedDestinations)
            add(w, {Word::SkippedDestination});
        for (std::string_view w : kUnderlineWords)
            add(w, {Word::Underline});
        const std::pair<std::string_view, Word> kinds[] = {
            {"f", Word::Font}, {"fs", Word::FontSize}, {"cf", Word::Colour}, {"par", Word::Paragraph},
            {"sect", Word::Paragraph}, {"page", Word::Paragraph}, {"row", Word::Paragraph}, {"b", Word::Bold},
            {"i", Word::Italic}, {"ulnone", Word::UnderlineNone}, {"strike", Word::Strike},
            {"striked", Word::Strike}, {"plain", Word::Plain}, {"u", Word::Unicode}, {"uc", Word::UnicodeSkip},
            {"deff", Word::DefaultFont}, {"ansicpg", Word::Codepage}, {"fonttbl", Word::FontTable},
            {"colortbl", Word::ColourTable},
        };
        for (const auto &[w, kind] : kinds)
            add(w, {kind});
        const std::pair<std::string_view, char16_t> characters[] = {
            {"tab", u'\t'}, {"cell", u'\t'}, {"line", 0x2028}, {"emdash", 0x2014}, {"endash", 0x2013},
            {"emspace", 0x2003}, {"enspace", 0x2002}, {"bullet", 0x2022}, {"lquote", 0x2018},
            {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
        };
        for (const auto &[w, c] : characters)
            add(w, {Word::Character, c});
    }

    WordInfo find(std::string_view word) const
    {
        for (std::size_t at = hash(word);; at = (at + 1) & kMask) {
            const Slot &slot = m_slots[at];
            if (slot.word.empty())
                return {};
            if (slot.word == word)
                return slot.info;
        }
    }

private:
    static constexpr std::size_t kSlots = 256; // over twice the words, so a miss ends soon
    static constexpr std::size_t kMask = kSlots - 1;

    struct Slot
    {
        std::string_view word;
        WordInfo info;
    };

    static std::size_t hash(std::string_view word)
    {
        std::size_t h = word.size();
        for (char c : word)
            h = h * 31 + static_cast<unsigned char>(c);
        return h & kMask;
    }

    // A word listed again takes its later meaning.
    void add(std::string_view word, WordInfo info)
    {
        std::size_t at = hash(word);
        while (!m_slots[at].word.empty() && m_slots[at].word != word)
            at = (at + 1) & kMask;
        m_slots[at] = {word, info};
    }

    std::array<Slot, kSlots> m_slots {};
};

WordInfo classify(std::string_view word)
{
    static const WordTable words;
    return words.find(word);
}

// rtf::hexDigit for every byte, looked up: a Japanese article is mostly \'xx pairs.
constexpr std::array<signed char, 256> kHexValue = [] {
    std::array<signed char, 256> t {};
    for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(b)] = static_cast<signed char>(b >= '0' && b <= '9'   ? b - '0'
                                                                  : b >= 'a' && b <= 'f' ? b - 'a' + 10
                                                                  : b >= 'A' && b <= 'F' ? b - 'A' + 10
                                                                                         : -1);
    return t;
}();

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A byte that is text as it stands (not a brace, not a backslash, not a line end, not a control byte).
bool isPlainTextByte(unsigned char b)
{
    return b != '\\' && b != '{' && b != '}' && b != '\r' && b != '\n' && (b >= 0x20 || b == '\t');
}

// The second byte of a CP932 pair, which can be a brace or a backslash.
bool isTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Characters no document of ours holds: a NUL would end the data file's text where it stands, and an object
// mark stands for an object that rich text here never has (the writer leaves it out). Read, they would make
// a text that writing and reading again does not give back.
bool isKeptOut(int unit)
{
    return unit == 0 || unit == 0xFFFC;
}

Codepage codepageOfCharset(int charset, Codepage documentCodepage)
{
    switch (charset) {
    case 128:
        return Codepage::Cp932;
    case 0:
    case 2: // the symbol fonts' bytes are glyph numbers; Latin-1 at least keeps them one to one
        return Codepage::Cp1252;
    default:
        return documentCodepage;
    }
}

} // namespace

RtfReader::RtfReader(std::string_view rtf) : m_in(rtf)
{
    m_groups.reserve(16);
    m_groups.emplace_back();
}

void RtfReader::read(QTextCursor &cursor, bool wholeDocument, rtf::Reading *record)
{
    m_cursor = &cursor;
    m_record = record;
    m_blockFormat = wholeDocument ? QTextBlockFormat() : cursor.blockFormat();
    m_wholeDocument = wholeDocument;
    run();
    flushText(false);
    flushRun();
    if (wholeDocument) {
        // The last \par is the document's closing mark; an empty last paragraph still keeps the format
        // it was given, so typing there continues in it.
        if (cursor.block().length() == 1)
            setBlockCharFormat(m_pendingPar ? m_parState : top().chars);
    } else if (m_pendingPar) {
        insertBlock(m_parState);
    }
    m_cursor = nullptr;
    m_record = nullptr;
}

bool RtfReader::read(rtf::RunText &target, bool wholeDocument)
{
    m_runs = &target;
    m_wholeDocument = wholeDocument;
    run();
    flushText(false);
    flushRun();
    if (wholeDocument) {
        if (target.lastBlockIsEmpty())
            target.setLastBlockFormat(runFormatOf(m_pendingPar ? m_parState : top().chars));
    } else if (m_pendingPar) {
        target.appendBlock(runFormatOf(m_parState));
    }
    m_runs = nullptr;
    return !m_unsupported;
}

std::vector<RtfReader::Prologue> &RtfReader::prologues()
{
    thread_local std::vector<Prologue> kept;
    return kept;
}

void RtfReader::forgetPrologues()
{
    prologues().clear();
}

bool RtfReader::takeUpPrologue()
{
    for (const Prologue &p : prologues()) {
        if (m_in.size() < p.bytes.size() || m_in.compare(0, p.bytes.size(), p.bytes) != 0)
            continue;
        m_pos = p.bytes.size();
        m_groups = p.groups;
        m_docCodepage = p.docCodepage;
        m_defaultFont = p.defaultFont;
        m_fonts = p.fonts;
        m_fontAt = p.fontAt;
        m_lastFontIndex = p.lastFontIndex;
        m_fontEntry = p.fontEntry;
        m_fontEntryOpen = p.fontEntryOpen;
        m_fontName = p.fontName;
        m_fontText = p.fontText;
        m_colours = p.colours;
        m_red = p.red;
        m_green = p.green;
        m_blue = p.blue;
        m_runState = p.runState;
        return true;
    }
    return false;
}

// Kept only where the state is the header's alone: nothing went to the target, nothing waits to go.
void RtfReader::keepPrologue()
{
    // A header of a few faces and colours; a larger one (no writer's) is not worth keeping.
    constexpr std::size_t kMaxBytes = 4096;
    constexpr std::size_t kKept = 4;
    if (m_emitted || !m_runText.isEmpty() || !m_runBytes.empty() || m_pendingPar || m_overflowDepth != 0
        || m_skipChars != 0 || m_unsupported || m_pos > kMaxBytes)
        return;
    Prologue p;
    p.bytes = std::string(m_in.substr(0, m_pos));
    p.groups = m_groups;
    p.docCodepage = m_docCodepage;
    p.defaultFont = m_defaultFont;
    p.fonts = m_fonts;
    p.fontAt = m_fontAt;
    p.lastFontIndex = m_lastFontIndex;
    p.fontEntry = m_fontEntry;
    p.fontEntryOpen = m_fontEntryOpen;
    p.fontName = m_fontName;
    p.fontText = m_fontText;
    p.colours = m_colours;
    p.red = m_red;
    p.green = m_green;
    p.blue = m_blue;
    p.runState = m_runState;
    std::vector<Prologue> &kept = prologues();
    if (kept.size() == kKept)
        kept.pop_back();
    // The newest first: texts come in runs of one header.
    kept.insert(kept.begin(), std::move(p));
}

void RtfReader::run()
{
    const std::size_t n = m_in.size();
    if (m_pos == 0)
        takeUpPrologue();
    while (m_pos < n && !m_done) {
        const char c = m_in[m_pos];
        if (c == '{') {
            ++m_pos;
            m_skipChars = 0;
            openGroup();
        } else if (c == '}') {
            ++m_pos;
            m_skipChars = 0;
            closeGroup();
        } else if (c == '\\') {
            ++m_pos;
            if (m_pos >= n)
                break;
            const char next = m_in[m_pos];
            if (isLetter(next)) {
                const std::size_t start = m_pos;
                while (m_pos < n && isLetter(m_in[m_pos]))
                    ++m_pos;
                const std::string_view word = m_in.substr(start, m_pos - start);
                bool hasParam = false;
                bool negative = false;
                long long value = 0;
                if (m_pos + 1 < n && m_in[m_pos] == '-' && m_in[m_pos + 1] >= '0' && m_in[m_pos + 1] <= '9') {
                    negative = true;
                    ++m_pos;
                }
                while (m_pos < n && m_in[m_pos] >= '0' && m_in[m_pos] <= '9') {
                    hasParam = true;
                    if (value < 100000000000LL) // larger numbers are clamped below, never overflow
                        value = value * 10 + (m_in[m_pos] - '0');
                    ++m_pos;
                }
                if (m_pos < n && m_in[m_pos] == ' ')
                    ++m_pos;
                if (negative)
                    value = -value;
                const int param = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
                if (word == "bin") {
                    // Binary data is skipped by its length, whatever its bytes look like.
                    const std::size_t skip = hasParam && param > 0 ? static_cast<std::size_t>(param) : 0;
                    m_pos += std::min(skip, n - m_pos);
                } else if (m_skipChars > 0) {
                    --m_skipChars;
                } else {
                    controlWord(word, hasParam, param);
                }
            } else if (next == '\'') {
                ++m_pos;
                const int hi = m_pos < n ? rtf::hexDigit(m_in[m_pos]) : -1;
                const int lo = m_pos + 1 < n ? rtf::hexDigit(m_in[m_pos + 1]) : -1;
                if (hi < 0 || lo < 0) {
                    // A broken escape is dropped with the one digit it has; what follows is read as usual.
                    m_pos += hi < 0 ? 0 : 1;
                    continue;
                }
                m_pos += 2;
                if (m_skipChars > 0) {
                    --m_skipChars;
                } else {
                    const auto b = static_cast<unsigned char>(hi * 16 + lo);
                    textByte(b);
                    // Text written as \'xx pairs (every Japanese character is two of them) is most of an
                    // article: the pairs that follow in the same run are taken in one go.
                    if (b != 0 && b != '\t' && top().destination == Destination::Text)
                        hexRun();
                }
            } else {
                ++m_pos;
                if (m_skipChars > 0)
                    --m_skipChars;
                else
                    controlSymbol(next);
            }
        } else if (c == '\r' || c == '\n') {
            ++m_pos;
        } else {
            rawText();
        }
    }
}

// The \'xx pairs from m_pos on, as far as they are text bytes of the pending run (no NUL, no tab, which
// make characters of their own). The bytes gather in a buffer of their own and join the run in pieces: a
// byte at a time, the run's string would check its room at every byte.
void RtfReader::hexRun()
{
    const std::size_t n = m_in.size();
    const auto *d = reinterpret_cast<const unsigned char *>(m_in.data());
    std::size_t pos = m_pos;
    char buffer[256];
    std::size_t used = 0;
    while (pos + 3 < n && d[pos] == '\\' && d[pos + 1] == '\'') {
        const int hi = kHexValue[d[pos + 2]];
        const int lo = kHexValue[d[pos + 3]];
        if ((hi | lo) < 0)
            break;
        const int b = hi * 16 + lo;
        if (b == 0 || b == '\t')
            break;
        if (used == sizeof buffer) {
            m_runBytes.append(buffer, used);
            used = 0;
        }
        buffer[used++] = static_cast<char>(b);
        pos += 4;
    }
    m_runBytes.append(buffer, used);
    m_pos = pos;
}

bool RtfReader::rawTextIsDoubleByte() const
{
    switch (m_groups.back().destination) {
    case Destination::Text:
        return codepageOf(m_groups.back().chars) == Codepage::Cp932;
    case Destination::FontTable:
        return codepageOfCharset(m_fontEntryOpen ? m_fontEntry.charset : -1, m_docCodepage) == Codepage::Cp932;
    default:
        return m_docCodepage == Codepage::Cp932;
    }
}

// Text bytes as they stand (not \'xx). In a double-byte code page a lead byte takes the next byte with it,
// even a brace or a backslash: that byte is the second half of a character, not RTF.
void RtfReader::rawText()
{
    const std::size_t n = m_in.size();
    const auto b = static_cast<unsigned char>(m_in[m_pos++]);
    if (!isPlainTextByte(b))
        return;
    const bool doubleByte = rawTextIsDoubleByte();
    const bool pair = doubleByte && cp932::isLeadByte(b) && m_pos < n && isTrailByte(static_cast<unsigned char>(m_in[m_pos]));
    if (m_skipChars > 0) {
        // A fallback counts its bytes.
        m_skipChars = pair ? std::max(m_skipChars - 2, 0) : m_skipChars - 1;
        m_pos += pair ? 1 : 0;
        return;
    }
    textByte(b);
    if (pair)
        textByte(static_cast<unsigned char>(m_in[m_pos++]));
    // Plain text runs are the bulk of a document: take them in one go.
    if (top().destination != Destination::Text)
        return;
    const std::size_t start = m_pos;
    while (m_pos < n) {
        const auto x = static_cast<unsigned char>(m_in[m_pos]);
        if (doubleByte && cp932::isLeadByte(x) && m_pos + 1 < n && isTrailByte(static_cast<unsigned char>(m_in[m_pos + 1]))) {
            m_pos += 2;
            continue;
        }
        if (!isPlainTextByte(x) || x == '\t')
            break;
        ++m_pos;
    }
    m_runBytes.append(m_in.substr(start, m_pos - start));
}

void RtfReader::openGroup()
{
    if (m_groups.size() >= kMaxDepth) {
        ++m_overflowDepth;
        return;
    }
    m_groups.push_back(m_groups.back());
}

void RtfReader::closeGroup()
{
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    if (m_groups.size() <= 1)
        return; // a stray brace before the document began
    if (top().destination == Destination::FontTable)
        finishFontEntry();
    if (m_groups.size() == 2) {
        m_done = true; // the document's own group is closed: anything after it is not part of it
        return;
    }
    const bool headerEnds = m_groups.size() == 3 && top().destination == Destination::ColourTable;
    m_groups.pop_back();
    if (headerEnds)
        keepPrologue();
}

void RtfReader::controlWord(std::string_view word, bool hasParam, int param)
{
    Group &g = top();
    const bool on = !hasParam || param != 0;
    switch (g.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        if (word == "f") {
            finishFontEntry();
            m_fontEntry = FontEntry();
            m_fontEntry.index = fontNumber(param);
            m_fontEntryOpen = true;
        } else if (word == "fcharset") {
            m_fontEntry.charset = param;
        } else if (word == "u") {
            const int unit = param < 0 ? param + 65536 : param;
            rtf::codepage::appendDecoded(m_fontText, m_fontName,
                                         codepageOfCharset(m_fontEntry.charset, m_docCodepage), false);
            m_fontName.clear();
            if (m_fontEntryOpen && hasParam && !isKeptOut(unit) && unit > 0 && unit <= 0xFFFF)
                m_fontText.append(QChar(static_cast<char16_t>(unit)));
            m_skipChars = g.skipAfterUnicode;
        } else if (isSkippedDestination(word) || word == "panose") {
            g.destination = Destination::Skip;
        }
        return;
    case Destination::ColourTable:
        if (word == "red")
            m_red = std::clamp(param, 0, 255);
        else if (word == "green")
            m_green = std::clamp(param, 0, 255);
        else if (word == "blue")
            m_blue = std::clamp(param, 0, 255);
        return;
    case Destination::Text:
        break;
    }

    CharState &s = g.chars;
    const WordInfo info = classify(word);
    switch (info.kind) {
    case Word::Font:
        s.font = fontNumber(param);
        break;
    case Word::FontSize:
        if (hasParam && param > 0)
            s.halfPoints = std::min(param, kMaxHalfPoints);
        break;
    case Word::Colour:
        s.colour = std::clamp(param, 0, kMaxIndex);
        break;
    case Word::Paragraph:
        paragraph();
        break;
    case Word::Bold:
        s.bold = on;
        break;
    case Word::Italic:
        s.italic = on;
        break;
    case Word::UnderlineNone:
        s.underline = false;
        break;
    case Word::Underline:
        s.underline = on;
        break;
    case Word::Strike:
        s.strike = on;
        break;
    case Word::Plain:
        s = CharState();
        break;
    case Word::Unicode:
        if (hasParam) {
            const int unit = param < 0 ? param + 65536 : param;
            if (!isKeptOut(unit) && unit > 0 && unit <= 0xFFFF) {
                const QChar ch(static_cast<char16_t>(unit));
                textChars(QStringView(&ch, 1));
            }
        }
        m_skipChars = g.skipAfterUnicode;
        break;
    case Word::UnicodeSkip:
        g.skipAfterUnicode = std::clamp(param, 0, 16);
        break;
    case Word::Character: {
        const QChar ch(info.character);
        textChars(QStringView(&ch, 1));
        break;
    }
    case Word::DefaultFont:
        m_defaultFont = fontNumber(param);
        break;
    case Word::Codepage:
        m_docCodepage = param == 1252 ? Codepage::Cp1252 : Codepage::Cp932;
        break;
    case Word::FontTable:
        g.destination = Destination::FontTable;
        m_fontEntryOpen = false;
        m_fontName.clear();
        m_fontText.clear();
        break;
    case Word::ColourTable:
        g.destination = Destination::ColourTable;
        m_colours.clear();
        m_red = m_green = m_blue = -1;
        break;
    case Word::SkippedDestination:
        g.destination = Destination::Skip;
        break;
    case Word::Other:
        break;
    }
    // Everything else (paragraph layout, languages, view settings) has no place in a cell.
}

void RtfReader::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        textByte(static_cast<unsigned char>(c));
        break;
    case '*':
        top().destination = Destination::Skip;
        break;
    case '~':
        if (top().destination == Destination::Text)
            textChars(u"\u00A0");
        break;
    case '_':
        if (top().destination == Destination::Text)
            textChars(u"\u2011");
        break;
    case '\r':
    case '\n':
        if (top().destination == Destination::Text)
            paragraph();
        break;
    case '\t':
        if (top().destination == Destination::Text)
            textChars(u"\t");
        break;
    default:
        break; // optional hyphens, index marks and unknown symbols carry no text
    }
}

void RtfReader::textByte(unsigned char b)
{
    // A NUL byte is no character in either code page, nor ever half of one: it is left out where it stands.
    if (b == 0)
        return;
    Group &g = top();
    switch (g.destination) {
    case Destination::Text:
        if (!(g.chars == m_runState)) {
            flushText(true);
            flushRun();
            m_runState = g.chars;
        }
        if (b == '\t') {
            textChars(u"\t");
            return;
        }
        m_runBytes.push_back(static_cast<char>(b));
        return;
    case Destination::FontTable:
        if (b == ';') {
            finishFontEntry();
        } else {
            if (!m_fontEntryOpen) {
                m_fontEntry = FontEntry();
                // An entry without a number follows the one before it (whose number is in range or none).
                m_fontEntry.index = m_lastFontIndex < 0 ? 0 : fontNumber(m_lastFontIndex + 1);
                m_fontEntryOpen = true;
            }
            m_fontName.push_back(static_cast<char>(b));
        }
        return;
    case Destination::ColourTable:
        if (b == ';') {
            ColourEntry e;
            if (m_red >= 0 || m_green >= 0 || m_blue >= 0)
                e.colour = QColor(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0));
            m_colours.push_back(e);
            m_red = m_green = m_blue = -1;
        }
        return;
    case Destination::Skip:
        return;
    }
}

void RtfReader::textChars(QStringView text)
{
    if (top().destination != Destination::Text)
        return;
    if (!(top().chars == m_runState)) {
        flushText(true);
        flushRun();
        m_runState = top().chars;
    }
    flushText(false);
    m_runText.append(text);
}

void RtfReader::paragraph()
{
    m_emitted = true;
    flushText(false);
    flushRun();
    if (m_pendingPar) {
        insertBlock(top().chars);
    } else if (m_wholeDocument) {
        // The first paragraph, when it ends empty, takes the format of its mark as every later empty one
        // does; left without one, it would be written again in the face of whatever document read it.
        if (m_runs) {
            if (m_runs->lastBlockIsEmpty())
                m_runs->setLastBlockFormat(runFormatOf(top().chars));
        } else if (m_cursor->block().length() == 1) {
            setBlockCharFormat(top().chars);
        }
    }
    m_pendingPar = true;
    m_parState = top().chars;
}

void RtfReader::finishFontEntry()
{
    if (!m_fontEntryOpen)
        return;
    m_fontEntryOpen = false;
    rtf::codepage::appendDecoded(m_fontText, m_fontName, codepageOfCharset(m_fontEntry.charset, m_docCodepage),
                                 false);
    m_fontName.clear();
    m_fontEntry.face = m_fontText.trimmed();
    m_fontText.clear();
    if (m_fontEntry.index == kNoFont)
        return; // a number out of range names nothing
    m_lastFontIndex = m_fontEntry.index;
    // The formats made so far named the fonts known then.
    if (!m_formats.empty())
        m_formats.clear();
    if (const std::size_t *at = m_fontAt.find(m_fontEntry.index)) {
        m_fonts[*at] = m_fontEntry;
    } else {
        m_fontAt.insert(m_fontEntry.index, m_fonts.size());
        m_fonts.push_back(m_fontEntry);
    }
}

void RtfReader::flushText(bool keepLead)
{
    if (m_runBytes.empty())
        return;
    const std::size_t kept = rtf::codepage::appendDecoded(m_runText, m_runBytes, codepageOf(m_runState), keepLead);
    m_runBytes.erase(0, m_runBytes.size() - kept);
}

void RtfReader::flushRun()
{
    if (m_runText.isEmpty())
        return;
    m_emitted = true;
    if (m_pendingPar) {
        insertBlock(m_runState);
        m_pendingPar = false;
    }
    if (m_runs) {
        // A document's insertText makes blocks of these; kept text has no such rule.
        for (QChar ch : std::as_const(m_runText)) {
            const char16_t c = ch.unicode();
            if (c == '\r' || c == '\n' || c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1)
                m_unsupported = true;
        }
        m_runs->appendText(m_runText, runFormatOf(m_runState));
    } else {
        const QTextCharFormat &format = formatOf(m_runState);
        m_cursor->insertText(m_runText, format);
        if (m_record)
            m_record->addText(m_runText, format);
    }
    m_runText.clear();
}

void RtfReader::insertBlock(const CharState &state)
{
    m_emitted = true;
    if (m_runs) {
        m_runs->appendBlock(runFormatOf(state));
        return;
    }
    const QTextCharFormat &format = formatOf(state);
    m_cursor->insertBlock(m_blockFormat, format);
    if (m_record)
        m_record->addBlock(m_blockFormat, format);
}

void RtfReader::setBlockCharFormat(const CharState &state)
{
    m_emitted = true;
    const QTextCharFormat &format = formatOf(state);
    m_cursor->setBlockCharFormat(format);
    if (m_record)
        m_record->setBlockCharFormat(format);
}

const RtfReader::FontEntry *RtfReader::font(int index) const
{
    if (index == -1)
        index = m_defaultFont;
    const std::size_t *at = m_fontAt.find(index);
    return at ? &m_fonts[*at] : nullptr;
}

Codepage RtfReader::codepageOf(const CharState &state) const
{
    const FontEntry *f = font(state.font);
    return codepageOfCharset(f ? f->charset : -1, m_docCodepage);
}

const QTextCharFormat &RtfReader::formatOf(const CharState &state)
{
    if (const QTextCharFormat *known = m_formats.find(state))
        return *known;
    QTextCharFormat f;
    if (const FontEntry *fe = font(state.font)) {
        if (!fe->face.isEmpty())
            f.setFontFamilies(QStringList {fe->face});
        if (fe->charset >= 0)
            f.setProperty(rtf::kCharsetProperty, fe->charset);
    }
    f.setFontPointSize(state.halfPoints / 2.0);
    f.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(state.italic);
    f.setFontUnderline(state.underline);
    f.setFontStrikeOut(state.strike);
    // Entry 0 is the automatic colour in every table the rich edit control writes; a table without that
    // empty entry gives its first colour to \cf0, as the format defines.
    if (state.colour >= 0 && static_cast<std::size_t>(state.colour) < m_colours.size()
        && m_colours[static_cast<std::size_t>(state.colour)].colour.isValid())
        f.setForeground(m_colours[static_cast<std::size_t>(state.colour)].colour);
    return m_formats.insert(state, std::move(f));
}

rtf::RunFormat RtfReader::runFormatOf(const CharState &state) const
{
    rtf::RunFormat f;
    f.empty = false;
    if (const FontEntry *fe = font(state.font)) {
        f.face = fe->face;
        f.charset = fe->charset;
    }
    f.halfPoints = state.halfPoints;
    f.bold = state.bold;
    f.italic = state.italic;
    f.underline = state.underline;
    f.strike = state.strike;
    if (state.colour >= 0 && static_cast<std::size_t>(state.colour) < m_colours.size()
        && m_colours[static_cast<std::size_t>(state.colour)].colour.isValid()) {
        f.hasColour = true;
        f.colour = m_colours[static_cast<std::size_t>(state.colour)].colour.rgb() & 0xFFFFFF;
    }
    return f;
}

std::size_t RtfReader::CharStateHash::operator()(const CharState &s) const noexcept
{
    std::size_t h = static_cast<std::size_t>(static_cast<unsigned>(s.font));
    h = h * 1000003u ^ static_cast<std::size_t>(s.halfPoints);
    h = h * 1000003u ^ static_cast<std::size_t>(s.colour);
    h = h * 31u ^ (s.bold ? 1u : 0u) ^ (s.italic ? 2u : 0u) ^ (s.underline ? 4u : 0u) ^ (s.strike ? 8u : 0u);
    return h;
}
