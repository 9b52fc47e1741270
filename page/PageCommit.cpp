#include "calendar/CalendarFacts.h"
#include "page/MonthPage.h"
#include "page/SpecificDayExpansion.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/RecordOps.h"
#include "records/StorableText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <limits>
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

// Removes a selection that starts at the top. The block left is the first one's, with its format; the
// paragraph that moves up into it keeps the format it had, so an empty one is written again in its own face
// and not in the format of the lines removed (nor in the default face of the document doing this).
void removeFromTop(QTextCursor &selection)
{
    const QTextBlock moving = selection.document()->findBlock(selection.selectionEnd());
    const QTextCharFormat kept = moving.charFormat();
    const bool whole = moving.position() == selection.selectionEnd();
    selection.removeSelectedText();
    if (whole)
        selection.setBlockCharFormat(kept);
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
        removeFromTop(c);
    } else {
        for (const std::string &line : splitLines(cell.m_richPrefixPlain)) {
            const QTextBlock block = doc.begin();
            if (!block.isValid() || cp932::encode(block.text()) != line || !block.next().isValid())
                continue;
            QTextCursor b(&doc);
            b.setPosition(block.position());
            b.setPosition(block.next().position(), QTextCursor::KeepAnchor);
            removeFromTop(b);
        }
    }
    return rtf::write(doc);
}

struct NewRow
{
    DayRecord row;
    bool added; // no ordinary record of that date was there before
};

// The row each cell of a page shows, as the fill chose it: for day d (index d - 1) the last ordinary row of
// that date, for the memo (index 31) the last memo row; -1 where there is none.
using ShownRows = std::array<int, 32>;

// The index of a row of the page's month among the page's cells, or -1 for a day the month lacks.
int cellIndexOf(const DayRecord &r, const MonthPage &page)
{
    if (isMemoRow(r))
        return MonthPage::kMemoImageIndex;
    const int d = leadingNumber(r[DayRecord::Day]);
    return d >= 1 && d <= page.m_daysInMonth ? d - 1 : -1;
}

// The texts one page gives back, cleaned of what the data file must not receive.
struct PageTexts
{
    std::array<std::string, MonthPage::kCells> plain;
    std::array<std::string, MonthPage::kCells> rich;
    std::array<bool, MonthPage::kCells> asFilled {};
};

// The rows one page gives back: its days in order, the memo last. A cell nobody touched gives its stored
// row's texts back as they were: written out of a cell, decorations the cells cannot show (and, in plain
// mode, bytes the cell cannot hold) would be lost.
void pageRows(const MonthPage &page, const PageTexts &texts, bool richMode, const RecordTable &old,
    const ShownRows &shown, std::vector<NewRow> &out)
{
    auto add = [&](int slot, int index, int day) {
        const auto s = static_cast<std::size_t>(slot);
        const auto i = static_cast<std::size_t>(index);
        NewRow r;
        r.row = MakeDayRecord(page.m_shownYear, page.m_shownMonth + 1, day, page.m_imageLists[i]);
        if (texts.asFilled[s] && shown[i] >= 0) {
            const DayRecord &stored = old[shown[i]];
            r.row[DayRecord::Plain] = stored[DayRecord::Plain];
            if (richMode)
                r.row[DayRecord::Rich] = stored[DayRecord::Rich];
        } else {
            r.row[DayRecord::Plain] = datafile::crLfToMarkers(texts.plain[s]);
            if (richMode && !texts.plain[s].empty())
                r.row[DayRecord::Rich] = datafile::crLfToMarkers(texts.rich[s]);
        }
        if (r.row[DayRecord::Plain].empty() && r.row[DayRecord::Rich].empty() && page.m_imageMarks[i] != 1)
            return;
        r.added = shown[i] < 0;
        out.push_back(std::move(r));
    };
    for (int d = 1; d <= page.m_daysInMonth; ++d)
        add(page.slotOfDay(d), d - 1, d);
    add(MonthPage::kMemoSlot, MonthPage::kMemoImageIndex, kMemoDay);
}

