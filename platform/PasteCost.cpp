#include "platform/PasteCost.h"

#include "platform/RtfCodec.h"
#include "platform/RtfCodepage.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// A line break is CR LF in the text and in the RTF, and the data file keeps each CR LF as ":::".
constexpr int kPlainBreak = 3;
constexpr int kRichBreak = 7; // \par:::

// A character the data file never receives (see storable::isStrayControl).
bool isStray(char16_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

// The bytes of every UTF-16 unit, worked out once: a paste of millions of characters is counted at a
// lookup each.
struct UnitCosts
{
    std::array<quint8, 0x10000> plain {};
    std::array<quint8, 0x10000> rtf {};
    std::array<bool, 0x10000> space {};

    UnitCosts()
    {
        for (char32_t u = 0; u < 0x10000; ++u) {
            const auto c = static_cast<char16_t>(u);
            const auto at = static_cast<std::size_t>(u);
            space[at] = QChar::isSpace(u);
            if (isStray(c) || c == '\r' || c == 0xFFFC)
                continue;
            if (c == '\n' || c == 0x2029) {
                plain[at] = kPlainBreak;
                rtf[at] = kRichBreak;
                continue;
            }
            // The second half of a surrogate pair: the pair is one character, one '?' at the least. A double
            // quote goes into the file doubled, in the quotes around its field.
            plain[at] = QChar::isLowSurrogate(u) ? 0 : c == '"' || rtf::codepage::encode932(c) > 0xFF ? 2 : 1;
            rtf[at] = static_cast<quint8>(rtf::leastBytes(c));
        }
    }
};

const UnitCosts &unitCosts()
{
    static const UnitCosts costs;
    return costs;
}

// The elements the reading below keeps track of: those whose content the parser shows nowhere (a link,
// having no end tag, hides all behind it), those that make a table's shape (text right inside them, outside
// a cell, counts nothing) and those that hold a table's text.
enum class Kind { Other, Hides, Shape, Row, Cell };

struct Element
{
    std::u16string_view name;
    Kind kind;
};

constexpr Element kTracked[] = { { u"caption", Kind::Cell }, { u"head", Kind::Hides },
    { u"link", Kind::Hides }, { u"script", Kind::Hides }, { u"style", Kind::Hides }, { u"table", Kind::Shape },
    { u"tbody", Kind::Shape }, { u"td", Kind::Cell }, { u"tfoot", Kind::Shape }, { u"th", Kind::Cell },
    { u"thead", Kind::Shape }, { u"title", Kind::Hides }, { u"tr", Kind::Row } };

// The elements the parser knows; any other takes how it shows from the text before it.
bool known(std::u16string_view name)
{
    static constexpr std::u16string_view kKnown[] = { u"a", u"address", u"b", u"big", u"blockquote", u"body",
        u"br", u"caption", u"center", u"cite", u"code", u"dd", u"dfn", u"div", u"dl", u"dt", u"em", u"font",
        u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"head", u"hr", u"html", u"i", u"img", u"kbd", u"li",
        u"link", u"meta", u"nobr", u"ol", u"p", u"pre", u"qt", u"s", u"samp", u"script", u"small", u"span",
        u"strong", u"style", u"sub", u"sup", u"table", u"tbody", u"td", u"tfoot", u"th", u"thead", u"title",
        u"tr", u"tt", u"u", u"ul", u"var" };
    return std::binary_search(std::begin(kKnown), std::end(kKnown), name);
}

// Reads the HTML source as the rich text parser does, far enough to tell which characters are text and
// in which element they stand.
class HtmlText
{
public:
    HtmlText(QStringView html, bool rich)
        : m_s(html.utf16())
        , m_n(html.size())
        , m_costs(rich ? unitCosts().rtf.data() : nullptr)
    { }

    qint64 cost()
    {
        const UnitCosts &u = unitCosts();
        qint64 total = 0;
        while (m_pos < m_n) {
            const char16_t c = m_s[m_pos++];
            if (c == '<') {
                tag();
            } else if (c == '&') {
                const char32_t e = entity();
                if (m_shown && e != 0 && !QChar::isSpace(e)) {
                    if (QChar::requiresSurrogates(e))
                        total += unitBytes(QChar::highSurrogate(e)) + unitBytes(QChar::lowSurrogate(e));
                    else
                        total += unitBytes(static_cast<char16_t>(e));
                }
            } else if (m_shown) {
                if (!u.space[c])
                    total += unitBytes(c);
            }
        }
        return total;
    }

private:
    int unitBytes(char16_t c) const { return unitCosts().plain[c] + (m_costs ? m_costs[c] : 0); }
    bool at(char16_t c, qsizetype ahead = 0) const { return m_pos + ahead < m_n && m_s[m_pos + ahead] == c; }
    bool atSpace() const { return m_pos < m_n && unitCosts().space[m_s[m_pos]]; }
    void eatSpace()
    {
        while (atSpace() && m_s[m_pos] != 0x2029)
            ++m_pos;
    }
    void skipPast(char16_t c)
    {
        while (m_pos < m_n && m_s[m_pos++] != c) { }
    }

    // After the open elements changed: is text here shown?
    void judge()
    {
        m_shown = m_hidden == 0 && !m_afterHidden;
        if (!m_shown)
            return;
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            if (it->kind == Kind::Cell)
                return;
            if (it->kind == Kind::Shape || it->kind == Kind::Row) {
                m_shown = false;
                return;
            }
        }
    }

    // An entity after '&': the character it stands for when it is a number, 0 for a name or for a '&'
    // that begins none (then the parser takes the '&' as text and reads on behind it; it is left out here).
    char32_t entity()
    {
        const qsizetype from = m_pos;
        qsizetype end = from;
        while (end < m_n && end - from < 9 && m_s[end] != u';' && !unitCosts().space[m_s[end]])
            ++end;
        if (end >= m_n || m_s[end] != u';' || end == from)
            return 0;
        m_pos = end + 1;
        QStringView name(m_s + from, end - from);
        if (name.size() < 2 || name[0] != QChar(u'#'))
            return 0;
        name = name.mid(1);
        int base = 10;
        if (name[0] == QChar(u'x') || name[0] == QChar(u'X')) {
            name = name.mid(1);
            base = 16;
        }
        bool ok = false;
        const uint code = name.toUInt(&ok, base);
        if (!ok || code == 0)
            return 0;
        return code > 0x10FFFF ? 0 : code;
    }

    // A word of a tag: quoted (its content), or up to a space or a character that ends it.
    std::u16string_view word()
    {
        qsizetype from = m_pos;
        qsizetype to = m_pos;
        if (at(u'"')) {
            from = ++m_pos;
            skipPast(u'"');
            to = std::max(from, m_pos - 1);
        } else if (at(u'\'')) {
            from = ++m_pos;
            while (m_pos < m_n) {
                const char16_t c = m_s[m_pos++];
                // An escaped quote goes on with the word, as the parser reads it.
                if (c == u'\'' && m_s[m_pos - 2] != u'\\')
                    break;
            }
            to = std::max(from, m_pos - 1);
        } else {
            while (m_pos < m_n) {
                const char16_t c = m_s[m_pos];
                if (c == u'>' || (c == u'/' && at(u'>', 1)) || c == u'<' || c == u'=' || unitCosts().space[c])
                    break;
                ++m_pos;
            }
            to = m_pos;
        }
        return { reinterpret_cast<const char16_t *>(m_s + from), static_cast<std::size_t>(to - from) };
    }

    // A tag's name in lower case, or empty when it is longer than any name kept track of.
    std::u16string_view lowerName(std::u16string_view name, bool trim)
    {
        if (trim) {
            while (!name.empty() && unitCosts().space[name.front()])
                name.remove_prefix(1);
            while (!name.empty() && unitCosts().space[name.back()])
                name.remove_suffix(1);
        }
        for (const char16_t c : name) {
            if (c >= 0x80) {
                // Some letters beyond ASCII lower to ASCII ones (the Kelvin sign to 'k'), as the parser
                // lowers them.
                m_wideName = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).toLower();
                return { reinterpret_cast<const char16_t *>(m_wideName.utf16()),
                    static_cast<std::size_t>(m_wideName.size()) };
            }
        }
        if (name.size() > m_name.size())
            return {};
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char16_t c = name[i];
            m_name[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        }
        return { m_name.data(), name.size() };
    }

    static Kind kindOf(std::u16string_view name)
    {
        for (const Element &e : kTracked)
            if (e.name == name)
                return e.kind;
        return Kind::Other;
    }

    // A tag after '<'.
    void tag()
    {
        eatSpace();
        if (at(u'!')) {
            ++m_pos;
            if (at(u'-') && at(u'-', 1)) {
                const qsizetype end = QStringView(m_s, m_n).indexOf(u"-->", m_pos + 2);
                m_pos = end < 0 ? m_n : end + 3;
            } else {
                skipPast(u'>');
            }
            return;
        }
        if (at(u'/')) {
            ++m_pos;
            const std::u16string_view name = lowerName(word(), true);
            skipPast(u'>');
            close(name);
            return;
        }
        const std::u16string_view name = lowerName(word(), false);
        const bool isKnown = known(name);
        const Kind kind = kindOf(name);
        const std::u16string_view tracked = kind == Kind::Other ? std::u16string_view() : trackedName(name);
        if (atSpace()) {
            // Attributes: a quoted value may hold a '>'.
            while (m_pos < m_n) {
                eatSpace();
                if (at(u'>') || at(u'/'))
                    break;
                if (word().empty())
                    break;
                eatSpace();
                if (at(u'=')) {
                    ++m_pos;
                    eatSpace();
                    word();
                }
            }
        }
        bool selfClosed = false;
        while (m_pos < m_n && !at(u'>')) {
            if (at(u'/'))
                selfClosed = true;
            ++m_pos;
        }
        ++m_pos;
        if (isKnown)
            m_afterHidden = false;
        if (!selfClosed && kind != Kind::Other) {
            // A cell or a row is no cell's or row's child: it ends the one still open.
            if (kind == Kind::Cell || kind == Kind::Row) {
                while (!m_open.empty()
                    && (m_open.back().kind == Kind::Cell
                        || (kind == Kind::Row && m_open.back().kind == Kind::Row)))
                    m_open.pop_back();
            }
            m_open.push_back({ tracked, kind });
            if (kind == Kind::Hides)
                ++m_hidden;
        }
        judge();
    }

    // The name of a tracked element as the table spells it, which outlives the name buffer.
    static std::u16string_view trackedName(std::u16string_view name)
    {
        for (const Element &e : kTracked)
            if (e.name == name)
                return e.name;
        return {};
    }

    // A close tag ends the innermost open element of its name and all inside it; one that closes nothing
    // kept track of is passed over (the parser may close more: it then shows more, never less).
    void close(std::u16string_view name)
    {
        if (name.empty())
            return;
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            if (it->name != name)
                continue;
            const auto keep = static_cast<std::size_t>(std::distance(it, m_open.rend()) - 1);
            while (m_open.size() > keep) {
                if (m_open.back().kind == Kind::Hides) {
                    --m_hidden;
                    // The parser may take the text behind an element that shows nothing for part of it
                    // (when the element held other elements), up to the next element it knows: that text
                    // counts nothing.
                    m_afterHidden = true;
                }
                m_open.pop_back();
            }
            break;
        }
        judge();
    }

    const char16_t *m_s;
    qsizetype m_n;
    const quint8 *m_costs; // the RTF bytes of each unit, for a rich field
    qsizetype m_pos = 0;
    std::vector<Element> m_open; // the open elements kept track of, outermost first
    int m_hidden = 0;
    bool m_afterHidden = false;
    bool m_shown = true;
    std::array<char16_t, 12> m_name {};
    QString m_wideName;
};

} // namespace

namespace pastecost {

qint64 ofText(QStringView text, bool rich)
{
    const UnitCosts &u = unitCosts();
    qint64 total = 0;
    const char16_t *c = text.utf16();
    for (const char16_t *end = c + text.size(); c != end; ++c)
        total += u.plain[*c] + (rich ? u.rtf[*c] : 0);
    return total;
}

qint64 ofHtml(QStringView html, bool rich)
{
    return HtmlText(html, rich).cost();
}

} // namespace pastecost
