/*
 * Checks the main page in rich mode. A cell's RTF stacks its specific-day lines above the article,
 * and a prefix length and plain prefix mark off that protected part. The next-month page carries
 * both the plain and the rich form, and committing cuts the protected lines back out so that only
 * the article or typed text reaches the records. The helpers convert between plain text and the
 * stored RTF form with ":::" line markers, and RichPage::add gives an entry and its recurring
 * record the same rich text.
 */
#include "page/MonthPage.h"
#include "page/SpecificDayExpansion.h"
#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "tests/page/PageFixture.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// A rich article as the records hold it: the RTF a cell writes, line ends stored as ":::".
std::string stored(const QString &text)
{
    // Writes the document as RTF, then turns its CR LF pairs into the ":::" markers the records
    // keep.
    QTextDocument doc;
    doc.setPlainText(text);
    return datafile::crLfToMarkers(rtf::write(doc));
}

// Expects RTF with real line ends, so callers reading a record first undo the markers with
// markersToCrLf.
QString textOf(const std::string &rtfText)
{
    QTextDocument doc;
    rtf::readInto(doc, rtfText);
    return doc.toPlainText();
}

struct RichPage
{
    PageFixture f;
    PageSettings settings;
    MonthPage page;

    RichPage()
    {
        settings.m_RichMode = 1;
        settings.m_colourSets = distinctColourSets();
    }
    // Copies the stored RTF to every recurring record whose Month and Day fields match the
    // entry's, so the entry and its record agree on the rich text.
    void add(TokuteibiEntry &e, const QString &text)
    {
        e[TokuteibiEntry::Rich] = stored(text);
        for (DayRecord &r : f.recurring) {
            if (r[DayRecord::Month] == e[TokuteibiEntry::Month]
                && r[DayRecord::Day] == e[TokuteibiEntry::Day])
                r[DayRecord::Rich] = e[TokuteibiEntry::Rich];
        }
    }
    // Month 4 is zero-based, so the page is May 2024.
    void fill() { fillMainPage(page, f.tables(), settings, { 2024, 4, 1 }, 0, testLayout()); }
    const PageCell &day(int d) const { return page.m_cells[static_cast<std::size_t>(page.slotOfDay(d))]; }
};

} // namespace

TEST(RichPage, ProtectedLinesReadInReverseRecordOrderAboveTheArticle)
{
    RichPage p;
    p.add(p.f.monthly(14, "first"), QStringLiteral("first"));
    p.add(p.f.yearly(5, 14, "yearly"), QStringLiteral("yearly"));
    p.add(p.f.weekly(2, "tue"), QStringLiteral("tue"));
    p.f.article(2024, 5, 14, "x:::y", {}, stored(QStringLiteral("x\ny")));
    p.fill();
    const PageCell &c = p.day(14);
    EXPECT_TRUE(c.m_richHasContent);
    EXPECT_EQ(textOf(c.m_savedRich), QStringLiteral("tue\nfirst\nyearly\nx\ny"));
    // Each protected line counts its characters plus one break: 4 for tue, 6 for first and 7 for
    // yearly, 17 in all. The article starts after them.
    EXPECT_EQ(c.m_richPrefixLen, 4 + 6 + 7);
    EXPECT_EQ(c.m_richPrefixPlain, "tue\r\nfirst\r\nyearly\r\n");
    EXPECT_EQ(c.m_specificLines, 3);
    EXPECT_EQ(c.m_savedPlain, ""); // plain texts are the plain mode's

    // A day with specific days and no article shows the lines; one with neither stays empty.
    EXPECT_EQ(textOf(p.day(21).m_savedRich), QStringLiteral("tue\n"));
    // The 21st, a Tuesday with only the weekly line, gets a prefix of 4. The 22nd, a Wednesday
    // with no line, has no content and no RTF.
    EXPECT_EQ(p.day(21).m_richPrefixLen, 4);
    EXPECT_FALSE(p.day(22).m_richHasContent);
    EXPECT_EQ(p.day(22).m_savedRich, "");
}

