#include "page/MonthPage.h"
#include "page/RichCellCache.h"
#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/RecordOps.h"
#include "tests/page/PageFixture.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

std::string stored(const QString &text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    return datafile::crLfToMarkers(rtf::write(doc));
}

// A rich page with protected lines on the 14th (a monthly day above an article) and the Tuesdays, its
// cells read back as an untouched cell gives them, the 21st typed into below its protected line.
struct TypedRichPage
{
    PageFixture f;
    MonthPage page;
    CellTexts cells;

    TypedRichPage()
    {
        PageSettings settings;
        settings.m_RichMode = 1;
        f.weekly(2, "tue")[TokuteibiEntry::Rich] = stored(QStringLiteral("tue"));
        f.recurring.back()[DayRecord::Rich] = stored(QStringLiteral("tue"));
        f.monthly(14, "m")[TokuteibiEntry::Rich] = stored(QStringLiteral("m"));
        f.recurring.back()[DayRecord::Rich] = stored(QStringLiteral("m"));
        f.article(2024, 5, 14, "x:::y", {}, stored(QStringLiteral("x\ny")));
        fillMainPage(page, f.tables(), settings, { 2024, 4, 1 }, 0, testLayout());
        for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
            QTextDocument doc;
            rtf::readInto(doc, page.m_cells[i].m_savedRich);
            if (static_cast<int>(i) == page.slotOfDay(21)) {
                QTextCursor c(&doc);
                c.movePosition(QTextCursor::End);
                c.insertText(QStringLiteral("typed"));
            }
            cells.rich[i] = rtf::write(doc);
            cells.plain[i] = cp932::fromWidgetText(doc.toPlainText());
        }
    }
};

} // namespace

// Texts stripped ahead (as kept commit forms give them) commit to the very rows the commit's own stripping
// gives, and every cell's saved texts are the unstripped ones either way.
TEST(CommitForm, StrippedAheadCommitsTheSameRows)
{
    TypedRichPage own;
    TypedRichPage ahead;
    for (std::size_t i = 0; i < MonthPage::kCells; ++i) {
        const StrippedCell s = withoutProtectedLines(ahead.cells.plain[i], ahead.cells.rich[i],
            ahead.page.m_cells[i], ahead.page.dayOfSlot(static_cast<int>(i)) > 0, true);
        ahead.cells.plainStripped[i] = s.plain;
        ahead.cells.richStripped[i] = s.rich;
        ahead.cells.hasStripped[i] = true;
    }
    const std::size_t s14 = static_cast<std::size_t>(ahead.page.slotOfDay(14));
    EXPECT_EQ(ahead.cells.plainStripped[s14], "x\r\ny");
    EXPECT_NE(ahead.cells.richStripped[s14], ahead.cells.rich[s14]);

    RecordTable mirrorOwn, mirrorAhead;
    commitMonthPage(own.f.records, mirrorOwn, own.page, own.cells, true);
    commitMonthPage(ahead.f.records, mirrorAhead, ahead.page, ahead.cells, true);
    ASSERT_EQ(ahead.f.records.count(), own.f.records.count());
    for (int r = 0; r < own.f.records.count(); ++r)
        EXPECT_EQ(ahead.f.records[r].f, own.f.records[r].f) << r;
    EXPECT_EQ(ahead.page.m_cells, own.page.m_cells);
    EXPECT_EQ(ahead.page.m_cells[s14].m_savedRich, ahead.cells.rich[s14]);
}

// The row of a day of May 2024, or null.
const DayRecord *rowOfDay(const RecordTable &records, int day)
{
    const int r = FindDayRecord(records, 2024, 5, day);
    return r >= 0 ? &records[r] : nullptr;
}

// An untouched cell that shows a stored row gives the row back as stored, whatever the cell's texts (they
// are not even read); an untouched cell that shows none is still stripped and committed.
TEST(CommitForm, OnlyAnUntouchedCellWithoutAStoredRowIsStripped)
{
    TypedRichPage t;
    const auto s14 = static_cast<std::size_t>(t.page.slotOfDay(14));
    const auto s7 = static_cast<std::size_t>(t.page.slotOfDay(7)); // a Tuesday: its protected line alone
    const DayRecord *before = rowOfDay(t.f.records, 14);
    ASSERT_NE(before, nullptr);
    const DayRecord stored14 = *before;
    ASSERT_EQ(rowOfDay(t.f.records, 7), nullptr);

    t.cells.asFilled[s14] = true;
    t.cells.plain[s14] = "m\r\nother";
    t.cells.rich[s14] = "{\\rtf1 other}";
    QTextDocument doc;
    rtf::readInto(doc, t.cells.rich[s7]);
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("new"));
    t.cells.asFilled[s7] = true;
    t.cells.plain[s7] = cp932::fromWidgetText(doc.toPlainText());
    t.cells.rich[s7] = rtf::write(doc);

    RecordTable mirror;
    commitMonthPage(t.f.records, mirror, t.page, t.cells, true);
    const DayRecord *row14 = rowOfDay(t.f.records, 14);
    ASSERT_NE(row14, nullptr);
    EXPECT_EQ(row14->f, stored14.f);
    const DayRecord *row7 = rowOfDay(t.f.records, 7);
    ASSERT_NE(row7, nullptr);
    EXPECT_EQ((*row7)[DayRecord::Plain], "new");
    QTextDocument back;
    rtf::readInto(back, datafile::markersToCrLf((*row7)[DayRecord::Rich]));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("new"));
    // What the cells read as is what the page now saves, read or not.
    EXPECT_EQ(t.page.m_cells[s14].m_savedRich, "{\\rtf1 other}");
}

// A kept form is found only for the same filled bytes, protected text, kind of slot and default font.
TEST(CommitForm, KeysTellEveryInputApart)
{
    PageCell cell;
    cell.m_richPrefixPlain = "m\r\n";
    cell.m_richPrefixLen = 2;
    PageCell other = cell;
    other.m_richPrefixLen = 3;
    QFont font(QStringLiteral("Sans"));
    font.setPointSizeF(12);
    QFont bigger = font;
    bigger.setPointSizeF(14);

    const std::string key
        = RichCellCache::commitFormKey(RichCellCache::commitFormKey("{\\rtf1 a}", cell, true), font);
    EXPECT_EQ(
        key, RichCellCache::commitFormKey(RichCellCache::commitFormKey("{\\rtf1 a}", cell, true), font));
    for (const std::string &differs : {
             RichCellCache::commitFormKey(RichCellCache::commitFormKey("{\\rtf1 b}", cell, true), font),
             RichCellCache::commitFormKey(RichCellCache::commitFormKey("{\\rtf1 a}", other, true), font),
             RichCellCache::commitFormKey(RichCellCache::commitFormKey("{\\rtf1 a}", cell, false), font),
             RichCellCache::commitFormKey(RichCellCache::commitFormKey("{\\rtf1 a}", cell, true), bigger),
         })
        EXPECT_NE(differs, key);

    RichCellCache kept;
    kept.keepCommitForm(key, { "p", "r", "ps", "rs" });
    ASSERT_NE(kept.findCommitForm(key), nullptr);
    EXPECT_EQ(kept.findCommitForm(key)->richStripped, "rs");

    kept.noteFilled(5, "k");
    EXPECT_EQ(kept.filledKey(5), "k");
    kept.forgetFilled(5);
    EXPECT_TRUE(kept.filledKey(5).empty());
    EXPECT_TRUE(kept.filledKey(99).empty());
}
