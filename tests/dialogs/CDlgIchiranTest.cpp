#include "dialogs/CDlgIchiran.h"

#include "platform/HelpViewer.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tests/platform/HeaderArrow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

const QString kNoMore = QStringLiteral(u"（これ以上）一致する記事はありません");

CDlgIchiran::Row row(std::string_view y, std::string_view m, std::string_view d, std::string_view article)
{
    return { sjisRaw(y), sjisRaw(m), sjisRaw(d), sjisRaw(article) };
}

class CDlgIchiranTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldCurrent = QDir::currentPath();
        programinfo::overrideProgramFolder(dir.path());
        dlg.m_appFolder = dir.path();
        dlg.m_rows = {
            row("2024", "05", "03", "花見の約束"),
            row("2024", "06", "10", ""),
            row("2025", "04", "01", "また花見"),
            row("毎年", "毎月", "32", "月末の支払い"),
            row("毎年", "毎週", "03", "ゴミの日"),
        };
    }
    void TearDown() override
    {
        if (QTextBrowser *help = helpviewer::currentViewer())
            delete help->window();
        programinfo::overrideProgramFolder(QString());
        QDir::setCurrent(m_oldCurrent);
    }
    void openWith(int upward)
    {
        dlg.m_upward = upward;
        dlg.OnInitDialog();
        dlg.show();
    }
    QStringList column(int c) const
    {
        QStringList l;
        for (int i = 0; i < dlg.list()->topLevelItemCount(); ++i)
            l << dlg.list()->topLevelItem(i)->text(c);
        return l;
    }
    QList<int> selectedRows() const
    {
        QList<int> l;
        for (QTreeWidgetItem *item : dlg.list()->selectedItems())
            l << dlg.list()->indexOfTopLevelItem(item);
        return l;
    }

    TempDir dir;
    MessageRecorder rec;
    CDlgIchiran dlg;
    QString m_oldCurrent;
};

} // namespace

TEST_F(CDlgIchiranTest, ListsNewestFirstAndAColumnClickTurnsTheOrderRound)
{
    openWith(0);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral(u"データ一覧表"));
    ASSERT_EQ(dlg.list()->columnCount(), 4);
    EXPECT_EQ(dlg.list()->headerItem()->text(3), QStringLiteral(u"記　　事"));
    EXPECT_EQ(column(0),
        (QStringList { QStringLiteral(u"毎年"), QStringLiteral(u"毎年"), QStringLiteral("2025"),
            QStringLiteral("2024"), QStringLiteral("2024") }));
    // The first fill in this order names the weekdays in full; day 32 is the month end.
    EXPECT_EQ(column(2),
        (QStringList { QStringLiteral(u"水曜"), QStringLiteral(u"月末"), QStringLiteral("01"),
            QStringLiteral("10"), QStringLiteral("03") }));
    // Newest first: a downward arrow.
    EXPECT_EQ(drawnSortArrow(dlg.list()->header()), 1);

    dlg.list()->header()->sectionClicked(2);
    EXPECT_EQ(dlg.m_upward, 1);
    EXPECT_EQ(ProfileFile(dir.file("Hiyomi.INI")).readString("Settings", "IchiranUpward"), "1");
    EXPECT_EQ(column(0),
        (QStringList { QStringLiteral("2024"), QStringLiteral("2024"), QStringLiteral("2025"),
            QStringLiteral(u"毎年"), QStringLiteral(u"毎年") }));
    EXPECT_EQ(column(2),
        (QStringList { QStringLiteral("03"), QStringLiteral("10"), QStringLiteral("01"),
            QStringLiteral(u"月末"), QStringLiteral(u"水") }));
    EXPECT_EQ(dlg.list()->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(drawnSortArrow(dlg.list()->header()), -1);
    // The row without an article is listed, and so are those after it.
    EXPECT_EQ(column(3)[1], QString());

    dlg.list()->header()->sectionClicked(0);
    EXPECT_EQ(ProfileFile(dir.file("Hiyomi.INI")).readString("Settings", "IchiranUpward"), "0");
    EXPECT_EQ(column(2).first(), QStringLiteral(u"水"));
}

