#include "page/RichCellCache.h"
#include "page/MonthPage.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "tests/page/PageFixture.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// A decorated article as the records hold it: a red bold word between plain ones, two lines.
std::string decorated(const QString &word)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("before "));
    c.insertText(word, red);
    c.insertBlock();
    c.insertText(QStringLiteral("after"));
    return datafile::crLfToMarkers(rtf::write(doc));
}

struct KeptPage
{
    PageFixture f;
    PageSettings settings;

    KeptPage()
    {
        settings.m_RichMode = 1;
        f.monthly(14, "monthly", {}, {})[TokuteibiEntry::Rich] = decorated(QStringLiteral("m"));
        f.recurring.back()[DayRecord::Rich] = decorated(QStringLiteral("m"));
        f.weekly(2, "tue");
        f.article(2024, 5, 14, "x", {}, decorated(QStringLiteral("x")));
        f.article(2024, 5, 15, "plain only");
    }
    MonthPage fill(RichCellCache *kept, int offset = 0)
    {
        MonthPage page;
        fillMainPage(page, f.tables(), settings, { 2024, 4, 1 }, offset, testLayout(), kept);
        return page;
    }
};

} // namespace

// Cells found in the cache are the cells a fill builds: across refills, month steps and the next-month
// page, whatever was built before.
TEST(RichCellCache, KeptCellsAreTheBuiltCells)
{
    KeptPage p;
    RichCellCache kept;
    for (int offset : { 0, 1, 0, 1 }) {
        const MonthPage fresh = p.fill(nullptr, offset);
        const MonthPage again = p.fill(&kept, offset);
        EXPECT_EQ(again.m_cells, fresh.m_cells) << offset;
    }
    EXPECT_GT(kept.size(), 0u);

    MonthPage next, nextKept;
    fillNextMonthPage(next, p.f.tables(), p.settings, { 2024, 3, 1 }, 0, testLayout());
    fillNextMonthPage(nextKept, p.f.tables(), p.settings, { 2024, 3, 1 }, 0, testLayout(), &kept);
    EXPECT_EQ(nextKept.m_cells, next.m_cells);
}

// Any changed input misses: the article, a protected line, or the order of the lines.
TEST(RichCellCache, ChangedInputsAreBuiltAnew)
{
    KeptPage p;
    RichCellCache kept;
    p.fill(&kept);

    p.f.dated[0][DayRecord::Rich] = decorated(QStringLiteral("changed"));
    EXPECT_EQ(p.fill(&kept).m_cells, p.fill(nullptr).m_cells);

    p.f.tokuteibi[0][TokuteibiEntry::Rich] = decorated(QStringLiteral("m2"));
    EXPECT_EQ(p.fill(&kept).m_cells, p.fill(nullptr).m_cells);

    p.f.tokuteibi[1][TokuteibiEntry::Plain] = "wed";
    p.f.tokuteibi[1][TokuteibiEntry::Day] = "03";
    EXPECT_EQ(p.fill(&kept).m_cells, p.fill(nullptr).m_cells);
}

// The key lists its inputs with their lengths: moving bytes from one input to the next is another key.
TEST(RichCellCache, KeysKeepInputsApart)
{
    std::string a, b;
    RichCellCache::appendPart(a, "ab");
    RichCellCache::appendPart(a, "c");
    RichCellCache::appendPart(b, "a");
    RichCellCache::appendPart(b, "bc");
    EXPECT_NE(a, b);

    RichCellCache kept;
    kept.insert(a, { "rtf", 3, "x\r\n" });
    ASSERT_NE(kept.find(a), nullptr);
    EXPECT_EQ(kept.find(a)->prefixLen, 3);
    EXPECT_EQ(kept.find(b), nullptr);
}
