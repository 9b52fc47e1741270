#include "tests/mainwnd/MainWindowFixture.h"

#include "mainwnd/CDlgYokugetsu.h"

#include <QApplication>
#include <QScrollBar>

// A rich cell that does not wrap shows the start of a line wider than itself once it is filled: the line
// is cut on the right, as a plain cell cuts it, never on the left.
TEST_F(MainWindowTest, RichCellsOfBothWindowsShowTheStartOfALongLine)
{
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs18 "
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ\\par\r\n}";
    writeIni("[Settings]\nYokugetsu=1\nRichMode=1\n");
    dir.writeBytes("Hiyomi.hyrc",
        std::string(words::kRichHeader) + "0\r\n2026,05,14,ABCDEFGHIJKLMNOPQRSTUVWXYZ,," + rtf + "\r\n"
            + "2026,04,14,ABCDEFGHIJKLMNOPQRSTUVWXYZ,," + rtf + "\r\n");
    dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    ready();
    CDlgYokugetsu *next = dlg->m_pYokugetsu;
    ASSERT_TRUE(next);
    next->OnTimer(CDlgYokugetsu::TIMER_CELLS_READY);
    QApplication::processEvents();

    QTextEdit *c = next->cell(next->m_page.m_firstColumn + 13);
    EXPECT_EQ(c->toPlainText(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_GT(c->horizontalScrollBar()->maximum(), 0); // the line is wider than the cell
    EXPECT_EQ(c->horizontalScrollBar()->value(), 0);

    // The main window's own page fills its cells the same way.
    QTextEdit *m = dayCell(14);
    EXPECT_EQ(m->toPlainText(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_GT(m->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(m->horizontalScrollBar()->value(), 0);
}
