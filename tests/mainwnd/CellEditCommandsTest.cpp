#include "mainwnd/CellEditCommands.h"

#include "mainwnd/CDlgYokugetsu.h"
#include "page/MonthPage.h"
#include "platform/CellGuard.h"
#include "tests/common/MessageRecorder.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// A day cell holding one protected line ("記念日" and its line end: 4 positions) above the article.
struct CellFixture
{
    QWidget window;
    QTextEdit edit { &window };
    PageCell page;

    CellEditTarget target(int slot, int richMode)
    {
        CellEditTarget t;
        t.window = &window;
        t.cell = &edit;
        t.slot = slot;
        t.pageCell = &page;
        t.richMode = richMode;
        return t;
    }
};

TEST(CellEditCommands, SelectAllStartsAfterTheProtectedLines)
{
    const QChar lineEnd(QChar::ParagraphSeparator);
    struct Case
    {
        int slot;
        int richMode;
        int plainPrefix;
        int richPrefix;
        QString selected;
    };
    const Case cases[] = {
        { 3, 0, 4, 0, QStringLiteral("text") }, // the article only
        { 3, 1, 0, 4, QStringLiteral("text") }, // rich mode reads the rich length
        { 3, 1, 4, 0, QStringLiteral(u"記念日") + lineEnd + QStringLiteral("text") },
        { 3, 0, 0, 0, QStringLiteral(u"記念日") + lineEnd + QStringLiteral("text") }, // nothing protected
        { 37, 0, 4, 4, QStringLiteral(u"記念日") + lineEnd + QStringLiteral("text") }, // the memo: all of it
        { 3, 0, 40, 0, QString() }, // a length past the end selects nothing
    };
    for (const Case &c : cases) {
        CellFixture f;
        f.edit.setPlainText(QStringLiteral(u"記念日\ntext"));
        f.page.m_plainPrefixLen = c.plainPrefix;
        f.page.m_richPrefixLen = c.richPrefix;
        celledit::selectAll(f.target(c.slot, c.richMode));
        EXPECT_EQ(f.edit.textCursor().selectedText(), c.selected)
            << "slot " << c.slot << " mode " << c.richMode;
    }
}

TEST(CellEditCommands, TheMenuIsRefusedForASelectionStartingInTheProtectedLines)
{
    MessageRecorder rec;
    CellFixture f;
    f.edit.setPlainText(QStringLiteral(u"記念日\ntext"));
    f.page.m_plainPrefixLen = 4;
    QTextCursor cur = f.edit.textCursor();
    cur.setPosition(1);
    cur.setPosition(6, QTextCursor::KeepAnchor);
    f.edit.setTextCursor(cur);
    celledit::contextMenu(f.target(3, 0), QPoint(0, 0));
    EXPECT_EQ(rec.texts(), QStringList { CellGuard::kProtectedLine });
    EXPECT_EQ(f.edit.toPlainText(), QStringLiteral(u"記念日\ntext"));
}

class SharedCellCommandsTest : public MainWindowTest
{
};

// Both windows through their own members: a right click on a next-month cell reaches the shared menu, and
// its select all starts after the protected lines.
TEST_F(SharedCellCommandsTest, TheNextMonthWindowReachesTheSharedCellMenuAndItsSelectAll)
{
    writeIni("[Settings]\nYokugetsu=1\n[Tokuteibi@" + dir.file("Hiyomi.CSV").toStdString()
        + "]\n00=" + "毎年/05/10/\n");
    open(std::string(words::kEveryYear) + ",05,10," + sjisRaw("記念日") + "\r\n" + "2026,05,10,text,\r\n");
    CDlgYokugetsu *next = dlg->m_pYokugetsu;
    ASSERT_NE(next, nullptr);
    next->OnTimer(CDlgYokugetsu::TIMER_CELLS_READY);
    const int slot = next->m_page.m_firstColumn + 9;
    QTextEdit *c = next->cell(slot);
    ASSERT_EQ(c->toPlainText(), QStringLiteral(u"記念日\ntext"));

    QTextCursor cur = c->textCursor();
    cur.setPosition(1);
    cur.setPosition(5, QTextCursor::KeepAnchor);
    c->setTextCursor(cur);
    next->m_currentCell = -1;
    QTest::mouseRelease(c->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(rec.texts(), QStringList { kProtected });
    EXPECT_EQ(next->m_currentCell, slot);

    // Select all takes the article alone, as in the main window.
    next->OnEditSelectAll();
    EXPECT_EQ(c->textCursor().selectedText(), QStringLiteral("text"));
}

} // namespace
