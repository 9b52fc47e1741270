#include "page/MonthPage.h"
#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "tests/page/PageFixture.h"

#include <QTextDocument>
#include <gtest/gtest.h>

// What the commit stores of a page: only characters a data file can hold, and untouched rich rows byte for
// byte.

namespace {

QString textOf(const std::string &rtfText)
{
    QTextDocument doc;
    rtf::readInto(doc, rtfText);
    return doc.toPlainText();
}

// The texts a cell hands to the commit when it shows this text: its plain text and the RTF it writes.
void typeInto(std::string &plain, std::string &rich, const QString &text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    plain = cp932::fromWidgetText(doc.toPlainText());
    rich = rtf::write(doc);
}

const DayRecord *rowOf(
    const RecordTable &t, const std::string &year, const std::string &month, const std::string &day)
{
    for (int i = 0; i < t.count(); ++i) {
        if (t[i][DayRecord::Year] == year && t[i][DayRecord::Month] == month && t[i][DayRecord::Day] == day)
            return &t[i];
    }
    return nullptr;
}

} // namespace

TEST(PageCommitSafety, StrayControlCharactersStayOutOfTheTable)
{
    // Pasted text may hold a NUL (which would end the file for the loader) and other control characters;
    // tabs and line breaks are the user's own.
    const QString pasted = QStringLiteral("before") + QChar(0) + QStringLiteral("after\tx") + QChar(1)
        + QChar(0x1B) + QChar(0x7F) + QStringLiteral("\nnext line");
    const std::string kept = "beforeafter\tx:::next line";
    for (const bool rich : { false, true }) {
        SCOPED_TRACE(rich ? "rich" : "plain");
        PageFixture f;
        f.article(2024, 5, 3, "untouched");
        f.article(2024, 6, 3, "next untouched");
        PageSettings settings;
        settings.m_RichMode = rich ? 1 : 0;
        MonthPage page;
        fillMainPage(page, f.tables(), settings, { 2024, 4, 1 }, 0, testLayout());
        MonthPage next;
        fillNextMonthPage(next, f.tables(), settings, { 2024, 4, 1 }, 0, testLayout());
        CellTexts cells;
        for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
            cells.rich[i] = page.m_cells[i].m_savedRich;
            cells.plain[i]
                = rich ? cp932::fromWidgetText(textOf(cells.rich[i])) : page.m_cells[i].m_savedPlain;
        }
        PendingTexts pending = pendingTextsOf(next);
        const auto day = static_cast<std::size_t>(page.slotOfDay(9));
        const auto nextDay = static_cast<std::size_t>(next.slotOfDay(9));
        typeInto(cells.plain[day], cells.rich[day], pasted);
        typeInto(cells.plain[MonthPage::kMemoSlot], cells.rich[MonthPage::kMemoSlot], pasted);
        typeInto(pending.plain[nextDay], pending.rich[nextDay], pasted);

        RecordTable mirror;
        commitMonthPage(f.records, mirror, page, cells, rich, &next, &pending);
        for (const DayRecord *r : { rowOf(f.records, "2024", "05", "09"),
                 rowOf(f.records, "2024", "05", words::kMemoDay), rowOf(f.records, "2024", "06", "09") }) {
            ASSERT_TRUE(r);
            EXPECT_EQ((*r)[DayRecord::Plain], kept);
            if (rich) {
                const std::string rtfText = datafile::markersToCrLf((*r)[DayRecord::Rich]);
                EXPECT_EQ(textOf(rtfText), QStringLiteral("beforeafter\tx\nnext line"));
                // Not even as an RTF word: what the file holds reads back as what it was written from.
                for (const char *word : { "\\u0?", "\\u1?", "\\u27?", "\\u127?" })
                    EXPECT_EQ(rtfText.find(word), std::string::npos) << word;
                EXPECT_EQ(rtfText.find('\x7F'), std::string::npos);
            }
        }
        ASSERT_TRUE(rowOf(f.records, "2024", "05", "03"));
        ASSERT_TRUE(rowOf(f.records, "2024", "06", "03"));
        EXPECT_EQ(mirror, f.records);
    }
}

TEST(PageCommitSafety, UntouchedRichCellsKeepTheirStoredBytes)
{
    // Decorations the cells do not show (a highlight, superscript) and a shape of the RTF the writer would
    // not give: only a cell the user changed is written anew.
    const std::string decorated
        = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 Arial;}}"
          "{\\colortbl ;\\red255\\green255\\blue0;}\\f0\\fs24 a \\highlight1 mark"
          "\\highlight0  x\\super 2\\nosupersub :::}";
    PageFixture f;
    f.monthly(14, "monthly line");
    f.article(2024, 5, 14, "a mark x2", {}, decorated);
    f.article(2024, 5, 20, "a mark x2", {}, decorated);
    f.article(2024, 6, 14, "a mark x2", {}, decorated);
    f.memo(2024, 5, "memo", decorated);
    PageSettings settings;
    settings.m_RichMode = 1;
    MonthPage page;
    fillMainPage(page, f.tables(), settings, { 2024, 4, 1 }, 0, testLayout());
    MonthPage next;
    fillNextMonthPage(next, f.tables(), settings, { 2024, 4, 1 }, 0, testLayout());
    ASSERT_GT(page.m_cells[static_cast<std::size_t>(page.slotOfDay(14))].m_richPrefixLen, 0);

    // Every cell as filled and untouched, but the 21st, where the user typed.
    CellTexts cells;
    for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
        cells.rich[i] = page.m_cells[i].m_savedRich;
        cells.plain[i] = cp932::fromWidgetText(textOf(cells.rich[i]));
        cells.asFilled[i] = !cells.rich[i].empty();
    }
    const auto typed = static_cast<std::size_t>(page.slotOfDay(21));
    typeInto(cells.plain[typed], cells.rich[typed], QStringLiteral("typed"));
    cells.asFilled[typed] = false;
    PendingTexts pending = pendingTextsOf(next);
    const auto nextTyped = static_cast<std::size_t>(next.slotOfDay(2));
    typeInto(pending.plain[nextTyped], pending.rich[nextTyped], QStringLiteral("typed next"));

    RecordTable mirror;
    commitMonthPage(f.records, mirror, page, cells, true, &next, &pending);
    for (const DayRecord *r : { rowOf(f.records, "2024", "05", "14"), rowOf(f.records, "2024", "05", "20"),
             rowOf(f.records, "2024", "05", words::kMemoDay), rowOf(f.records, "2024", "06", "14") }) {
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)[DayRecord::Rich], decorated);
        EXPECT_NE((*r)[DayRecord::Plain], "");
    }
    for (const DayRecord *r :
        { rowOf(f.records, "2024", "05", "21"), rowOf(f.records, "2024", "06", "02") }) {
        ASSERT_TRUE(r);
        EXPECT_EQ(
            textOf(datafile::markersToCrLf((*r)[DayRecord::Rich])), cp932::decode((*r)[DayRecord::Plain]));
    }
}
