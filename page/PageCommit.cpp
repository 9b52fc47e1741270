#include "calendar/CalendarFacts.h"
#include "page/MonthPage.h"
#include "page/SpecificDayExpansion.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/RecordOps.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

// The commit side of the month page: what the user typed goes back into the record table.

namespace {

bool startsWith(std::string_view s, std::string_view prefix)
{
    return !prefix.empty() && s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> splitLines(const std::string &prefix)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < prefix.size()) {
        const std::size_t hit = prefix.find("\r\n", pos);
        if (hit == std::string::npos) {
            lines.push_back(prefix.substr(pos));
            break;
        }
        lines.push_back(prefix.substr(pos, hit - pos));
        pos = hit + 2;
    }
    return lines;
}

// Takes the protected lines off the top of a cell's plain text. Only the text the fill put there is taken:
// normally the whole protected block; if the cell no longer starts with it, each protected line that still
// heads the text, in order. Whatever the user typed below stays, even where it reads like a specific day.
std::string stripPlain(const std::string &text, const PageCell &cell, bool richFirst)
{
    const std::string &first = richFirst ? cell.m_richPrefixPlain : cell.m_plainPrefix;
    const std::string &second = richFirst ? cell.m_plainPrefix : cell.m_richPrefixPlain;
    if (startsWith(text, first))
        return text.substr(first.size());
    if (startsWith(text, second))
        return text.substr(second.size());
    const std::string &prefix = first.empty() ? second : first;
    if (prefix.empty())
        return text;
    std::size_t pos = 0;
    for (const std::string &line : splitLines(prefix)) {
        const std::string_view rest = std::string_view(text).substr(pos);
        if (startsWith(rest, line + "\r\n"))
            pos += line.size() + 2;
        else if (rest == line && !line.empty())
            pos += line.size();
    }
    return text.substr(pos);
}

// Takes the protected rich lines off the top of a cell's RTF.
std::string stripRich(const std::string &rtfText, const PageCell &cell, QTextDocument &doc)
{
    if (cell.m_richPrefixLen <= 0 || !rtf::looksLikeRtf(rtfText))
        return rtfText;
    doc.clear();
    rtf::readInto(doc, rtfText);
    const int length = std::min(cell.m_richPrefixLen, doc.characterCount() - 1);
    QTextCursor c(&doc);
    c.setPosition(0);
    c.setPosition(length, QTextCursor::KeepAnchor);
    if (cp932::fromWidgetText(c.selectedText()) == cell.m_richPrefixPlain) {
        c.removeSelectedText();
    } else {
        for (const std::string &line : splitLines(cell.m_richPrefixPlain)) {
            const QTextBlock block = doc.begin();
            if (!block.isValid() || cp932::encode(block.text()) != line || !block.next().isValid())
                continue;
            QTextCursor b(&doc);
            b.setPosition(block.position());
            b.setPosition(block.next().position(), QTextCursor::KeepAnchor);
            b.removeSelectedText();
        }
    }
    return rtf::write(doc);
}

struct NewRow
{
    DayRecord row;
    bool added; // no ordinary record of that date was there before
};

// The rows one page gives back: its days in order, the memo last.
void pageRows(const MonthPage &page, const std::array<std::string, MonthPage::kCells> &plain,
    const std::array<std::string, MonthPage::kCells> &rich, bool richMode,
    const std::array<bool, 32> &existing, std::vector<NewRow> &out)
{
    auto add = [&](int slot, int imageIndex, int day) {
        const std::string &text = plain[static_cast<std::size_t>(slot)];
        const bool images = page.m_imageMarks[static_cast<std::size_t>(imageIndex)] == 1;
        if (text.empty() && !images)
            return;
        NewRow r;
        r.row = MakeDayRecord(page.m_shownYear, page.m_shownMonth + 1, day,
            page.m_imageLists[static_cast<std::size_t>(imageIndex)]);
        r.row[DayRecord::Plain] = datafile::crLfToMarkers(text);
        if (richMode && !text.empty())
            r.row[DayRecord::Rich] = datafile::crLfToMarkers(rich[static_cast<std::size_t>(slot)]);
        r.added = !existing[static_cast<std::size_t>(imageIndex)];
        out.push_back(std::move(r));
    };
    for (int d = 1; d <= page.m_daysInMonth; ++d)
        add(page.slotOfDay(d), d - 1, d);
    add(MonthPage::kMemoSlot, MonthPage::kMemoImageIndex, kMemoDay);
}

} // namespace

StrippedCell withoutProtectedLines(const std::string &plain, const std::string &rich, const PageCell &cell,
    bool daySlot, bool richMode, QTextDocument *scratch)
{
    StrippedCell out;
    out.plain = daySlot ? stripPlain(plain, cell, richMode) : plain;
    if (richMode && daySlot) {
        if (scratch) {
            out.rich = stripRich(rich, cell, *scratch);
        } else {
            QTextDocument own;
            out.rich = stripRich(rich, cell, own);
        }
    } else if (richMode) {
        out.rich = rich;
    }
    return out;
}