TEST_F(CDlgIchiranTest, FirstFillInTableOrderUsesShortWeekdayNames)
{
    openWith(1);
    EXPECT_EQ(column(2).last(), QStringLiteral(u"水"));
}

TEST_F(CDlgIchiranTest, SearchGoesFromHitToHitThenStartsOver)
{
    openWith(1);
    dlg.keywordEdit()->setText(QStringLiteral(u"花見"));
    dlg.searchButton()->click();
    EXPECT_EQ(selectedRows(), QList<int> { 0 });
    EXPECT_EQ(dlg.m_selYear, 2024);
    EXPECT_EQ(dlg.m_selMonth, 5);

    dlg.searchButton()->click();
    EXPECT_EQ(selectedRows(), QList<int> { 2 });
    EXPECT_EQ(dlg.m_selYear, 2025);
    EXPECT_TRUE(rec.boxes.empty());

    // No further hit: the message, the last hit chosen again, and the next search from the top.
    dlg.searchButton()->click();
    ASSERT_EQ(rec.texts(), QStringList { kNoMore });
    EXPECT_EQ(selectedRows(), QList<int> { 2 });
    EXPECT_EQ(dlg.m_selYear, 2025);
    EXPECT_EQ(dlg.m_searchFrom, 0);
    dlg.searchButton()->click();
    EXPECT_EQ(selectedRows(), QList<int> { 0 });

    // A new keyword starts from the top with nothing chosen.
    dlg.keywordEdit()->setText(QStringLiteral(u"ゴミ"));
    EXPECT_EQ(dlg.m_searchFrom, 0);
    EXPECT_EQ(dlg.m_selYear, 0);
    EXPECT_TRUE(selectedRows().isEmpty());
    // Enter in the keyword box searches, the box keeping the focus.
    dlg.activateWindow();
    dlg.keywordEdit()->setFocus();
    QTest::keyClick(dlg.keywordEdit(), Qt::Key_Return);
    EXPECT_EQ(selectedRows(), QList<int> { 4 });
    EXPECT_EQ(dlg.m_selYear, 0);
    EXPECT_TRUE(dlg.isVisible());
}

// Searching on with Enter: the no-more-hits message takes the focus, which comes back to the keyword box with
// the window after the last hit was marked again. That return is no move into the box; the marked row stays
// the choice, so Esc shows its month. The user moving into the box (Tab, a click) does start afresh.
TEST_F(CDlgIchiranTest, TheFocusComingBackAfterTheMessageKeepsTheRowMarkedAgain)
{
    openWith(1);
    dlg.keywordEdit()->setText(QStringLiteral(u"また"));
    dlg.searchButton()->click();
    dlg.searchButton()->click();
    ASSERT_EQ(rec.texts(), QStringList { kNoMore });
    ASSERT_EQ(dlg.m_selYear, 2025);

    const auto focusIn = [&](Qt::FocusReason reason) {
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(dlg.keywordEdit(), &in);
    };
    focusIn(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(selectedRows(), QList<int> { 2 });
    EXPECT_EQ(dlg.m_selYear, 2025);
    EXPECT_EQ(dlg.m_selMonth, 4);
    for (const Qt::FocusReason reason : { Qt::TabFocusReason, Qt::MouseFocusReason }) {
        dlg.searchButton()->click();
        ASSERT_EQ(dlg.m_searchFrom, 3);
        focusIn(reason);
        EXPECT_EQ(dlg.m_searchFrom, 0) << reason;
        EXPECT_EQ(dlg.m_selYear, 0) << reason;
        EXPECT_EQ(dlg.m_selMonth, 0) << reason;
    }
}

TEST_F(CDlgIchiranTest, AnEmptyKeywordDoesNothing)
{
    openWith(1);
    dlg.searchButton()->click();
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_TRUE(selectedRows().isEmpty());
}

TEST_F(CDlgIchiranTest, DoubleClickChoosesTheMonthOfADatedRowOnly)
{
    struct Case
    {
        int position;
        int year;
        int month;
    };
    for (const Case &c : { Case { 2, 2025, 4 }, Case { 3, 0, 0 } }) {
        openWith(1);
        QTreeWidgetItem *item = dlg.list()->topLevelItem(c.position);
        dlg.list()->setCurrentItem(item);
        dlg.list()->itemDoubleClicked(item, 0);
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.position;
        EXPECT_EQ(dlg.m_selYear, c.year) << c.position;
        EXPECT_EQ(dlg.m_selMonth, c.month) << c.position;
        EXPECT_FALSE(dlg.isVisible());
    }
}

// The list makes its first row current when it gets the focus; leaving by Esc or the close box without a
// choice chooses no month. A row the user moved to with the keys is a choice.
TEST_F(CDlgIchiranTest, LeavingWithoutAChoiceChoosesNoMonth)
{
    struct Case
    {
        const char *what;
        bool stepDown;
        bool byCloseBox;
        int year;
        int month;
    };
    const Case cases[] = {
        { "Esc", false, false, 0, 0 },
        { "close box", false, true, 0, 0 },
        { "Down, then Esc", true, false, 2024, 6 },
    };
    for (const Case &c : cases) {
        CDlgIchiran d;
        d.m_rows = dlg.m_rows;
        d.m_appFolder = dir.path();
        d.m_upward = 1;
        bool ran = false;
        QTimer::singleShot(0, &d, [&] {
            ran = true;
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d)) << c.what;
            EXPECT_EQ(QApplication::focusWidget(), d.list()) << c.what;
            EXPECT_NE(d.list()->currentItem(), nullptr) << c.what;
            if (c.stepDown) {
                QTest::keyClick(d.list(), Qt::Key_Down);
                EXPECT_EQ(d.list()->selectedItems().size(), 1) << c.what;
            }
            if (c.byCloseBox)
                d.close();
            else
                QTest::keyClick(d.list(), Qt::Key_Escape);
        });
        d.DoModal();
        EXPECT_TRUE(ran) << c.what;
        EXPECT_EQ(d.result(), QDialog::Rejected) << c.what;
        EXPECT_EQ(d.m_selYear, c.year) << c.what;
        EXPECT_EQ(d.m_selMonth, c.month) << c.what;
    }
}

