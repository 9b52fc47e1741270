// Paging back and forth between two months: the page just left is shown again as it was laid out, and only
// what changed since is written again. The page must look and behave as one filled afresh.
#include "tests/mainwnd/MainWindowFixture.h"

#include <QApplication>
#include <QImage>
#include <QTextDocument>
#include <map>
#include <vector>

namespace {

QImage pageImage(CHiyomiDlg &dlg)
{
    QImage img(dlg.size(), QImage::Format_RGB32);
    dlg.render(&img);
    return img;
}

// The next shown cell the focus goes to from cell k (Ctrl+Tab).
QWidget *nextShownInFocusChain(QWidget *w)
{
    for (QWidget *n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if (n->isVisible() && (n->focusPolicy() & Qt::TabFocus))
            return n;
    return nullptr;
}

// Types at the end of a cell as the user does before clicking a month arrow, the caret gone from the cell.
void type(QTextEdit *c, const QString &text)
{
    c->moveCursor(QTextCursor::End);
    c->insertPlainText(text);
}

// April 2026 with a few lines on some days, May with its own.
const std::string kRecords = "2026,04,01,first,\r\n2026,04,10,tenth_line1_line2,\r\n2026,04,20,twentieth,\r\n"
                             "2026,05,05,may,\r\n2026,05,20,later,\r\n";

} // namespace

// Back on the month just left, every cell but the one typed into shows the text and layout it had, nothing
// of either month can be undone, the cells follow each other for the focus as before, and the page is pixel
// for pixel the page a window filled afresh shows.
TEST_F(MainWindowTest, AStepBackShowsTheMonthJustLeftAsItWasLaidOut)
{
    open(kRecords);
    dlg->resize(900, 640);
    ready();
    std::vector<QTextEdit *> aprilCells;
    std::map<QTextEdit *, int> revisions;
    for (int k = 0; k < CHiyomiDlg::kCells; ++k) {
        aprilCells.push_back(dlg->cell(k));
        revisions[dlg->cell(k)] = dlg->cell(k)->document()->revision();
    }
    type(dayCell(20), QStringLiteral("!"));
    dlg->StepMonthForward();
    ASSERT_EQ(shown(), 202605);
    ready();
    type(dayCell(5), QStringLiteral("?"));
    dlg->StepMonthBack();
    ASSERT_EQ(shown(), 202604);
    ready();

    for (int k = 0; k < CHiyomiDlg::kCells; ++k) {
        SCOPED_TRACE(k);
        QTextEdit *c = dlg->cell(k);
        EXPECT_TRUE(c->isVisible());
        EXPECT_FALSE(c->document()->isUndoAvailable());
        EXPECT_FALSE(c->document()->isModified());
        if (k + 1 < CHiyomiDlg::kCells) {
            EXPECT_EQ(nextShownInFocusChain(c), dlg->cell(k + 1));
        }
        if (c == dayCell(20))
            continue;
        EXPECT_EQ(c, aprilCells[static_cast<std::size_t>(k)]);
        EXPECT_EQ(c->document()->revision(), revisions[c]) << "laid out again";
    }
    EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("twentieth!"));
    const QImage stepped = pageImage(*dlg);

    letTheWriteEnd();
    dlg.reset();
    open();
    dlg->resize(900, 640);
    ready();
    ASSERT_EQ(shown(), 202604);
    EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("twentieth!"));
    EXPECT_TRUE(pageImage(*dlg) == stepped);
}

// A page kept from before a resize is not shown in the old size: the step back fills the cells at the new
// size, as a window of that size shows it.
TEST_F(MainWindowTest, AStepBackAfterAResizeShowsThePageAtTheNewSize)
{
    open(kRecords);
    dlg->resize(900, 640);
    ready();
    dlg->StepMonthForward();
    ready();
    dlg->resize(760, 560);
    ready();
    dlg->StepMonthBack();
    ready();
    ASSERT_EQ(shown(), 202604);
    const QImage stepped = pageImage(*dlg);

    letTheWriteEnd();
    dlg.reset();
    open();
    dlg->resize(760, 560);
    ready();
    EXPECT_TRUE(pageImage(*dlg) == stepped);
}

// The cell the user is in keeps the focus over a step, showing the new month's text with its caret at the
// start, and typing goes on in it.
TEST_F(MainWindowTest, TheCellTheUserIsInKeepsTheFocusOverAStep)
{
    open(kRecords);
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dlg->StepMonthForward();
    ready();
    dlg->StepMonthBack();
    ready();
    const int k = dlg->m_page.m_firstColumn + 9;
    QTextEdit *c = dayCell(10);
    typeAtEnd(c, QStringLiteral("a"));
    ASSERT_TRUE(c->hasFocus());
    dlg->StepMonthForward();
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(dlg->cell(k), c);
    EXPECT_EQ(c->toPlainText(), QString());
    EXPECT_EQ(c->textCursor().position(), 0);
    dlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
    typeAtEnd(dayCell(5), QStringLiteral("b"));
    dlg->StepMonthBack();
    ready();
    EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral("tenth_line1_line2a"));
    letTheWriteEnd();
    const std::string data = dir.readBytes("Hiyomi.CSV");
    EXPECT_NE(data.find("2026,04,10,tenth_line1_line2a\r\n"), std::string::npos) << data;
    EXPECT_NE(data.find("2026,05,05,mayb\r\n"), std::string::npos) << data;
}
