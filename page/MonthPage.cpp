#include "page/MonthPage.h"

#include "calendar/CalendarFacts.h"
#include "calendar/HolidayRules.h"
#include "page/SpecificDayExpansion.h"
#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "platform/RtfRunText.h"
#include "records/DataFileFormat.h"
#include "records/RecordOps.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>

namespace {

// The calendar facts of a page: length, first column, title and labels, day colours, working days and
// holidays. Titles and labels whose setting is out of range keep their previous text.
struct Facts
{
    int year;
    int month;
    int days;
    int firstColumn;
    std::array<COLORREF, 31> dayColours {};
    std::array<int, 31> workingDays {};
    std::array<int, 31> holidays {};
};

Facts computeFacts(int year, int month, int monday, int hatabi, const ColourSet &colours)
{
    Facts f { year, month, HolidayRules::daysInMonth(year, month + 1),
        calendar::firstColumn(year, month, monday) };
    for (int d = 1; d <= f.days; ++d) {
        const int weekday = (f.firstColumn + monday + d - 1) % 7;
        const std::size_t i = static_cast<std::size_t>(d - 1);
        if (weekday == 0) {
            f.dayColours[i] = colours.sunday;
        } else if (weekday == 6) {
            f.dayColours[i] = colours.saturday;
        } else {
            f.dayColours[i] = colours.text;
            f.workingDays[i] = 1;
        }
    }
    if (hatabi != 1) {
        const std::uint32_t mask = HolidayRules::monthHolidays(year, month + 1);
        for (int d = 1; d <= f.days; ++d) {
            if (mask & (std::uint32_t(1) << (d - 1))) {
                const std::size_t i = static_cast<std::size_t>(d - 1);
                f.dayColours[i] = colours.sunday;
                f.workingDays[i] = 0;
                f.holidays[i] = 1;
            }
        }
    }
    return f;
}

void applyLabels(int nengetsu, int youbi, int year, int month, QString &title, std::array<QString, 7> &labels,
    QString &memo)
{
    calendar::monthTitle(nengetsu, year, month, title);
    calendar::weekdayLabels(youbi, labels);
    calendar::memoLabel(nengetsu, youbi, memo);
}

// Runs the expansion of a page and lays the specific days' colours over its day colours.
void expandSpecificDays(SpecificDayExpansion &x, const SpecificDayExpansion::Input &in, int days,
    std::array<COLORREF, 31> &colours)
{
    x.run(in);
    for (int d = 1; d <= days; ++d) {
        const SpecificDayExpansion::Day &day = x.day(d);
        if (day.hasSpecific())
            colours[static_cast<std::size_t>(d - 1)] = day.colour();
    }
}

// The rows of the page's month the cells need: each day's ordinary record (the last of several), the memo
// record (the last), and the image lists.
struct MonthRecords
{
    std::array<const DayRecord *, 31> ordinary {};
    const DayRecord *memo = nullptr;
};

MonthRecords monthRecords(const RecordTable *records, int year, int month)
{
    MonthRecords m;
    if (!records)
        return m;
    const int count = records->count();
    for (int row = 0; row < count; ++row) {
        const DayRecord &r = (*records)[row];
        if (isRecurringRow(r) || leadingNumber(r[DayRecord::Year]) != year
            || leadingNumber(r[DayRecord::Month]) != month + 1)
            continue;
        if (isMemoRow(r)) {
            m.memo = &r;
            continue;
        }
        const int d = leadingNumber(r[DayRecord::Day]);
        if (d >= 1 && d <= 31 && !isOneOffRow(r))
            m.ordinary[static_cast<std::size_t>(d - 1)] = &r;
    }
    return m;
}

void collectImages(MonthPage &page, const RecordTable *records)
{
    page.m_imageLists = {};
    page.m_imageMarks = {};
    if (!records)
        return;
    const int count = records->count();
    for (int row = 0; row < count; ++row) {
        const DayRecord &r = (*records)[row];
        if (r[DayRecord::Images].empty() || isOneOffRow(r) || isRecurringRow(r)
            || leadingNumber(r[DayRecord::Year]) != page.m_shownYear
            || leadingNumber(r[DayRecord::Month]) != page.m_shownMonth + 1)
            continue;
        int index = -1;
        if (isMemoRow(r)) {
            index = MonthPage::kMemoImageIndex;
        } else {
            const int d = leadingNumber(r[DayRecord::Day]);
            if (d >= 1 && d <= 31)
                index = d - 1;
        }
        if (index < 0)
            continue;
        page.m_imageLists[static_cast<std::size_t>(index)] = r[DayRecord::Images];
        page.m_imageMarks[static_cast<std::size_t>(index)] = 1;
    }
}

// Puts one rich line at the top of a document. Every line ends in a paragraph break of its own, so the
// next line (or the article) starts below it whatever the stored RTF ends with. The caller holds an edit
// block open: inside one the cursor never asks the layout where it stands.
void insertRichLineAtTop(QTextDocument &doc, const SpecificDayExpansion::RichLine &line)
{
    QTextCursor c(&doc);
    if (rtf::looksLikeRtf(line.rtf)) {
        rtf::insertAt(c, line.rtf);
    } else {
        // A record without decorated text (written in plain mode) still shows its plain article.
        const std::string &text = line.rtf.empty() ? line.plain : line.rtf;
        if (text.empty())
            return;
        c.insertText(cp932::toWidgetText(text));
    }
    const int end = c.position();
    if (end == 0 || doc.characterAt(end - 1) != QChar::ParagraphSeparator)
        c.insertBlock();
}

// The same line put above text kept without a document. False when the line needs a document.
bool insertRichLineAtTop(rtf::RunText &text, const SpecificDayExpansion::RichLine &line)
{
    int end = 0;
    if (rtf::looksLikeRtf(line.rtf)) {
        end = text.insertAtStart(line.rtf);
    } else {
        const std::string &plain = line.rtf.empty() ? line.plain : line.rtf;
        if (plain.empty())
            return true;
        end = text.insertTextAtStart(cp932::toWidgetText(plain));
    }
    if (end < 0)
        return false;
    if (end == 0 || text.characterAt(end - 1) != QChar::ParagraphSeparator)
        text.insertBlockAt(end);
    return true;
}

// Replaces the document's content with the article (each reader empties the document first).
void readArticle(QTextDocument &doc, const std::string &rich, const std::string &plain)
{
    if (rtf::looksLikeRtf(rich))
        rtf::readInto(doc, rich);
    else if (!rich.empty())
        doc.setPlainText(cp932::toWidgetText(rich));
    else
        doc.setPlainText(cp932::toWidgetText(plain));
}

// The article with the lines above it: the cell's RTF and its protected prefix, built without a document.
// False when the texts need one (the cell is then built with a document, to the same bytes).
bool buildRichCell(PageCell &cell, const std::string &rich, const std::string &plain,
                   const std::vector<SpecificDayExpansion::RichLine> &lines, const QFont &documentFont)
{
    rtf::RunText text;
    const bool read = rtf::looksLikeRtf(rich) ? text.readInto(rich)
                                              : text.setPlainText(cp932::toWidgetText(rich.empty() ? plain : rich));
    if (!read)
        return false;
    const int articleCount = text.characterCount();
    for (const auto &l : lines)
        if (!insertRichLineAtTop(text, l))
            return false;
    cell.m_savedRich = text.write(documentFont);
    if (!lines.empty()) {
        cell.m_richPrefixLen = text.characterCount() - articleCount;
        cell.m_richPrefixPlain = cp932::fromWidgetText(text.rawText(cell.m_richPrefixLen));
    }
    return true;
}

// The same with a document, for texts only a document takes alike.
void buildRichCell(PageCell &cell, const std::string &rich, const std::string &plain,
                   const std::vector<SpecificDayExpansion::RichLine> &lines, QTextDocument &doc)
{
    readArticle(doc, rich, plain);
    const int articleCount = doc.characterCount();
    {
        QTextCursor block(&doc);
        block.beginEditBlock();
        for (const auto &l : lines)
            insertRichLineAtTop(doc, l);
        block.endEditBlock();
    }
    cell.m_savedRich = rtf::write(doc);
    if (!lines.empty()) {
        // The lines went in at the top, so the protected text is what they added there.
        cell.m_richPrefixLen = doc.characterCount() - articleCount;
        cell.m_richPrefixPlain = cp932::fromWidgetText(doc.toRawText().left(cell.m_richPrefixLen));
    }
}

// Builds the cell texts of every day and the memo. Plain texts when plain is set, rich texts and rich
// prefixes when rich is set.
void buildCells(MonthPage &page, const SpecificDayExpansion &x, const MonthRecords &month, bool plain,
    bool rich, RichCellCache *cache)
{
    for (PageCell &c : page.m_cells)
        c = PageCell();

    // Cells are built without a document where their texts allow, under the default font a document
    // would have. One document serves every other cell: each article read replaces its content, and
    // nothing here is an edit anyone could undo.
    const QFont documentFont;
    std::optional<QTextDocument> cellDocument;

    for (int d = 1; d <= page.m_daysInMonth; ++d) {
        PageCell &cell = page.m_cells[static_cast<std::size_t>(page.slotOfDay(d))];
        const DayRecord *r = month.ordinary[static_cast<std::size_t>(d - 1)];
        const SpecificDayExpansion::Day &day = x.day(d);
        cell.m_specificLines = day.lines;
        if (plain) {
            cell.m_plainPrefix = x.plainLines(d);
            cell.m_plainPrefixLen = cp932::toWidgetText(cell.m_plainPrefix).size();
            cell.m_savedPlain = cell.m_plainPrefix;
            if (r)
                cell.m_savedPlain += datafile::markersToCrLf((*r)[DayRecord::Plain]);
        }
        if (rich) {
            const std::vector<SpecificDayExpansion::RichLine> lines = x.richInsertSequence(d);
            const std::string richArticle
                = r ? datafile::markersToCrLf((*r)[DayRecord::Rich]) : std::string();
            const std::string plainArticle
                = r ? datafile::markersToCrLf((*r)[DayRecord::Plain]) : std::string();
            bool anyLine = false;
            for (const auto &l : lines)
                anyLine = anyLine || !l.rtf.empty() || !l.plain.empty();
            cell.m_richHasContent = anyLine || !richArticle.empty() || !plainArticle.empty();
            if (!cell.m_richHasContent)
                continue;
            if (lines.empty() && rtf::looksLikeRtf(richArticle)) {
                // Nothing to put above the article: the cell gets the stored RTF as it is.
                cell.m_savedRich = richArticle;
                continue;
            }
            std::string key;
            if (cache) {
                RichCellCache::appendPart(key, richArticle);
                RichCellCache::appendPart(key, plainArticle);
                for (const auto &l : lines) {
                    RichCellCache::appendPart(key, l.rtf);
                    RichCellCache::appendPart(key, l.plain);
                }
                if (const RichCellCache::Cell *kept = cache->find(key)) {
                    cell.m_savedRich = kept->rtf;
                    cell.m_richPrefixLen = kept->prefixLen;
                    cell.m_richPrefixPlain = kept->prefixPlain;
                    continue;
                }
            }
            if (!buildRichCell(cell, richArticle, plainArticle, lines, documentFont)) {
                if (!cellDocument) {
                    cellDocument.emplace();
                    cellDocument->setUndoRedoEnabled(false);
                }
                buildRichCell(cell, richArticle, plainArticle, lines, *cellDocument);
            }
            if (cache)
                cache->insert(std::move(key),
                    { cell.m_savedRich, cell.m_richPrefixLen, cell.m_richPrefixPlain });
        }
    }

    PageCell &memo = page.m_cells[MonthPage::kMemoSlot];
    if (month.memo) {
        memo.m_savedPlain = datafile::markersToCrLf((*month.memo)[DayRecord::Plain]);
        if (rich) {
            memo.m_savedRich = datafile::markersToCrLf((*month.memo)[DayRecord::Rich]);
            memo.m_richHasContent = !(*month.memo)[DayRecord::Plain].empty();
            // A memo written in plain mode (or by another program) has no RTF: it shows its plain text, as a
            // day cell does, rather than an empty cell that typing would overwrite it from.
            if (memo.m_savedRich.empty() && !memo.m_savedPlain.empty()
                && !buildRichCell(memo, {}, memo.m_savedPlain, {}, documentFont)) {
                if (!cellDocument) {
                    cellDocument.emplace();
                    cellDocument->setUndoRedoEnabled(false);
                }
                buildRichCell(memo, {}, memo.m_savedPlain, {}, *cellDocument);
            }
        }
    }
}

// Everything the three cell-bearing pages share: facts, labels, colours, positions, the expansion.
void buildPageFacts(MonthPage &page, SpecificDayExpansion &x, const PageTables &tables,
    const PageSettings &settings, int year, int month, const PageLayout &layout)
{
    const Facts f = computeFacts(year, month, settings.m_Monday, settings.m_Hatabi, page.m_currentColours);
    page.m_shownYear = year;
    page.m_shownMonth = month;
    page.m_daysInMonth = f.days;
    page.m_firstColumn = f.firstColumn;
    page.m_dayColours = f.dayColours;
    page.m_workingDays = f.workingDays;
    page.m_holidays = f.holidays;
    applyLabels(settings.m_Nengetsu, settings.m_Youbi, year, month, page.m_pageTitle, page.m_weekdayLabels,
        page.m_memoLabel);
    page.m_dayPositions = {};
    for (int d = 1; d <= f.days; ++d)
        page.m_dayPositions[static_cast<std::size_t>(d - 1)]
            = layout.gridPositions[static_cast<std::size_t>(page.slotOfDay(d))];

    expandSpecificDays(x,
        { .tables = tables,
            .year = year,
            .month = month,
            .hatabi = settings.m_Hatabi,
            .specificColour = page.m_currentColours.specificDay,
            .richLines = true },
        f.days, page.m_dayColours);
    page.m_movedIn = x.movedIn();
}

// The next-month window hands its cells over as texts; what it was filled with tells an untouched one.
void keepFilledRich(MonthPage &page)
{
    for (PageCell &c : page.m_cells)
        c.m_filledRich = c.m_savedRich;
}

ColourSet pageColours(const PageSettings &settings, int relativeMonth)
{
    ColourSet c = settings.m_colourSets.forRelativeMonth(relativeMonth);
    if (settings.m_RichMode == 1)
        c.article = settings.m_colourSets[ColourSets::Kongetsu].article;
    return c;
}

} // namespace

