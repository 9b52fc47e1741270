#include "tests/mainwnd/MainWindowFixture.h"

#include "dialogs/CDlgFontRichEdit.h"
#include "mainwnd/CBtnSaveNow.h"
#include "mainwnd/CDlgYokugetsu.h"
#include "mainwnd/MainMenus.h"
#include "mainwnd/MonthRange.h"
#include "page/MonthPagePainter.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"

#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cctype>
#include <cstring>

namespace {

// Today is 15 April 2026, so the next-month window shows May 2026: 1 May is a Friday (slot 5), 31 days.
class NextMonthWindowTest : public MainWindowTest
{
protected:
    CHiyomiDlg &openWithNext(const std::string &records = {}, const std::string &moreIni = {})
    {
        writeIni("[Settings]\nYokugetsu=1\n" + moreIni);
        dir.writeBytes("Hiyomi.CSV", plainFile(records));
        open();
        readyNext();
        return *dlg;
    }
    // Rich mode on an empty rich data file.
    void openRichWithNext()
    {
        writeIni("[Settings]\nYokugetsu=1\nRichMode=1\n");
        dir.writeBytes("Hiyomi.hyrc", std::string(words::kRichHeader) + "0\r\n");
        dlg = std::make_unique<CHiyomiDlg>();
        dlg->show();
        ready();
        readyNext();
    }
    CDlgYokugetsu *next() const { return dlg->m_pYokugetsu; }
    void readyNext()
    {
        if (next())
            next()->OnTimer(CDlgYokugetsu::TIMER_CELLS_READY);
    }
    QTextEdit *nextDay(int day) { return next()->cell(next()->m_page.m_firstColumn + day - 1); }
    std::string file() const { return dir.readBytes("Hiyomi.CSV"); }
    bool fileHas(const std::string &line) const { return file().find(line) != std::string::npos; }
    void stepAndReady(int direction)
    {
        dlg->StepMonthByKey(direction);
        ready();
        readyNext();
    }
};

TEST_F(NextMonthWindowTest, OpensBesideTheMainWindowOnTheNextMonth)
{
    openWithNext("2026,05,03,a\r\n");
    ASSERT_NE(next(), nullptr);
    EXPECT_TRUE(next()->isVisible());
    EXPECT_EQ(next()->windowTitle(), QStringLiteral(u"ヒヨミ！ - 翌月"));
    EXPECT_EQ(next()->m_page.m_shownYear * 100 + next()->m_page.m_shownMonth + 1, 202605);
    EXPECT_EQ(next()->m_page.m_firstColumn, 5);
    EXPECT_EQ(nextDay(3)->toPlainText(), QStringLiteral("a"));
    // The main window comes back to the front once the new window has taken it.
    EXPECT_TRUE(dlg->isTimerActive(CHiyomiDlg::TIMER_RAISE));
    // The pending texts are the page as filled.
    EXPECT_EQ(dlg->m_pendingPlain[static_cast<std::size_t>(5 + 2)], "a");
    EXPECT_EQ(dlg->m_dirty, 0);
}

TEST_F(NextMonthWindowTest, ALetterTypedThereTurnsTheSaveButtonOnAndF5WritesIt)
{
    openWithNext();
    typeAtEnd(nextDay(3), QStringLiteral("x"));
    EXPECT_EQ(dlg->m_dirty, 1);
    dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    EXPECT_TRUE(dlg->m_btnSaveNow);

    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_TRUE(fileHas("2026,05,03,x\r\n")) << file();
    // Saving again without typing writes the same next-month records.
    typeAtEnd(dayCell(20), QStringLiteral("y"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_TRUE(fileHas("2026,04,20,y\r\n2026,05,03,x\r\n")) << file();
}

TEST_F(NextMonthWindowTest, ALetterSurvivesAStepForwardAndBack)
{
    openWithNext();
    typeAtEnd(nextDay(3), QStringLiteral("x"));
    stepAndReady(1);
    EXPECT_EQ(shown(), 202605);
    EXPECT_EQ(dayCell(3)->toPlainText(), QStringLiteral("x"));
    EXPECT_EQ(next()->m_page.m_shownMonth + 1, 6);
    stepAndReady(-1);
    EXPECT_EQ(nextDay(3)->toPlainText(), QStringLiteral("x"));
    letTheWriteEnd();
    EXPECT_TRUE(fileHas("2026,05,03,x\r\n"));
}

TEST_F(NextMonthWindowTest, InRichModeTheDecoratedTextIsHandedOverAndSaved)
{
    openRichWithNext();
    QTextEdit *c = nextDay(3);
    typeAtEnd(c, QStringLiteral("bold"));
    QTextCursor cur(c->document());
    cur.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    cur.mergeCharFormat(f);
    const std::size_t slot = static_cast<std::size_t>(next()->m_page.m_firstColumn + 2);
    EXPECT_EQ(dlg->m_pendingPlain[slot], "bold");
    EXPECT_NE(dlg->m_pendingRich[slot].find("\\b"), std::string::npos) << dlg->m_pendingRich[slot];

    QTest::keyClick(dayCell(20), Qt::Key_F5);
    const std::string saved = dir.readBytes("Hiyomi.hyrc");
    const std::size_t at = saved.find("2026,05,03,bold,,{\\rtf");
    ASSERT_NE(at, std::string::npos) << saved;
    EXPECT_NE(saved.find("\\b", at), std::string::npos);
}

// The decoration command there runs the desktop's plain font dialog: no style colour on offer, and what
// it applies is handed over and saved.
TEST_F(NextMonthWindowTest, InRichModeItsDecorationDialogOffersNoStyleColour)
{
    openRichWithNext();
    QTextEdit *c = nextDay(3);
    typeAtEnd(c, QStringLiteral("deco"));
    next()->m_currentCell = next()->m_page.m_firstColumn + 2;
    bool offered = true;
    QString caption;
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<CDlgFontRichEdit *>(QApplication::activeModalWidget())) {
            offered = d->useStyleColourBox()->isVisible() || d->swatch()->isVisible();
            caption = d->windowTitle();
            d->strikeOutBox()->setChecked(true);
            d->accept();
        }
    });
    next()->OnDecorateAll();
    EXPECT_FALSE(offered);
    EXPECT_EQ(caption, QStringLiteral(u"フォント"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    const std::string saved = dir.readBytes("Hiyomi.hyrc");
    const std::size_t at = saved.find("2026,05,03,deco,,{\\rtf");
    ASSERT_NE(at, std::string::npos) << saved;
    EXPECT_NE(saved.find("\\strike", at), std::string::npos);
}

TEST_F(NextMonthWindowTest, InRichModeACellTypedSavedAndPutBackSavesWhatItShows)
{
    openRichWithNext();
    // A row as the program itself writes it, filled into the window again.
    typeAtEnd(nextDay(3), QStringLiteral("filled"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    stepAndReady(1);
    stepAndReady(-1);
    QTextEdit *c = nextDay(3);
    ASSERT_EQ(c->toPlainText(), QStringLiteral("filled"));
    typeAtEnd(c, QStringLiteral("X"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    ASSERT_NE(dir.readBytes("Hiyomi.hyrc").find("2026,05,03,filledX,,"), std::string::npos);

    // Undone after the save: the cell shows its filled text again, and that is what the next save writes.
    c->undo();
    ASSERT_EQ(c->toPlainText(), QStringLiteral("filled"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    const std::string saved = dir.readBytes("Hiyomi.hyrc");
    EXPECT_NE(saved.find("2026,05,03,filled,,"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("filledX"), std::string::npos) << saved;
}

TEST_F(NextMonthWindowTest, APlainCopyThereIsWhatTheMainWindowPastes)
{
    openWithNext("2026,05,03,word\r\n");
    QTextEdit *from = nextDay(3);
    from->selectAll();
    next()->m_currentCell = next()->m_page.m_firstColumn + 2;
    next()->OnEditCopy();
    QApplication::clipboard()->setText(QStringLiteral("elsewhere"));

    QTextEdit *to = dayCell(20);
    to->setFocus();
    dlg->m_currentCell = dlg->m_page.m_firstColumn + 19;
    dlg->OnEditPaste();
    EXPECT_EQ(to->toPlainText(), QStringLiteral("word"));
}

TEST_F(NextMonthWindowTest, TheCloseBoxOnlyHidesAndItsTextsAreStillSaved)
{
    openWithNext("2026,05,09,keep\r\n");
    typeAtEnd(nextDay(3), QStringLiteral("x"));
    CDlgYokugetsu *w = next();
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(next(), w);

    typeAtEnd(dayCell(20), QStringLiteral("y"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_TRUE(fileHas("2026,04,20,y\r\n2026,05,03,x\r\n2026,05,09,keep\r\n")) << file();

    // The main window's next resize shows it again; Esc in one of its cells hides it the same way.
    dlg->resize(dlg->width() + 10, dlg->height());
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(nextDay(5), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(next(), w);
}

TEST_F(NextMonthWindowTest, WithoutTheSettingThereIsNoWindowAndTheCommitKeepsTheNextMonth)
{
    writeIni("[Settings]\nYokugetsu=0\n");
    dir.writeBytes("Hiyomi.CSV", plainFile("2026,05,03,a\r\n"));
    open();
    EXPECT_EQ(dlg->m_pYokugetsu, nullptr);
    typeAtEnd(dayCell(20), QStringLiteral("y"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_TRUE(fileHas("2026,04,20,y\r\n2026,05,03,a\r\n")) << file();
}

TEST_F(NextMonthWindowTest, ADestroyedWindowIsNoLongerMerged)
{
    openWithNext("2026,05,03,a\r\n");
    // Pending texts left behind by a window that is gone must never overwrite the next month.
    dlg->DestroyYokugetsu();
    EXPECT_EQ(dlg->m_pYokugetsu, nullptr);
    dlg->m_pendingPlain.fill({});
    typeAtEnd(dayCell(20), QStringLiteral("y"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_TRUE(fileHas("2026,05,03,a\r\n")) << file();
}

TEST_F(NextMonthWindowTest, ItsCellsKeepTheGuardsAndARefusalUndoesOnlyItself)
{
    openWithNext(std::string(words::kEveryYear) + ",05,10," + sjisRaw("記念日") + "\r\n",
        "[Tokuteibi@" + dir.file("Hiyomi.CSV").toStdString() + "]\n00=" + "毎年/05/10/\n");

    // Before 1 May: refused, nothing handed over, nothing modified, also for an input method's commit.
    typeAtEnd(next()->cell(0), QStringLiteral("x"));
    QInputMethodEvent e;
    e.setCommitString(QStringLiteral(u"会議"));
    QApplication::sendEvent(next()->cell(1), &e);
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.texts(), (QStringList { kNotHere, kNotHere }));
    EXPECT_TRUE(next()->cell(0)->toPlainText().isEmpty());
    EXPECT_TRUE(next()->cell(1)->toPlainText().isEmpty());
    EXPECT_TRUE(dlg->m_pendingPlain[0].empty());
    EXPECT_EQ(dlg->m_dirty, 0);

    // Two words below the protected line, then Backspace at the start of the article line: refused, and
    // the two words stay.
    rec.boxes.clear();
    QTextEdit *c = nextDay(10);
    ASSERT_EQ(c->toPlainText(), QStringLiteral(u"記念日\n"));
    typeAtEnd(c, QStringLiteral("ab cd"));
    const QString typed = QStringLiteral(u"記念日\nab cd");
    EXPECT_EQ(cp932::toWidgetText(dlg->m_pendingPlain[static_cast<std::size_t>(5 + 9)]), typed);
    QTextCursor cur = c->textCursor();
    cur.setPosition(4);
    c->setTextCursor(cur);
    QTest::keyClick(c, Qt::Key_Backspace);
    EXPECT_EQ(rec.texts(), QStringList { kProtected });
    EXPECT_EQ(c->toPlainText(), typed);

    // Select all takes the article alone, as in the main window: what is typed then replaces it.
    rec.boxes.clear();
    next()->m_currentCell = 5 + 9;
    next()->OnEditSelectAll();
    EXPECT_EQ(c->textCursor().selectedText(), QStringLiteral("ab cd"));
    QTest::keyClicks(c, QStringLiteral("xy"));
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
    EXPECT_EQ(c->toPlainText(), QStringLiteral(u"記念日\nxy"));

    // The save keeps the article without the specific-day line.
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_TRUE(fileHas("2026,05,10,xy\r\n")) << file();
}

TEST_F(NextMonthWindowTest, RefillingNeverClearsTheMainPagesModifiedState)
{
    openWithNext();
    typeAtEnd(dayCell(20), QStringLiteral("y"));
    dlg->RefillYokugetsu();
    EXPECT_EQ(dlg->m_dirty, 1);
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_TRUE(fileHas("2026,04,20,y\r\n"));
}

TEST_F(NextMonthWindowTest, NextMonthTypingSurvivesAFailedSaveAndAStep)
{
    openWithNext();
    typeAtEnd(nextDay(3), QStringLiteral("x"));
    const std::string good = dlg->m_FilePath;
    dlg->m_FilePath = dir.modelPath("missing/Hiyomi.CSV");
    stepAndReady(1);
    letTheWriteEnd();
    EXPECT_FALSE(rec.boxes.empty());
    EXPECT_EQ(dlg->m_dirty, 1);
    stepAndReady(-1);
    EXPECT_EQ(nextDay(3)->toPlainText(), QStringLiteral("x"));

    dlg->m_FilePath = good;
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_TRUE(fileHas("2026,05,03,x\r\n")) << file();
}

TEST_F(NextMonthWindowTest, DamagedDayNumbersMarkNoImage)
{
    openWithNext("2026,05,00,a,/no/a.png\r\n2026,05,32,b,/no/b.png\r\n2026,05,03,c,/no/c.png\r\n");
    next()->CollectImageLists();
    std::array<int, 32> marks {};
    marks[2] = 1;
    EXPECT_EQ(next()->m_page.m_imageMarks, marks);
}

TEST_F(NextMonthWindowTest, ANewMonthRebuildsItForTheMonthAfterTheNewOne)
{
    openWithNext();
    CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 5, 1), QTime(0, 0, 1)));
    dlg->TickClock();
    ASSERT_NE(next(), nullptr);
    EXPECT_EQ(next()->m_baseMonth, 4);
    EXPECT_EQ(next()->m_page.m_shownMonth + 1, 6);
}

// At midnight the tick rebuilds the window for the new month. A refusal box of the window's own, with the
// cell guard waiting under it, may be up at that moment (its loop runs the tick): the window lives on
// hidden until the box has closed, and the new window stands at once.
TEST_F(NextMonthWindowTest, ARefusalBoxUpAtMidnightKeepsItsWindowUntilTheBoxCloses)
{
    CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)));
    openWithNext();
    QPointer<CDlgYokugetsu> old = next();
    ASSERT_EQ(old->m_page.m_shownYear * 100 + old->m_page.m_shownMonth + 1, 202701);
    ASSERT_EQ(old->m_page.m_firstColumn, 5); // 1 January 2027 is a Friday: slot 0 is blank
    bool stoodUnderTheBox = false;
    rec.whileUp = [&](const msgbox::Request &) {
        CHiyomiDlg::overrideNow(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)));
        dlg->OnTimer(CHiyomiDlg::TIMER_TICK);
        dlg->OnTimer(CHiyomiDlg::TIMER_TICK);
        stoodUnderTheBox = old && next() != old && !old->isVisible();
    };
    typeAtEnd(old->cell(0), QStringLiteral("x"));

    EXPECT_EQ(rec.texts(), QStringList { kNotHere });
    EXPECT_TRUE(stoodUnderTheBox);
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->cell(0)->toPlainText().isEmpty());
    ASSERT_NE(next(), nullptr);
    EXPECT_NE(next(), old.data());
    EXPECT_TRUE(next()->isVisible());
    EXPECT_EQ(next()->m_page.m_shownYear * 100 + next()->m_page.m_shownMonth + 1, 202702);
    // The old window hands nothing to the main window any more.
    EXPECT_EQ(old->m_owner, nullptr);
    QTest::qWait(200);
    EXPECT_TRUE(old.isNull());
}

// A save from the tray menu that takes in another program's change builds the window again; with the
// windows hidden in the tray it stays hidden with them, and comes back with them.
TEST_F(NextMonthWindowTest, AWindowBuiltAgainWhileTheWindowsAreHiddenStaysHidden)
{
    openWithNext("2026,05,03,a\r\n");
    typeAtEnd(nextDay(4), QStringLiteral("x"));
    dlg->OnMenuCommand(mainmenus::ID_TRAY_HIDE);
    ASSERT_FALSE(dlg->isVisible());
    ASSERT_FALSE(next()->isVisible());
    dir.writeBytes("Hiyomi.CSV", plainFile("2026,05,03,a\r\n2026,05,09,other\r\n"));

    dlg->OnMenuCommand(mainmenus::ID_FILE_SAVE);
    EXPECT_TRUE(fileHas("2026,05,03,a\r\n2026,05,04,x\r\n2026,05,09,other\r\n")) << file();
    ASSERT_NE(next(), nullptr);
    EXPECT_EQ(nextDay(9)->toPlainText(), QStringLiteral("other"));
    EXPECT_FALSE(next()->isVisible());
    EXPECT_FALSE(dlg->isVisible());

    // Built again while the main window is minimised, it stays down with it too.
    dlg->OnMenuCommand(mainmenus::ID_TRAY_SHOW);
    EXPECT_TRUE(next()->isVisible());
    dlg->showMinimized();
    dlg->RecreateYokugetsu();
    ASSERT_NE(next(), nullptr);
    EXPECT_FALSE(next()->isVisible());
}

TEST_F(NextMonthWindowTest, CtrlUBuildsItAgainWithTheNewTitleBar)
{
    openWithNext();
    typeAtEnd(nextDay(3), QStringLiteral("x"));
    dlg->ToggleTitleBar();
    ASSERT_NE(next(), nullptr);
    readyNext();
    EXPECT_EQ(next()->m_settings.TitleBar, 1);
    EXPECT_TRUE(next()->windowFlags() & Qt::FramelessWindowHint);
    // The typing was saved before the window was built again.
    EXPECT_EQ(nextDay(3)->toPlainText(), QStringLiteral("x"));
    EXPECT_TRUE(fileHas("2026,05,03,x\r\n"));
}

TEST_F(NextMonthWindowTest, LayoutOfItsCells)
{
    openWithNext();
    next()->resize(700, 484);
    struct Case
    {
        int k;
        QRect cell;
    };
    for (const Case &c : { Case { 8, QRect(130, 142, 66, 60) }, Case { 0, QRect(30, 72, 66, 60) },
             Case { 36, QRect(130, 422, 66, 60) }, Case { 37, QRect(300, 422, 264, 60) } })
        EXPECT_EQ(next()->cell(c.k)->geometry(), c.cell) << c.k;
    EXPECT_EQ(next()->m_layout.gridAnchors[8], QPoint(125, 144));
    EXPECT_EQ(next()->minimumSize(), QSize(600, 480));
}

TEST_F(NextMonthWindowTest, ShiftDoubleClickPutsItBesideTheMainWindowAtItsSize)
{
    openWithNext();
    dlg->setGeometry(100, 50, 760, 520);
    CDlgYokugetsu *w = next();
    QTest::keyPress(w, Qt::Key_Shift);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
    QTest::keyRelease(w, Qt::Key_Shift);
    EXPECT_EQ(w->size(), QSize(760, 520));
    EXPECT_EQ(w->frameGeometry().left(), dlg->frameGeometry().right() + 1);
    EXPECT_EQ(w->frameGeometry().top(), dlg->frameGeometry().top());
    EXPECT_EQ(w->m_shiftDown, 0);

    // Without Shift a double click toggles maximising.
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(w->isMaximized());
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w->isMaximized());
}

// The window never shows a month after December 2117: with the main page there, whether the clock is past
// the calendar's last month or the page was sent there, the window shows December 2117 as well, in that
// month's colours, and takes no typing. What the main page types there is what the file gets.
TEST_F(NextMonthWindowTest, AtTheLastMonthItShowsThatMonthAndTakesNothing)
{
    struct Case
    {
        const char *name;
        QDate today;
    };
    const Case cases[] = {
        { "the clock in 2118", QDate(2118, 1, 10) },
        { "the page sent to December 2117", QDate(2026, 4, 15) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CHiyomiDlg::overrideNow(QDateTime(c.today, QTime(9, 0, 0)));
        dlg.reset();
        rec.boxes.clear();
        openWithNext("2117,12,05,dec\r\n2118,01,05,old\r\n");
        if (shown() != 211712) {
            dlg->m_monthOffset = monthrange::maxOffset(c.today.year(), c.today.month() - 1);
            dlg->FillMonthPage(0);
            dlg->RefillYokugetsu();
            ready();
            readyNext();
        }
        ASSERT_EQ(shown(), 211712);
        EXPECT_EQ(next()->m_page.m_shownYear * 100 + next()->m_page.m_shownMonth + 1, 211712);
        EXPECT_TRUE(next()->m_page.m_currentColours == dlg->m_page.m_currentColours);
        EXPECT_EQ(nextDay(5)->toPlainText(), QStringLiteral("dec"));
        typeAtEnd(nextDay(5), QStringLiteral("x"));
        typeAtEnd(next()->cell(37), QStringLiteral("m"));
        EXPECT_EQ(rec.texts(), QStringList({ kNotHere, kNotHere }));
        EXPECT_EQ(nextDay(5)->toPlainText(), QStringLiteral("dec"));
        EXPECT_EQ(next()->cell(37)->toPlainText(), QString());
        EXPECT_EQ(dlg->m_dirty, 0);

        typeAtEnd(dayCell(5), QStringLiteral("!"));
        typeAtEnd(dayCell(31), QStringLiteral("eve"));
        QTest::keyClick(dayCell(31), Qt::Key_F5);
        EXPECT_TRUE(fileHas("2117,12,05,dec!\r\n")) << file();
        EXPECT_TRUE(fileHas("2117,12,31,eve\r\n")) << file();
        EXPECT_TRUE(fileHas("2118,01,05,old\r\n")) << file();
        EXPECT_FALSE(fileHas(",m\r\n"));
    }
}

// Ctrl+Z and Ctrl+Y are a cell's own undo and redo there (the main window's Ctrl+Y is another command),
// also on desktops whose redo key is another: what the redo brings back is handed over as typing is.
TEST_F(NextMonthWindowTest, CtrlYInACellRedoesWhatCtrlZUndid)
{
    openWithNext();
    QTextEdit *c = nextDay(3);
    typeAtEnd(c, QStringLiteral("ab"));
    QTest::keyClick(c, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(c->toPlainText(), QString());
    QTest::keyClick(c, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(c->toPlainText(), QStringLiteral("ab"));
    EXPECT_EQ(dlg->m_pendingPlain[static_cast<std::size_t>(5 + 2)], "ab");
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
}

// The window comes to the front under a click while the main window is active: the window manager activates
// it, then the press arrives. A press on a day's text field gives that field the caret; a press on the page
// around the fields (the strip with the day number, the margins of a day's box) moves no caret. Either way
// the activation itself never hands the caret to the first field of the window, the blank cell before the
// 1st, whether the window was never typed in or the caret left a cell at a refill.
TEST_F(NextMonthWindowTest, AClickThatActivatesItNeverLeavesTheCaretInTheFirstCell)
{
    struct Case
    {
        const char *what;
        bool onField; // the press lands in day 8's field, else left of it in the day's number strip
        bool typedBefore; // a letter typed in day 3 before, then a step forward and back refills the window
    };
    for (const Case &c : { Case { "the field", true, false }, Case { "the number strip", false, false },
             Case { "the number strip after a refill", false, true } }) {
        SCOPED_TRACE(c.what);
        openWithNext();
        rec.boxes.clear();
        if (c.typedBefore) {
            QApplication::setActiveWindow(next());
            typeAtEnd(nextDay(3), QStringLiteral("a"));
            stepAndReady(1);
            stepAndReady(-1);
        }
        QApplication::setActiveWindow(dlg.get());
        dayCell(20)->setFocus();
        ASSERT_EQ(QApplication::activeWindow(), dlg.get());

        QApplication::setActiveWindow(next());
        QTextEdit *day8 = nextDay(8);
        if (c.onField)
            QTest::mouseClick(day8->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        else
            QTest::mouseClick(next(), Qt::LeftButton, {}, day8->geometry().bottomLeft() + QPoint(-10, -5));
        // The letter goes where the keyboard goes: the focused widget, or the active window itself.
        QWidget *keys = QApplication::focusWidget();
        if (!keys)
            keys = QApplication::activeWindow();
        ASSERT_EQ(keys->window(), next());
        QTest::keyClicks(keys, QStringLiteral("b"));

        EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
        EXPECT_NE(QApplication::focusWidget(), next()->cell(0));
        EXPECT_EQ(next()->cell(0)->toPlainText(), QString());
        EXPECT_EQ(day8->toPlainText(), c.onField ? QStringLiteral("b") : QString());
        EXPECT_EQ(nextDay(3)->toPlainText(), c.typedBefore ? QStringLiteral("a") : QString());
        dlg.reset();
    }
}

TEST(NextMonthPlacement, StoredValuesAreKeptInsideTheWorkArea)
{
    TempDir dir;
    const QRect work(0, 0, 1920, 1080);
    struct Case
    {
        const char *keys;
        double scale;
        QRect expected;
    };
    const Case cases[] = {
        { "", 1.0, QRect(1319, 0, 600, 480) }, // top right by default
        { "", 1.5, QRect(1019, 0, 900, 720) },
        { "", 0.9, QRect(1319, 0, 600, 480) }, // never smaller than the window's minimum
        { "YokugetsuWndLeft=-1920\r\nYokugetsuWndTop=-5\r\n", 1.0, QRect(0, 0, 600, 480) },
        { "YokugetsuWndLeft=5000\r\nYokugetsuWndTop=2000\r\n", 1.0, QRect(1319, 599, 600, 480) },
        { "YokugetsuWndWidth=5000\r\nYokugetsuWndHeight=100\r\n", 1.0, QRect(0, 0, 1920, 480) },
        { "YokugetsuWndLeft=10\r\nYokugetsuWndTop=20\r\nYokugetsuWndWidth=700\r\nYokugetsuWndHeight=500\r\n",
            1.0, QRect(10, 20, 700, 500) },
    };
    for (const Case &c : cases) {
        dir.writeBytes("p.INI", std::string("[Settings]\r\n") + c.keys);
        const ProfileFile ini(dir.file("p.INI"));
        EXPECT_EQ(yokugetsuPlacement(ini, work, c.scale), c.expected) << c.keys;
    }

    // With its frame the whole window stays on the work area, below a panel as well.
    const QRect panelled(0, 30, 1920, 1050);
    const QMargins frame(4, 30, 4, 4);
    const Case framed[] = {
        { "", 1.0, QRect(1311, 30, 600, 480) },
        { "YokugetsuWndLeft=5000\r\nYokugetsuWndTop=2000\r\nYokugetsuWndHeight=700\r\n", 1.0,
            QRect(1311, 345, 600, 700) },
        { "YokugetsuWndWidth=5000\r\nYokugetsuWndHeight=5000\r\n", 1.0, QRect(0, 30, 1912, 1016) },
    };
    for (const Case &c : framed) {
        dir.writeBytes("p.INI", std::string("[Settings]\r\n") + c.keys);
        const ProfileFile ini(dir.file("p.INI"));
        const QRect r = yokugetsuPlacement(ini, panelled, 1.0, frame);
        EXPECT_EQ(r, c.expected) << c.keys;
        EXPECT_TRUE(panelled.contains(QRect(r.topLeft(), r.size().grownBy(frame)))) << c.keys;
    }
}

TEST_F(NextMonthWindowTest, ItsPlacementIsWrittenWhenItGoes)
{
    openWithNext();
    next()->move(-1920, 40);
    next()->resize(640, 500);
    const QPoint at = next()->pos();
    dlg->DestroyYokugetsu();
    const ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_EQ(ini.readInt("Settings", "YokugetsuWndLeft", 0), at.x());
    EXPECT_EQ(ini.readInt("Settings", "YokugetsuWndWidth", 0), 640);
    EXPECT_EQ(ini.readInt("Settings", "YokugetsuWndHeight", 0), 500);
}

TEST_F(NextMonthWindowTest, ThePainterDrawsTheNextMonthWithoutToday)
{
    openWithNext("2026,05,03,c,/no/c.png\r\n");
    CDlgYokugetsu *w = next();
    w->resize(700, 484);
    QImage img(700, 484, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    {
        QPainter p(&img);
        w->PaintMonthPage(p);
    }
    const ColourSet &cs = w->m_page.m_currentColours;
    EXPECT_EQ(cs.background, dlg->m_settings.colours.months[ColourSettings::Raigetsu].background);
    EXPECT_EQ(img.pixelColor(3, 20), toQColor(cs.background));
    EXPECT_EQ(img.pixelColor(300, 67), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(300, 68), QColor(255, 255, 255));
    // Day 3's number is drawn in its colour inside its box at the anchor.
    const QPoint a = w->m_layout.gridAnchors[static_cast<std::size_t>(w->m_page.m_firstColumn + 2)];
    const QColor dayColour = toQColor(w->m_page.m_dayColours[2]);
    bool found = false;
    for (int y = a.y(); y < a.y() + 37 && !found; ++y)
        for (int x = a.x() - 22; x < a.x() && !found; ++x)
            found = img.pixelColor(x, y) == dayColour;
    EXPECT_TRUE(found);
    // The mark of its image right under the number, by this window's own offset (37 pixels below the top of
    // the number; the main page's sits at 45).
    EXPECT_EQ(w->m_page.m_imageMarks[2], 1);
    int markTop = -1;
    for (int y = a.y() + 35; y < a.y() + 70 && markTop < 0; ++y)
        for (int x = a.x() - 14; x < a.x() && markTop < 0; ++x)
            if (img.pixelColor(x, y) == dayColour)
                markTop = y;
    EXPECT_GE(markTop - a.y(), 37);
    EXPECT_LE(markTop - a.y(), 41);
}

} // namespace

namespace {

// True when the RTF row that starts with prefix switches on bold or underline anywhere.
bool rowDecorated(const std::string &file, const std::string &prefix)
{
    const std::size_t at = file.find(prefix);
    if (at == std::string::npos)
        return true;
    const std::string row = file.substr(at, file.find("\r\n}", at) - at);
    for (const char *word : { "\\b", "\\ul", "\\i", "\\strike" }) {
        const std::size_t n = std::strlen(word);
        for (std::size_t p = row.find(word); p != std::string::npos; p = row.find(word, p + 1)) {
            const char next = p + n < row.size() ? row[p + n] : ' ';
            if (!std::isalpha(static_cast<unsigned char>(next)) && next != '0')
                return true;
        }
    }
    return false;
}

} // namespace

// Decoration belongs to the text that has it: the cells of both windows start the next month's text from
// the default format, however the text they showed before was decorated.
TEST_F(NextMonthWindowTest, InRichModeADecoratedCellPassesNoDecorationToTheNextMonth)
{
    openRichWithNext();
    const int mainSlot = dlg->m_page.m_firstColumn + 5; // 6 April
    const int nextSlot = next()->m_page.m_firstColumn + 2; // 3 May
    for (QTextEdit *c : { dlg->cell(mainSlot), next()->cell(nextSlot) }) {
        typeAtEnd(c, QStringLiteral("deco"));
        decorate(c);
    }
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    ASSERT_TRUE(rowDecorated(dir.readBytes("Hiyomi.hyrc"), "2026,04,06,deco,,"));

    stepAndReady(1); // May and June 2026; 1 June is a Monday (slot 1)
    for (QTextEdit *c : { dlg->cell(mainSlot), next()->cell(nextSlot) }) {
        c->setFocus(); // typed where the caret is, as after a click into the empty cell
        QTest::keyClicks(c, QStringLiteral("x"));
    }
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    const std::string saved = dir.readBytes("Hiyomi.hyrc");
    EXPECT_FALSE(rowDecorated(saved, "2026,05,04,x,,")) << saved;
    EXPECT_FALSE(rowDecorated(saved, "2026,06,07,x,,")) << saved;
}
