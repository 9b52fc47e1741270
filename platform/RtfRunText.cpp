/*
 * Keeps formatted text as a list of runs, each a format and its characters, with the first
 * paragraph's format in m_first and the count of characters, breaks included and the closing mark
 * left out, in m_length. Texts come in by RtfReader, which appends at the end, or as decoded plain
 * text. Insertions at a position go through insertRuns, which splits the run the position falls
 * into. cursorFormatAt picks the format plain text takes where it goes in. write hands the runs to
 * RtfWriter.
 */
#include "platform/RtfRunText.h"

#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"

#include <algorithm>

namespace rtf {
namespace {

constexpr char16_t kSeparator = QChar::ParagraphSeparator;

// Characters a document's insertText takes for something other than text: the frame marks.
bool isFrameMark(char16_t c)
{
    return c == 0xFDD0 || c == 0xFDD1;
}

// One shared string for every paragraph break: a text holds many, and each of its own would be an allocation.
const QString &separator()
{
    static const QString s {QChar(kSeparator)};
    return s;
}

} // namespace

bool RunText::splitsBlocks(char16_t c)
{
    // Each of these ends a paragraph in insertTextAtStart; a frame mark makes it give up instead.
    return c == '\r' || c == '\n' || c == kSeparator || isFrameMark(c);
}

void RunText::clear()
{
    m_runs.clear();
    m_first = RunFormat();
    m_length = 0;
}

bool RunText::readInto(std::string_view bytes)
{
    clear();
    // With wholeDocument set, the last \par is the text's own end, so it makes no empty paragraph.
    if (looksLikeRtf(bytes))
        return RtfReader(bytes).read(*this, true);
    QString text = cp932::decode(bytes);
    // CR LF is replaced before a lone CR, so "a\r\nb" gives one break, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return insertTextAtStart(text) >= 0;
}

bool RunText::setPlainText(const QString &text)
{
    clear();
    return insertTextAtStart(text) >= 0;
}

int RunText::insertAtStart(std::string_view bytes)
{
    if (!looksLikeRtf(bytes)) {
        QString text = cp932::decode(bytes);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Empty text inserts nothing and returns 0, leaving the runs as they are.
        return text.isEmpty() ? 0 : insertTextAtStart(text);
    }
    // Read apart with every \par a break, then put in front whole; on failure this text is left
    // untouched.
    RunText line;
    if (!RtfReader(bytes).read(line, false))
        return -1;
    const int inserted = line.m_length;
    insertRuns(0, std::move(line.m_runs));
    return inserted;
}

int RunText::insertTextAtStart(const QString &text)
{
    // Worked out once, before anything goes in, so every piece and break takes the format the
    // cursor had at 0.
    const RunFormat format = cursorFormatAt(0);
    std::vector<Run> runs;
    int inserted = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = text[i].unicode();
        if (!splitsBlocks(c))
            continue;
        // Returns before insertRuns, so nothing of the text goes in.
        if (isFrameMark(c))
            return -1;
        const qsizetype end = i;
        // For "ab\r\ncd" the break at 2 swallows the \n: runs "ab", a break, then "cd", and
        // inserted is 3 + 2 = 5.
        if (c == '\r' && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        if (end > start)
            runs.push_back({format, text.mid(start, end - start)});
        runs.push_back({format, separator()});
        inserted += static_cast<int>(end - start) + 1;
        start = i + 1;
    }
    if (n > start) {
        runs.push_back({format, text.mid(start)});
        inserted += static_cast<int>(n - start);
    }
    insertRuns(0, std::move(runs));
    return inserted;
}

void RunText::insertBlockAt(int pos)
{
    Run run {cursorFormatAt(pos), separator()};
    insertRuns(pos, std::make_move_iterator(&run), std::make_move_iterator(&run + 1));
}

QChar RunText::characterAt(int pos) const
{
    // The position just past the text is the closing mark, given as a paragraph break; anything
    // further gives a null character.
    if (pos < 0 || pos >= m_length)
        return pos == m_length ? QChar(kSeparator) : QChar();
    for (const Run &r : m_runs) {
        if (pos < r.text.size())
            return r.text[pos];
        pos -= static_cast<int>(r.text.size());
    }
    return QChar();
}

QString RunText::rawText(int count) const
{
    QString out;
    for (const Run &r : m_runs) {
        if (out.size() >= count)
            break;
        // The last run is cut so that no more than count characters are taken.
        out += QStringView(r.text).left(count - out.size());
    }
    return out;
}

std::string RunText::write(const QFont &defaultFont) const
{
    return RtfWriter(*this, defaultFont).write(0, -1);
}

void RunText::appendText(const QString &text, const RunFormat &format)
{
    if (m_runs.empty())
        m_runs.reserve(8);
    m_runs.push_back({format, text});
    m_length += static_cast<int>(text.size());
}

void RunText::appendBlock(const RunFormat &format)
{
    appendText(separator(), format);
}

bool RunText::lastBlockIsEmpty() const
{
    // No text counts as one empty paragraph; otherwise the last block is empty only when the text
    // ends with a break.
    return m_length == 0 || m_runs.back().text.back() == QChar(kSeparator);
}

void RunText::setLastBlockFormat(const RunFormat &format)
{
    if (m_length == 0) {
        m_first = format;
        return;
    }
    // The last block is empty: its format is the one its break carries, the last character.
    Run &last = m_runs.back();
    // For a last run "ab" plus a break, the break moves into a run of its own with the new format;
    // a run that is only the break takes the format itself.
    if (last.text.size() > 1) {
        last.text.chop(1);
        m_runs.push_back({format, separator()});
    } else {
        last.format = format;
    }
}

void RunText::insertRuns(int pos, std::vector<Run> runs)
{
    insertRuns(pos, std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
}

template<typename It>
void RunText::insertRuns(int pos, It first, It last)
{
    int added = 0;
    for (It it = first; it != last; ++it)
        added += static_cast<int>(it->text.size());
    // Empty runs add nothing and split no run.
    if (added == 0)
        return;
    std::size_t at = 0;
    // For runs "abc" and "de" and pos 4, pos drops to 1 in the second run, which splits into "d"
    // and "e". A pos on a run's edge puts the runs between two runs with no split.
    while (at < m_runs.size() && pos > 0) {
        const int len = static_cast<int>(m_runs[at].text.size());
        if (pos < len) {
            // Split the run the position falls into.
            Run tail {m_runs[at].format, m_runs[at].text.mid(pos)};
            m_runs[at].text.truncate(pos);
            m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(tail));
            ++at;
            pos = 0;
            break;
        }
        pos -= len;
        ++at;
    }
    m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(at), first, last);
    m_length += added;
}

const RunFormat &RunText::formatAt(int pos) const
{
    for (const Run &r : m_runs) {
        if (pos < r.text.size())
            return r.format;
        pos -= static_cast<int>(r.text.size());
    }
    // Past the end, as in an empty text, the first paragraph's format stands.
    return m_first;
}

// The format a cursor with no format of its own types in: at the start of a block that has text, that of
// the character after it; elsewhere that of the character before it, a paragraph break included; at the
// very start of an empty first block, the first block's own.
RunFormat RunText::cursorFormatAt(int pos) const
{
    // For "ab" plus a break and pos 3, the position starts an empty paragraph, so the break's
    // format, that of the paragraph it opens, is taken.
    const bool atBlockStart = pos == 0 || characterAt(pos - 1) == QChar(kSeparator);
    const bool blockHasText = pos < m_length && characterAt(pos) != QChar(kSeparator);
    if (atBlockStart && blockHasText)
        return formatAt(pos);
    if (pos == 0)
        return m_first;
    return formatAt(pos - 1);
}

} // namespace rtf