void fillMainPage(MonthPage &page, const PageTables &tables, const PageSettings &settings,
    const PageDate &today, int monthOffset, const PageLayout &layout, RichCellCache *richCells)
{
    const calendar::YearMonth ym = calendar::addMonths(today.year, today.month, monthOffset);
    page.m_currentColours = pageColours(settings, monthOffset);
    SpecificDayExpansion x;
    buildPageFacts(page, x, tables, settings, ym.year, ym.month, layout);

    page.m_showsToday = monthOffset == 0;
    page.m_todayDay = monthOffset == 0 ? today.day : 0;
    if (monthOffset == 0 && settings.m_Raised == 1) {
        const COLORREF bg = settings.m_colourSets[ColourSets::Kongetsu].background;
        page.m_raisedLight = rgbColor(redOf(bg) / 3 + 170, greenOf(bg) / 3 + 170, blueOf(bg) / 3 + 170);
        page.m_raisedDark = rgbColor(redOf(bg) * 3 / 5, greenOf(bg) * 3 / 5, blueOf(bg) * 3 / 5);
        page.m_todayMargin
            = { std::max(5, layout.clientWidth / 170), std::max(5, layout.clientHeight / 170) };
        const int s = page.m_firstColumn + today.day - 1;
        const int c = s % 7;
        const int r = s / 7;
        const int left = c == 0 ? 1 : c * layout.columnPitch;
        const int right = c == 6 ? layout.clientWidth - 2 : (c + 1) * layout.columnPitch;
        const int top = layout.gridTop + r * layout.rowPitch;
        const int bottom = layout.gridTop + (r + 1) * layout.rowPitch;
        page.m_todayFrame = QRect(left, top, right - left, bottom - top);
    }

    const MonthRecords month = monthRecords(tables.records, ym.year, ym.month);
    const bool rich = settings.m_RichMode == 1;
    buildCells(page, x, month, !rich, rich, richCells);
    if (rich) {
        // The memo's plain text is kept in both modes.
        if (month.memo)
            page.m_cells[MonthPage::kMemoSlot].m_savedPlain
                = datafile::markersToCrLf((*month.memo)[DayRecord::Plain]);
    }
    collectImages(page, tables.records);
}