// Help asked for from the open dialog scrolls with its keys while the dialog stays open.
TEST_F(CDlgIchiranTest, HelpTakesKeysBesideTheOpenDialog)
{
    QDir(dir.path()).mkpath(QStringLiteral("help"));
    QFile page(dir.file("help/Ichiran.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>");
    for (int i = 0; i < 300; ++i)
        page.write("<p>line</p>");
    page.write("</body></html>");
    page.close();

    bool ran = false;
    QTimer::singleShot(0, &dlg, [&] {
        ran = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QTest::mouseClick(dlg.helpButton(), Qt::LeftButton);
        QTextBrowser *help = helpviewer::currentViewer();
        ASSERT_NE(help, nullptr);
        QWidget *helpWindow = help->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(helpWindow));
        EXPECT_TRUE(QTest::qWaitForWindowActive(helpWindow));
        EXPECT_EQ(help->verticalScrollBar()->value(), 0);
        // Through the window system, as a user's key arrives: a blocked window would drop it.
        QTest::keyClick(helpWindow->windowHandle(), Qt::Key_PageDown);
        EXPECT_GT(help->verticalScrollBar()->value(), 0);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &dlg);
        dlg.reject();
    });
    dlg.DoModal();
    EXPECT_TRUE(ran);
}

// The help window outlives a dialog that asked for it, and serves the main window afterwards.
TEST_F(CDlgIchiranTest, HelpOutlivesTheDialogThatAskedForIt)
{
    QDir(dir.path()).mkpath(QStringLiteral("help"));
    QFile page(dir.file("help/Ichiran.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><p>line</p></body></html>");
    page.close();

    auto *asking = new CDlgIchiran;
    asking->m_appFolder = dir.path();
    QTimer::singleShot(0, asking, [asking] {
        asking->helpButton()->click();
        asking->reject();
    });
    asking->DoModal();
    delete asking;
    QTextBrowser *help = helpviewer::currentViewer();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->window()->isVisible());
    EXPECT_EQ(help->window()->windowHandle()->transientParent(), nullptr);
    helpviewer::showHelpTopic(QStringLiteral("Ichiran.htm"));
    EXPECT_EQ(helpviewer::currentViewer(), help);
}