void copyIntoMirror(const RecordTable &records, RecordTable &mirror)
{
    // Most rows are the ones the mirror holds already: reading both costs less than writing every row.
    for (int row = 0; row < RecordTable::kRows; ++row) {
        if (!(mirror[row] == records[row]))
            mirror[row] = records[row];
    }
}

CommitResult commitMonthPage(RecordTable &records, RecordTable &mirror, MonthPage &page,
    const CellTexts &cells, bool richMode, const MonthPage *nextPage, const PendingTexts *pending,
    bool mirrorNow)
{
    const bool nextOpen = nextPage && pending;
    QTextDocument scratch;

    // The cells as they stand, then without their protected lines.
    std::array<std::string, MonthPage::kCells> plain;
    std::array<std::string, MonthPage::kCells> rich;
    for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
        page.m_cells[i].m_savedPlain = cells.plain[i];
        page.m_cells[i].m_savedRich = cells.rich[i];
        if (cells.hasStripped[i]) {
            plain[i] = cells.plainStripped[i];
            if (richMode)
                rich[i] = cells.richStripped[i];
            continue;
        }
        const bool daySlot = page.dayOfSlot(static_cast<int>(i)) > 0;
        plain[i] = daySlot ? stripPlain(cells.plain[i], page.m_cells[i], richMode) : cells.plain[i];
        if (richMode)
            rich[i] = daySlot ? stripRich(cells.rich[i], page.m_cells[i], scratch) : cells.rich[i];
    }
    std::array<std::string, MonthPage::kCells> nextPlain;
    std::array<std::string, MonthPage::kCells> nextRich;
    if (nextOpen) {
        for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
            const bool daySlot = nextPage->dayOfSlot(static_cast<int>(i)) > 0;
            nextPlain[i]
                = daySlot ? stripPlain(pending->plain[i], nextPage->m_cells[i], richMode) : pending->plain[i];
            if (richMode)
                nextRich[i]
                    = daySlot ? stripRich(pending->rich[i], nextPage->m_cells[i], scratch) : pending->rich[i];
        }
    }

    // Split the old table: rows before the page, the page's own ordinary rows (they come back from the
    // cells), and everything else, each in its former order.
    const int shown = page.m_shownYear * 12 + page.m_shownMonth;
    const int last = nextOpen ? shown + 1 : shown;
    std::array<bool, 32> existingMain {};
    std::array<bool, 32> existingNext {};
    std::vector<DayRecord> before;
    std::vector<DayRecord> kept;
    before.reserve(RecordTable::kRows);
    kept.reserve(RecordTable::kRows);
    const int oldCount = records.count();
    for (int row = 0; row < oldCount; ++row) {
        DayRecord &r = records[row];
        if (isRecurringRow(r) || isOneOffRow(r)) {
            kept.push_back(std::move(r));
            continue;
        }
        // Wide enough for any year a damaged file may hold: such a row simply lies after the page.
        const long long ym = static_cast<long long>(leadingNumber(r[DayRecord::Year])) * 12
            + leadingNumber(r[DayRecord::Month]) - 1;
        if (ym < shown) {
            before.push_back(std::move(r));
        } else if (ym > last) {
            kept.push_back(std::move(r));
        } else {
            std::array<bool, 32> &existing = ym == shown ? existingMain : existingNext;
            const int d = isMemoRow(r) ? 32 : leadingNumber(r[DayRecord::Day]);
            if (d >= 1 && d <= 32)
                existing[static_cast<std::size_t>(d - 1)] = true;
        }
    }

    std::vector<NewRow> pageRowsMain;
    std::vector<NewRow> pageRowsNext;
    pageRows(page, plain, rich, richMode, existingMain, pageRowsMain);
    if (nextOpen)
        pageRows(*nextPage, nextPlain, nextRich, richMode, existingNext, pageRowsNext);

    // New dates are admitted in day order, the shown month first, while the table has room for them; a row
    // that replaces an old one never grows the table.
    int base = static_cast<int>(before.size() + kept.size());
    for (const auto *rows : { &pageRowsMain, &pageRowsNext }) {
        for (const NewRow &r : *rows)
            base += r.added ? 0 : 1;
    }
    int room = std::max(0, RecordTable::kMaxRecords - base);
    bool overflow = false;
    for (auto *rows : { &pageRowsMain, &pageRowsNext }) {
        for (NewRow &r : *rows) {
            if (!r.added)
                continue;
            if (room > 0 && !overflow) {
                --room;
            } else {
                overflow = true;
                r.row.clear(); // refused: leaves no row
            }
        }
    }

    records.clear();
    int n = 0;
    auto put = [&](DayRecord &&r) {
        if (r.empty() || n >= RecordTable::kRows)
            return;
        records[n++] = std::move(r);
    };
    for (DayRecord &r : before)
        put(std::move(r));
    for (auto *rows : { &pageRowsMain, &pageRowsNext }) {
        for (NewRow &r : *rows)
            put(std::move(r.row));
    }
    for (DayRecord &r : kept)
        put(std::move(r));

    if (mirrorNow)
        copyIntoMirror(records, mirror);

    if (overflow) {
        msgbox::show(QStringLiteral(u"今回3000件を越えるデータの追加がありました。\n"
                                    u"追加の日付順に、3000件を越えるデータは保存されませんでした。"));
    }
    return { overflow, n };
}