void fillNextMonthPage(MonthPage &page, const PageTables &tables, const PageSettings &settings,
    const PageDate &today, int mainMonthOffset, const PageLayout &layout, RichCellCache *richCells)
{
    const int offset = mainMonthOffset + 1;
    const calendar::YearMonth ym = calendar::addMonths(today.year, today.month, offset);
    page.m_currentColours = pageColours(settings, offset);
    SpecificDayExpansion x;
    buildPageFacts(page, x, tables, settings, ym.year, ym.month, layout);
    page.m_showsToday = false;
    page.m_todayDay = 0;

    const MonthRecords month = monthRecords(tables.records, ym.year, ym.month);
    const bool rich = settings.m_RichMode == 1;
    buildCells(page, x, month, true, rich, richCells);
    if (!rich && month.memo)
        page.m_cells[MonthPage::kMemoSlot].m_savedRich
            = datafile::markersToCrLf((*month.memo)[DayRecord::Rich]);
    if (rich)
        keepFilledRich(page);
    collectImages(page, tables.records);
}

void collectImageLists(MonthPage &page, const RecordTable *records)
{
    collectImages(page, records);
}

PendingTexts pendingTextsOf(const MonthPage &nextPage)
{
    PendingTexts p;
    for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
        p.plain[i] = nextPage.m_cells[i].m_savedPlain;
        p.rich[i] = nextPage.m_cells[i].m_savedRich;
    }
    return p;
}