TEST(RichPage, TwoMonthlyDaysInBothModes)
{
    RichPage p;
    p.add(p.f.monthly(15, "a"), QStringLiteral("a"));
    // The 17th is marked "u" and moves up to Friday the 16th. In plain mode the carried line comes
    // first ("b" then "c"), while rich mode reads "c" above "b". tokuteibi[2] is the entry that
    // monthly(16) appended.
    p.add(p.f.monthly(17, "b", "u"), QStringLiteral("b")); // 17 August is a Saturday
    p.settings.m_RichMode = 0;
    fillMainPage(p.page, p.f.tables(), p.settings, { 2024, 7, 1 }, 0, testLayout());
    EXPECT_EQ(p.day(16).m_savedPlain, "b\r\n");
    p.f.monthly(16, "c");
    p.add(p.f.tokuteibi[2], QStringLiteral("c"));
    fillMainPage(p.page, p.f.tables(), p.settings, { 2024, 7, 1 }, 0, testLayout());
    EXPECT_EQ(p.day(16).m_savedPlain, "b\r\nc\r\n");
    p.settings.m_RichMode = 1;
    fillMainPage(p.page, p.f.tables(), p.settings, { 2024, 7, 1 }, 0, testLayout());
    EXPECT_EQ(textOf(p.day(16).m_savedRich), QStringLiteral("c\nb\n"));
}

TEST(RichPage, NextMonthPendingTextsCarryBothForms)
{
    RichPage p;
    p.add(p.f.weekly(3, "wed"), QStringLiteral("wed"));
    p.f.article(2024, 6, 5, "note", {}, stored(QStringLiteral("note")));
    MonthPage next;
    // The page after May is June, and 5 June 2024 is a Wednesday. Both forms therefore carry the
    // weekly line above the article, and both prefixes are 4.
    fillNextMonthPage(next, p.f.tables(), p.settings, { 2024, 4, 1 }, 0, testLayout());
    const PendingTexts pending = pendingTextsOf(next);
    const std::size_t slot = static_cast<std::size_t>(next.slotOfDay(5));
    EXPECT_EQ(pending.plain[slot], "wed\r\nnote");
    EXPECT_EQ(textOf(pending.rich[slot]), QStringLiteral("wed\nnote"));
    EXPECT_EQ(next.m_cells[slot].m_plainPrefixLen, 4);
    EXPECT_EQ(next.m_cells[slot].m_richPrefixLen, 4);
}

TEST(RichPage, CommitCutsTheProtectedLinesOutOfTheRtf)
{
    RichPage p;
    p.add(p.f.weekly(2, "tue"), QStringLiteral("tue"));
    p.add(p.f.monthly(14, "m"), QStringLiteral("m"));
    p.f.article(2024, 5, 14, "x:::y", {}, stored(QStringLiteral("x\ny")));
    p.fill();
    CellTexts cells;
    // Builds the texts an editor would hand back: the rich form from each saved RTF, and the plain
    // form from its text converted to CP932.
    for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
        cells.rich[i] = p.page.m_cells[i].m_savedRich;
        cells.plain[i] = cp932::fromWidgetText(textOf(cells.rich[i]));
    }
    // The user types below the protected lines of the 21st.
    const std::size_t s21 = static_cast<std::size_t>(p.page.slotOfDay(21));
    QTextDocument doc;
    rtf::readInto(doc, cells.rich[s21]);
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("typed"));
    cells.rich[s21] = rtf::write(doc);
    cells.plain[s21] = cp932::fromWidgetText(doc.toPlainText());

    RecordTable mirror;
    commitMonthPage(p.f.records, mirror, p.page, cells, true);
    // Only the 2024 dated records are counted. The 14th keeps just its article in both forms, and
    // the 21st gets a record holding only "typed", with the "tue" line cut out.
    int found = 0;
    for (int i = 0; i < p.f.records.count(); ++i) {
        const DayRecord &r = p.f.records[i];
        if (r[DayRecord::Year] != "2024")
            continue;
        ++found;
        if (r[DayRecord::Day] == "14") {
            EXPECT_EQ(r[DayRecord::Plain], "x:::y");
            EXPECT_EQ(textOf(datafile::markersToCrLf(r[DayRecord::Rich])), QStringLiteral("x\ny"));
        } else {
            EXPECT_EQ(r[DayRecord::Day], "21");
            EXPECT_EQ(r[DayRecord::Plain], "typed");
            EXPECT_EQ(textOf(datafile::markersToCrLf(r[DayRecord::Rich])), QStringLiteral("typed"));
        }
    }
    EXPECT_EQ(found, 2);
}
