#pragma once

#include "page/ColourSet.h"
#include "page/RichCellCache.h"
#include "records/RecordTable.h"
#include "tokuteibi/TokuteibiEntry.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <string>

class QTextDocument;

// One occurrence of a specific day of an adjacent month that a weekday shift carries onto the page.
// Strings as the records hold them (CP932, line breaks as ":::").
struct MovedInRow
{
    std::string day; // landing day in the page's month, decimal without a leading zero
    std::string plain; // plain article
    std::string colour; // the entry's colour field as stored (may be empty)
    std::string rich; // rich article (empty on print pages)

    bool empty() const { return day.empty(); }
    bool operator==(const MovedInRow &) const = default;
};

// At most 8 rows, dense; an empty day ends them.
using MovedInTable = std::array<MovedInRow, 8>;

// What one of the 38 cells receives. Texts are CP932 bytes with CR LF line breaks (the RTF as the codec
// writes it). Lengths are in the cell control's characters (QTextCursor positions: a line break counts as
// one); the protected text occupies positions 0 .. length - 1.
struct PageCell
{
    std::string m_savedPlain; // the cell's text as filled: protected lines, then the article (memo: its text)
    std::string m_savedRich; // rich mode: the cell's RTF as filled (next-month memo: also in plain mode)
    int m_plainPrefixLen = 0; // length of the plain protected lines
    int m_richPrefixLen = 0; // rich mode: length of the rich protected lines
    int m_specificLines = 0; // count of protected lines, 0 when nothing is protected

    // The protected text as it reads in the cell, CP932 with CR LF, each line ending in CR LF: in plain
    // order (m_plainPrefix) and as the rich cell shows it (m_richPrefixPlain). The commit takes exactly
    // this off the top of a cell, so text the user typed is never taken for a specific-day line.
    std::string m_plainPrefix;
    std::string m_richPrefixPlain;

    // True when the cell gets content written in rich mode (an article or a rich line).
    bool m_richHasContent = false;

    // Next-month page in rich mode: the cell's RTF as the fill made it. m_savedRich follows the window's
    // edits; this stays, so a pending text still equal to it is known to be untouched.
    std::string m_filledRich;

    bool operator==(const PageCell &) const = default;
};

// The model of one shown month. The builders update it in place: a title or label whose setting is out of
// range, and today's frame of a page that is not the current month, keep what the previous fill left.
struct MonthPage
{
    static constexpr int kDaySlots = 37;
    static constexpr int kCells = 38;
    static constexpr int kMemoSlot = 37;
    static constexpr int kMemoImageIndex = 31;

    int m_shownYear = 0;
    int m_shownMonth = 0; // 0 = January
    int m_daysInMonth = 0;
    int m_firstColumn = 0; // grid column 0-6 of day 1; day d sits in slot m_firstColumn + d - 1

    QString m_pageTitle;
    std::array<QString, 7> m_weekdayLabels; // Sunday first, whatever the week start
    QString m_memoLabel;

    ColourSet m_currentColours;
    std::array<COLORREF, 31> m_dayColours {};
    std::array<int, 31> m_workingDays {}; // 1 for a Monday to Friday that is not a (marked) holiday
    std::array<int, 31> m_holidays {}; // 1 for a marked national holiday
    std::array<QPoint, 31> m_dayPositions {};

    MovedInTable m_movedIn;

    // Today's raised frame; set only when the page is today's month and the raised style is on.
    COLORREF m_raisedLight = 0;
    COLORREF m_raisedDark = 0;
    std::array<int, 2> m_todayMargin {}; // horizontal, vertical inset
    QRect m_todayFrame; // x() + width() and y() + height() are the exclusive right and bottom edges
    bool m_showsToday = false; // the page is today's month (the painters mark today only then)
    int m_todayDay = 0;

    std::array<std::string, 32> m_imageLists; // day d at d - 1, the memo at 31
    std::array<int, 32> m_imageMarks {};

    std::array<PageCell, kCells> m_cells;

    // Slot of day d (1-based), and the day shown in a slot (0 outside the month and for the memo).
    int slotOfDay(int day) const { return m_firstColumn + day - 1; }
    int dayOfSlot(int slot) const
    {
        const int d = slot - m_firstColumn + 1;
        return (slot < kDaySlots && d >= 1 && d <= m_daysInMonth) ? d : 0;
    }
};

// The tables a page is built from (read only).
struct PageTables
{
    const RecordTable *records = nullptr;
    const TokuteibiTable *tokuteibi = nullptr;
    const JogaiTable *jogai = nullptr;
};

// The settings a page fill reads.
struct PageSettings
{
    int m_RichMode = 0;
    int m_Nengetsu = 0;
    int m_Youbi = 0;
    int m_Monday = 0;
    int m_Hatabi = 0;
    int m_Raised = 1;
    std::string m_KijiFont = "\x82l\x82r \x82o\x83S\x83V\x83"
                             "b\x83N"; // ＭＳ Ｐゴシック
    int m_KijiFontSize = 12;
    int m_KijiCharSet = 128;
    ColourSets m_colourSets;
};

// The window's layout as far as the page needs it.
struct PageLayout
{
    int clientWidth = 0;
    int clientHeight = 0;
    int gridTop = 67;
    int columnPitch = 0;
    int rowPitch = 0;
    std::array<QPoint, 42> gridPositions {}; // day-number anchor of each grid slot
};

// Today's date (0-based month).
struct PageDate
{
    int year = 0;
    int month = 0;
    int day = 1;
};