ColourSet printColours(int haishokuBango, const ColourSets &sets, int relativeMonth)
{
    constexpr COLORREF kWhite = 0xFFFFFF;
    ColourSet c = sets.forRelativeMonth(relativeMonth);
    switch (haishokuBango) {
    case 0:
        return c;
    case 1:
        c.background = kWhite;
        return c;
    case 2:
        return ColourSet { kWhite, 0, rgbColor(255, 0, 0), rgbColor(0, 0, 255), rgbColor(255, 0, 255), 0 };
    default:
        return ColourSet { kWhite, 0, 0, 0, 0, 0 };
    }
}

void buildPrintPage(PrintPage &page, const PageTables &tables, const PrintSettings &settings, int year,
    int month, int relativeMonth, const std::array<QPoint, 42> &gridAnchors)
{
    page.m_printColours = printColours(settings.m_HaishokuBango, settings.m_colourSets, relativeMonth);
    const Facts f = computeFacts(year, month, settings.m_Monday, settings.m_Hatabi, page.m_printColours);
    page.m_printYear = year;
    page.m_printMonth = month;
    page.m_printDays = f.days;
    page.m_printFirstColumn = f.firstColumn;
    page.m_printWeekdayFlags = f.workingDays;
    page.m_printDayColours = f.dayColours;
    applyLabels(settings.m_Nengetsu, settings.m_Youbi, year, month, page.m_printTitle,
        page.m_printWeekdayLabels, page.m_printMemoLabel);
    page.m_printDayAnchors = {};
    for (int d = 1; d <= f.days; ++d)
        page.m_printDayAnchors[static_cast<std::size_t>(d - 1)]
            = gridAnchors[static_cast<std::size_t>(f.firstColumn + d - 1)];

    SpecificDayExpansion x;
    expandSpecificDays(x,
        { .tables = tables,
            .year = year,
            .month = month,
            .hatabi = settings.m_Hatabi,
            .specificColour = page.m_printColours.specificDay,
            .ownColours = settings.m_HaishokuBango == 0 || settings.m_HaishokuBango == 1,
            .richLines = false },
        f.days, page.m_printDayColours);
    page.m_printMovedIn = x.movedIn();

    const MonthRecords m = monthRecords(tables.records, year, month);
    page.m_printCellTexts = {};
    for (int d = 1; d <= f.days; ++d) {
        std::string &text = page.m_printCellTexts[static_cast<std::size_t>(f.firstColumn + d - 1)];
        text = x.plainLines(d);
        if (const DayRecord *r = m.ordinary[static_cast<std::size_t>(d - 1)])
            text += datafile::markersToCrLf((*r)[DayRecord::Plain]);
    }
    if (m.memo)
        page.m_printCellTexts[MonthPage::kMemoSlot] = datafile::markersToCrLf((*m.memo)[DayRecord::Plain]);
}