// True where a slot gives back its stored row as it stands: an untouched cell that shows a row. Its texts
// are not taken out of the cell at all.
bool givesStoredRow(const MonthPage &page, int slot, bool asFilled, const ShownRows &shown)
{
    if (!asFilled)
        return false;
    const int day = page.dayOfSlot(slot);
    const int index = day > 0 ? day - 1 : slot == MonthPage::kMemoSlot ? MonthPage::kMemoImageIndex : -1;
    return index >= 0 && shown[static_cast<std::size_t>(index)] >= 0;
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
    // A mirror whose rows are still to be read from the file's bytes would read them only to be overwritten.
    if (mirror.readingLater()) {
        mirror = records;
        return;
    }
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

    // The row each cell shows: the page's own ordinary rows come back from the cells.
    const int shown = page.m_shownYear * 12 + page.m_shownMonth;
    const int last = nextOpen ? shown + 1 : shown;
    const int oldCount = records.count();
    // Wide enough for any year a damaged file may hold: such a row simply lies after the page. A month that
    // is no month (00, 13) belongs to no page: counted as a neighbouring month it would be given back by a
    // cell that never showed it, and so deleted. It stays before the page when its year does, after it
    // otherwise.
    const int shownYear = page.m_shownYear;
    auto monthOf = [shownYear](const DayRecord &r) {
        const long long year = leadingNumber(r[DayRecord::Year]);
        const int month = leadingNumber(r[DayRecord::Month]);
        if (month < 1 || month > 12)
            return year < shownYear ? std::numeric_limits<long long>::min()
                                    : std::numeric_limits<long long>::max();
        return year * 12 + month - 1;
    };
    // Each row's month, read once: kFixedRow for the specific days' rows, which no page gives back.
    constexpr long long kFixedRow = std::numeric_limits<long long>::min() + 1;
    std::vector<long long> rowMonth(static_cast<std::size_t>(oldCount));
    ShownRows shownMain;
    ShownRows shownNext;
    shownMain.fill(-1);
    shownNext.fill(-1);
    for (int row = 0; row < oldCount; ++row) {
        const DayRecord &r = records[row];
        long long &ym = rowMonth[static_cast<std::size_t>(row)];
        if (isRecurringRow(r) || isOneOffRow(r)) {
            ym = kFixedRow;
            continue;
        }
        ym = monthOf(r);
        if (ym < shown || ym > last)
            continue;
        const MonthPage &p = ym == shown ? page : *nextPage;
        const int index = cellIndexOf(r, p);
        if (index >= 0)
            (ym == shown ? shownMain : shownNext)[static_cast<std::size_t>(index)] = row;
    }

    // The cells as they stand, then without their protected lines and without what the data file must not
    // receive (a NUL would end the file for the loader).
    PageTexts mainTexts;
    for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
        // A plain cell that still reads as it was filled is untouched: its row keeps its stored bytes, which
        // the cell's text need not give back (bytes that are no Shift-JIS, or one of the characters Shift-JIS
        // spells twice). Text the cells wrote reads back byte for byte, so a cell that gives back exactly its
        // filled bytes needs no conversion to tell (most cells of a page at every step).
        const std::string &saved = page.m_cells[i].m_savedPlain;
        mainTexts.asFilled[i] = richMode
            ? cells.asFilled[i]
            : cells.plain[i] == saved || cells.plain[i] == cp932::fromWidgetText(cp932::toWidgetText(saved));
        page.m_cells[i].m_savedPlain = cells.plain[i];
        page.m_cells[i].m_savedRich = cells.rich[i];
        const int slot = static_cast<int>(i);
        if (givesStoredRow(page, slot, mainTexts.asFilled[i], shownMain))
            continue;
        const bool daySlot = page.dayOfSlot(slot) > 0;
        std::string plain = cells.hasStripped[i] ? cells.plainStripped[i]
            : daySlot                            ? stripPlain(cells.plain[i], page.m_cells[i], richMode)
                                                 : cells.plain[i];
        mainTexts.plain[i] = storable::plainText(std::move(plain));
        // A row keeps a rich text only beside a plain one: without one the RTF is not read.
        if (richMode && !mainTexts.plain[i].empty()) {
            std::string rich = cells.hasStripped[i] ? cells.richStripped[i]
                : daySlot                           ? stripRich(cells.rich[i], page.m_cells[i], scratch)
                                                    : cells.rich[i];
            mainTexts.rich[i] = storable::richText(std::move(rich), &scratch);
        }
    }
    PageTexts nextTexts;
    if (nextOpen) {
        for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
            const PageCell &cell = nextPage->m_cells[i];
            const int slot = static_cast<int>(i);
            const bool daySlot = nextPage->dayOfSlot(slot) > 0;
            // The window hands over each cell's texts as it stands; one still as it was filled is untouched
            // (a cell the user changed has no filled text any more).
            nextTexts.asFilled[i]
                = richMode && !cell.m_filledRich.empty() && pending->rich[i] == cell.m_filledRich;
            if (givesStoredRow(*nextPage, slot, nextTexts.asFilled[i], shownNext))
                continue;
            nextTexts.plain[i] = storable::plainText(
                daySlot ? stripPlain(pending->plain[i], cell, richMode) : pending->plain[i]);
            if (richMode && !nextTexts.plain[i].empty())
                nextTexts.rich[i] = storable::richText(
                    daySlot ? stripRich(pending->rich[i], cell, scratch) : pending->rich[i], &scratch);
        }
    }

    std::vector<NewRow> pageRowsMain;
    std::vector<NewRow> pageRowsNext;
    pageRows(page, mainTexts, richMode, records, shownMain, pageRowsMain);
    if (nextOpen)
        pageRows(*nextPage, nextTexts, richMode, records, shownNext, pageRowsNext);

    // Split the old table: rows before the page, the rows the cells give back, the page months' rows no
    // cell shows (another row of a shown date, a day the month lacks: kept, never deleted unseen), and
    // everything else, each in its former order. The rows stay where they are until the new order is known.
    std::vector<int> before;
    std::vector<int> unseenMain;
    std::vector<int> unseenNext;
    std::vector<int> kept;
    before.reserve(static_cast<std::size_t>(oldCount));
    kept.reserve(static_cast<std::size_t>(oldCount));
    for (int row = 0; row < oldCount; ++row) {
        const long long ym = rowMonth[static_cast<std::size_t>(row)];
        if (ym == kFixedRow) {
            kept.push_back(row);
            continue;
        }
        if (ym < shown) {
            before.push_back(row);
        } else if (ym > last) {
            kept.push_back(row);
        } else {
            const DayRecord &r = records[row];
            const bool inMain = ym == shown;
            const int index = cellIndexOf(r, inMain ? page : *nextPage);
            const ShownRows &shownRows = inMain ? shownMain : shownNext;
            if (index < 0 || shownRows[static_cast<std::size_t>(index)] != row)
                (inMain ? unseenMain : unseenNext).push_back(row);
        }
    }

    // New dates are admitted in day order, the shown month first, while the table has room for them; a row
    // that replaces an old one never grows the table.
    int base = static_cast<int>(before.size() + unseenMain.size() + unseenNext.size() + kept.size());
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

    // The new table, a source a row: an old row by its index, or a row the cells give back.
    struct Source
    {
        int old;
        DayRecord *given;
    };
    std::vector<Source> order;
    order.reserve(static_cast<std::size_t>(oldCount) + pageRowsMain.size() + pageRowsNext.size());
    auto putOld = [&order](const std::vector<int> &rows) {
        for (const int row : rows)
            order.push_back({ row, nullptr });
    };
    auto putGiven = [&order](std::vector<NewRow> &rows) {
        for (NewRow &r : rows)
            if (!r.row.empty())
                order.push_back({ -1, &r.row });
    };
    putOld(before);
    // A page's unseen rows go before its own: the page, which shows the last row of a date, shows the
    // same row again after a reload.
    putOld(unseenMain);
    putGiven(pageRowsMain);
    putOld(unseenNext);
    putGiven(pageRowsNext);
    putOld(kept);
    if (order.size() > static_cast<std::size_t>(RecordTable::kRows))
        order.resize(static_cast<std::size_t>(RecordTable::kRows));
    const int n = static_cast<int>(order.size());

    // Most of the table keeps its place (the months before the page, and after it where the page's count of
    // rows stays): only the rows between the first and the last that move are taken out and put back.
    int first = 0;
    while (first < n && order[static_cast<std::size_t>(first)].old == first)
        ++first;
    int end = n;
    if (n == oldCount) {
        while (end > first && order[static_cast<std::size_t>(end - 1)].old == end - 1)
            --end;
    }
    std::vector<DayRecord> moving;
    moving.reserve(static_cast<std::size_t>(end - first));
    for (int k = first; k < end; ++k) {
        const Source &from = order[static_cast<std::size_t>(k)];
        moving.push_back(from.given ? std::move(*from.given) : std::move(records[from.old]));
    }
    for (int k = first; k < end; ++k)
        records[k] = std::move(moving[static_cast<std::size_t>(k - first)]);
    for (int row = n; row < RecordTable::kRows; ++row)
        records[row].clear();

    if (mirrorNow)
        copyIntoMirror(records, mirror);

    if (overflow) {
        msgbox::show(QStringLiteral(u"今回3000件を越えるデータの追加がありました。\n"
                                    u"追加の日付順に、3000件を越えるデータは保存されませんでした。"));
    }
    return { overflow, n };
}