// The main window's page: the month monthOffset months after today's month. Builds every cell's texts;
// writing them into the cells, the ready timer and the modified state belong to the window. A rich page
// takes the cells it has built before from richCells and keeps the new ones there (null: none kept).
void fillMainPage(MonthPage &page, const PageTables &tables, const PageSettings &settings,
    const PageDate &today, int monthOffset, const PageLayout &layout, RichCellCache *richCells = nullptr);

// The next-month window's page: the month after the main window's (mainMonthOffset + 1), without today's
// frame; in rich mode it builds the plain texts and prefixes as well, and in plain mode the memo's rich text.
// It leaves the main page's modified state alone: the window only seeds the pending texts from it.
void fillNextMonthPage(MonthPage &page, const PageTables &tables, const PageSettings &settings,
    const PageDate &today, int mainMonthOffset, const PageLayout &layout, RichCellCache *richCells = nullptr);

// The pending texts of the next-month page, as the main window keeps them for its next save.
struct PendingTexts
{
    std::array<std::string, MonthPage::kCells> plain;
    std::array<std::string, MonthPage::kCells> rich;
};
PendingTexts pendingTextsOf(const MonthPage &nextPage);

// The image lists and marks of the page's month from a record table (day d at d - 1, the memo at 31). A
// stored day number outside 1-31 marks nothing.
void collectImageLists(MonthPage &page, const RecordTable *records);

// A printed or previewed page: plain texts only, colours by the print colour mode.
struct PrintPage
{
    int m_printYear = 0;
    int m_printMonth = 0; // 0-based
    int m_printDays = 0;
    int m_printFirstColumn = 0;
    std::array<int, 31> m_printWeekdayFlags {};
    std::array<COLORREF, 31> m_printDayColours {};
    std::array<QPoint, 31> m_printDayAnchors {};
    QString m_printTitle;
    std::array<QString, 7> m_printWeekdayLabels;
    QString m_printMemoLabel;
    MovedInTable m_printMovedIn; // rich field empty
    std::array<std::string, MonthPage::kCells> m_printCellTexts; // CP932, CR LF; 37 = the memo
    ColourSet m_printColours; // background, text, ... as printed
};

struct PrintSettings
{
    int m_Nengetsu = 0;
    int m_Youbi = 0;
    int m_Monday = 0;
    int m_Hatabi = 0;
    int m_HaishokuBango = 3; // 0 screen colours, 1 without background, 2 four colours, 3 black
    ColourSets m_colourSets;
};

// The print colours of a page whose distance to today's month is relativeMonth.
ColourSet printColours(int haishokuBango, const ColourSets &sets, int relativeMonth);

// Builds the printed page of year/month (0-based month); relativeMonth is the page's distance to today's
// month (the main window: offset + m_monthOffset; the preview: m_page - 1 + m_monthOffset).
void buildPrintPage(PrintPage &page, const PageTables &tables, const PrintSettings &settings, int year,
    int month, int relativeMonth, const std::array<QPoint, 42> &gridAnchors);

// The texts the commit reads from the 38 cells: plain CP932 with CR LF, and in rich mode each cell's RTF.
struct CellTexts
{
    std::array<std::string, MonthPage::kCells> plain;
    std::array<std::string, MonthPage::kCells> rich;
    // Where set, the cell's texts without their protected lines as the caller already has them (an untouched
    // cell's kept commit form); the commit takes them instead of stripping the cell again.
    std::array<bool, MonthPage::kCells> hasStripped {};
    std::array<std::string, MonthPage::kCells> plainStripped;
    std::array<std::string, MonthPage::kCells> richStripped;
    // Rich mode: where set, the cell shows what the fill put into it and nobody has changed it since; its
    // record keeps the bytes it was filled from.
    std::array<bool, MonthPage::kCells> asFilled {};
};

// One cell's texts without the protected lines the fill put on top of it, exactly as the commit takes them
// off (the rich text only in rich mode; the memo and the slots outside the month keep their texts).
struct StrippedCell
{
    std::string plain;
    std::string rich;
};
// scratch: a document to read the RTF into (null: one of its own).
StrippedCell withoutProtectedLines(const std::string &plain, const std::string &rich, const PageCell &cell,
    bool daySlot, bool richMode, QTextDocument *scratch = nullptr);

struct CommitResult
{
    bool overflow = false; // new days were dropped at the 3000-record limit (the message has been shown)
    int recordCount = 0;
};

// Puts the typed page back into the record table: the protected lines come off every cell, the rows are
// rebuilt as the rows before the shown month, the shown month (and the next month while its window is
// open: nextPage and pending not null), then every other row in its former order. New days beyond 3000
// records are dropped in day order with a message. Refreshes the page's saved texts and copies the table
// into the mirror, unless the caller copies it later itself (copyIntoMirror).
// Nothing stored goes unseen: a row of the page's months that the page does not show (another row of a
// date the page shows, a day the month lacks) is kept, just before the rows of its month, so the page
// still shows the same row next time. A rich cell nobody touched keeps its row's stored texts byte for
// byte. Typed text loses its stray control characters (see storable::).
CommitResult commitMonthPage(RecordTable &records, RecordTable &mirror, MonthPage &page,
    const CellTexts &cells, bool richMode, const MonthPage *nextPage = nullptr,
    const PendingTexts *pending = nullptr, bool mirrorNow = true);

// Makes the mirror equal to the table, writing only the rows that differ.
void copyIntoMirror(const RecordTable &records, RecordTable &mirror);
