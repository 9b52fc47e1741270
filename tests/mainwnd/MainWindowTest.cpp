#include "dialogs/CDlgFontRichEdit.h"
#include "mainwnd/CBtnLeft.h"
#include "mainwnd/CBtnRight.h"
#include "mainwnd/CBtnSave.h"
#include "mainwnd/CBtnSaveNow.h"
#include "mainwnd/CDlgTsukiJump.h"
#include "mainwnd/CDlgYokugetsu.h"
#include "mainwnd/CHiyomiApp.h"
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/HiyomiIcon.h"
#include "mainwnd/MonthCells.h"
#include "mainwnd/MonthRange.h"
#include "platform/Cp932.h"
#include "platform/DataFileDialog.h"
#include "platform/InstanceLock.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/WindowLink.h"
#include "records/DataFileGuard.h"
#include "records/Words.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST_F(MainWindowTest, OpensOnTodaysMonthWithTheFileTitleAndTheArticles)
{
    open("2026,04,10," + sjisRaw("花見") + ",\r\n");
    EXPECT_EQ(shown(), 202604);
    EXPECT_EQ(dlg->m_page.m_firstColumn, 3);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral(u"ヒヨミ！ - ") + dir.file("Hiyomi.CSV"));
    EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral(u"花見"));
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
}

TEST_F(MainWindowTest, TheStartBuildsNoDialogBeforeItIsOpened)
{
    // Each dialog built at the start cost it more than its first page; they are built when first opened.
    open();
    EXPECT_TRUE(dlg->findChildren<QDialog *>().isEmpty());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<CDlgTokuteibi *>(w), nullptr);
    EXPECT_EQ(dlg->styleDialog().parent(), dlg.get());
    EXPECT_EQ(dlg->findChildren<QDialog *>().size(), 1);
}

TEST_F(MainWindowTest, TheIconComesAfterTheFirstPageAndBeforeAnEarlierBox)
{
    // Drawing the icon takes a font of its own: the start leaves it until the first page is on the screen.
    QApplication::setWindowIcon(QIcon());
    dir.writeBytes("Hiyomi.CSV", plainFile(""));
    dlg = std::make_unique<CHiyomiDlg>();
    EXPECT_TRUE(dlg->windowIcon().isNull());
    dlg->show();
    for (int i = 0; i < 200 && QApplication::windowIcon().isNull(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), hiyomiIcon().cacheKey());
    EXPECT_EQ(dlg->windowIcon().cacheKey(), hiyomiIcon().cacheKey());

    // A box that shows before any window is painted carries it too.
    dlg.reset();
    QApplication::setWindowIcon(QIcon());
    msgbox::setBeforeBox(useHiyomiIcon);
    msgbox::show(QStringLiteral("?"));
    msgbox::setBeforeBox({});
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), hiyomiIcon().cacheKey());
}

TEST_F(MainWindowTest, TypingMarksThePageAndF5WritesTheFile)
{
    open();
    typeAtEnd(dayCell(20), QStringLiteral("hello"));
    EXPECT_EQ(dlg->m_dirty, 1);
    // The corner square becomes the save-now button after its shaping timer.
    dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    EXPECT_TRUE(dlg->m_btnSaveNow);
    EXPECT_FALSE(dlg->m_btnSave);

    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,20,hello"), std::string::npos);
    dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    EXPECT_TRUE(dlg->m_btnSave);

    // A restart finds the text on the page again.
    dlg.reset();
    open();
    EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("hello"));
}

// Tab goes on to the next cell and Shift+Tab back, as between a dialog's fields: it once typed a tab
// character into the cell, so the keyboard alone could not go from one day to the next.
TEST_F(MainWindowTest, TabGoesFromCellToCellAndTypesNoTab)
{
    open();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dayCell(20)->setFocus();
    QTest::keyClicks(dayCell(20), QStringLiteral("a"));
    QTest::keyClick(dayCell(20), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dayCell(21));
    QTest::keyClicks(dayCell(21), QStringLiteral("b"));
    QTest::keyClick(dayCell(21), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dayCell(20));
    EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("a"));
    EXPECT_EQ(dayCell(21)->toPlainText(), QStringLiteral("b"));
}

TEST_F(MainWindowTest, F5OnAnUnmodifiedPageLeavesTheFileAlone)
{
    const std::string before = plainFile("2026,04,02,a,\r\n");
    dir.writeBytes("Hiyomi.CSV", before);
    open();
    QTest::keyClick(dlg.get(), Qt::Key_F5);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), before);
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.CSV.bak")));
}

TEST_F(MainWindowTest, CellsOutsideTheMonthRefuseTyping)
{
    open();
    for (int slot : { 0, 2, 33, 36 }) {
        rec.boxes.clear();
        typeAtEnd(dlg->cell(slot), QStringLiteral("x"));
        ASSERT_EQ(rec.texts(), QStringList { kNotHere }) << slot;
        EXPECT_TRUE(dlg->cell(slot)->toPlainText().isEmpty()) << slot;
    }
    EXPECT_EQ(dlg->m_dirty, 0);
    // The memo accepts everything.
    typeAtEnd(dlg->cell(37), QStringLiteral("memo"));
    EXPECT_EQ(dlg->m_dirty, 1);
}

TEST_F(MainWindowTest, ProtectedSpecificDayLinesAreRestored)
{
    const std::string path = dataPath();
    writeIni("[Tokuteibi@" + dir.file("Hiyomi.CSV").toStdString() + "]\n00=" + "毎年/04/10/\n");
    open(std::string(words::kEveryYear) + ",04,10," + sjisRaw("記念日") + "\r\n");
    QTextEdit *c = dayCell(10);
    ASSERT_EQ(
        dlg->m_page.m_cells[static_cast<std::size_t>(dlg->m_page.m_firstColumn + 9)].m_specificLines, 1);
    ASSERT_TRUE(c->toPlainText().startsWith(QStringLiteral(u"記念日")));

    // At the very start: refused, restored.
    c->setFocus();
    c->moveCursor(QTextCursor::Start);
    QTest::keyClicks(c, QStringLiteral("x"));
    EXPECT_EQ(rec.texts(), QStringList { kProtected });
    EXPECT_EQ(c->toPlainText(), QStringLiteral(u"記念日\n"));
    EXPECT_EQ(dlg->m_dirty, 0);

    // At the end of the protected line: refused.
    rec.boxes.clear();
    QTextCursor cur = c->textCursor();
    cur.setPosition(3);
    c->setTextCursor(cur);
    QTest::keyClicks(c, QStringLiteral("y"));
    EXPECT_EQ(rec.texts(), QStringList { kProtected });

    // On the line after it: accepted.
    rec.boxes.clear();
    typeAtEnd(c, QStringLiteral("party"));
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(dlg->m_dirty, 1);

    // Backspace at the start of the article joins it to the protected line: refused, the article stays.
    cur = c->textCursor();
    cur.setPosition(4);
    c->setTextCursor(cur);
    QTest::keyClick(c, Qt::Key_Backspace);
    EXPECT_EQ(rec.texts(), QStringList { kProtected });
    EXPECT_EQ(c->toPlainText(), QStringLiteral(u"記念日\nparty"));
}

TEST_F(MainWindowTest, MonthKeysStepWithinTheBounds)
{
    open();
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int expected;
    };
    const Step steps[] = {
        { Qt::Key_F9, Qt::NoModifier, 202605 },
        { Qt::Key_F8, Qt::NoModifier, 202604 },
        { Qt::Key_PageUp, Qt::NoModifier, 202605 },
        { Qt::Key_PageDown, Qt::NoModifier, 202604 },
        { Qt::Key_F9, Qt::ShiftModifier, 202610 },
        { Qt::Key_F8, Qt::ShiftModifier, 202604 },
        { Qt::Key_F8, Qt::NoModifier, 202603 },
        { Qt::Key_F11, Qt::NoModifier, 202604 },
    };
    for (const Step &s : steps) {
        QTest::keyClick(dlg.get(), s.key, s.mods);
        EXPECT_EQ(shown(), s.expected) << s.key;
    }
    EXPECT_EQ(dlg->m_shiftDown, 0);

    // November 2117 with Shift + F9 stops at December 2117; January 1989 with F8 stays.
    dlg->m_monthOffset = monthrange::offsetFor(2117, 10, 2026, 3);
    QTest::keyClick(dlg.get(), Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(shown(), 211712);
    QTest::keyClick(dlg.get(), Qt::Key_F9);
    EXPECT_EQ(shown(), 211712);
    dlg->m_monthOffset = monthrange::offsetFor(1989, 0, 2026, 3);
    QTest::keyClick(dlg.get(), Qt::Key_F8);
    EXPECT_EQ(shown(), 198901);
    QTest::keyClick(dlg.get(), Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(shown(), 198901);
}

TEST_F(MainWindowTest, CtrlUTogglesTheTitleBarAndSavesFirst)
{
    open();
    typeAtEnd(dayCell(11), QStringLiteral("title"));
    QTest::keyClick(dayCell(11), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(dlg->m_TitleBar, 1);
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,11,title"), std::string::npos);
    QTest::keyClick(dlg.get(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(dlg->m_TitleBar, 0);
    // The switch lives in memory only.
    EXPECT_FALSE(ProfileFile(dir.file("Hiyomi.INI")).hasKey("Settings", "TitleBar"));
}

TEST_F(MainWindowTest, TsukiUpwardTurnsPageUpAround)
{
    writeIni("[Settings]\nTsukiUpward=1\n");
    open();
    QTest::keyClick(dlg.get(), Qt::Key_PageUp);
    EXPECT_EQ(shown(), 202603);
}

TEST_F(MainWindowTest, AMonthStepSavesTheTypedPageFirst)
{
    open();
    typeAtEnd(dayCell(1), QStringLiteral("first"));
    QTest::keyClick(dayCell(1), Qt::Key_F9);
    EXPECT_EQ(shown(), 202605);
    // The page is shown first; the file is written behind it, with nothing more to do.
    letTheWriteEnd();
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,01,first"), std::string::npos);
    // The month buttons step too.
    dlg->StepMonthBack();
    EXPECT_EQ(shown(), 202604);
    EXPECT_EQ(dayCell(1)->toPlainText(), QStringLiteral("first"));
}

TEST_F(MainWindowTest, CtrlAInACellIsTakenByTheWindow)
{
    open();
    QTextEdit *c = dayCell(5);
    typeAtEnd(c, QStringLiteral("abc"));
    // Ctrl+A is the album style command: its dialog shows, and is cancelled.
    bool styleShown = false;
    QTimer::singleShot(0, [&styleShown] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            styleShown = true;
            d->reject();
        }
    });
    QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(styleShown);
    EXPECT_FALSE(c->textCursor().hasSelection());
    EXPECT_EQ(c->toPlainText(), QStringLiteral("abc"));
    // Ctrl+C still belongs to the cell.
    EXPECT_EQ(dlg->m_ctrlDown, 0);
}

TEST_F(MainWindowTest, CtrlLatchGivesOneCommandPerPress)
{
    open();
    // Ctrl+O opens the file dialog: it is answered with a cancel.
    int asked = 0;
    const datafiledialog::Handler previous
        = datafiledialog::setHandler([&asked](const datafiledialog::Request &) {
              ++asked;
              return QString();
          });
    QTest::keyPress(dlg.get(), Qt::Key_Control);
    QTest::keyPress(dlg.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dlg->m_ctrlDown, 0);
    EXPECT_EQ(asked, 1);
    datafiledialog::setHandler(previous);
    QTest::keyRelease(dlg.get(), Qt::Key_Control);
    // Ctrl+T keeps the latch and toggles the opacity.
    QTest::keyPress(dlg.get(), Qt::Key_Control);
    QTest::keyPress(dlg.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(dlg->m_ctrlDown, 1);
    EXPECT_EQ(dlg->m_opaqueByKey, 1);
    QTest::keyPress(dlg.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(dlg->m_opaqueByKey, 0);
    QTest::keyRelease(dlg.get(), Qt::Key_Control);
    EXPECT_EQ(dlg->m_ctrlDown, 0);
}

// The annual calendar follows Ctrl+T only while it runs: going back to transparent restarts a running one
// and never starts one that is not running.
TEST_F(MainWindowTest, CtrlTBackToTransparentRestartsOnlyARunningCalendar)
{
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    writeIni("[Settings]\nNenkanToumei=1\n[Hyouji]\nToumeido=30\n");
    open();
    auto ctrlT = [this] {
        QTest::keyPress(dlg.get(), Qt::Key_Control);
        QTest::keyPress(dlg.get(), Qt::Key_T, Qt::ControlModifier);
        QTest::keyRelease(dlg.get(), Qt::Key_Control);
    };

    ctrlT();
    ctrlT();
    EXPECT_EQ(dlg->m_opaqueByKey, 0);
    EXPECT_FALSE(dlg->isTimerActive(CHiyomiDlg::TIMER_START_NENRIN)) << "no calendar runs: none is started";
    EXPECT_FALSE(dlg->isTimerActive(CHiyomiDlg::TIMER_RESTORE_TOUMEIDO));
    EXPECT_EQ(ProfileFile(dir.file("Hiyomi.INI")).readInt("Hyouji", "Toumeido", -1), 30);

    // With a calendar answering, each direction closes it and starts it again 300 ms later.
    WindowLinkServer calendar;
    ASSERT_TRUE(calendar.listen(QStringLiteral("devididV12.0")));
    QList<int> received;
    QObject::connect(&calendar, &WindowLinkServer::commandReceived, [&received](int c) { received << c; });
    ctrlT();
    EXPECT_EQ(ProfileFile(dir.file("Hiyomi.INI")).readInt("Hyouji", "Toumeido", -1), 0);
    EXPECT_TRUE(dlg->isTimerActive(CHiyomiDlg::TIMER_RESTORE_TOUMEIDO));
    dlg->KillTimer(CHiyomiDlg::TIMER_START_NENRIN);
    ctrlT();
    EXPECT_TRUE(dlg->isTimerActive(CHiyomiDlg::TIMER_START_NENRIN));
    QTRY_COMPARE(received.size(), 2);
    EXPECT_EQ(received, QList<int>({ windowlink::ScClose, windowlink::ScClose }));
    calendar.close();
    for (int id : { CHiyomiDlg::TIMER_START_NENRIN, CHiyomiDlg::TIMER_RESTORE_TOUMEIDO })
        dlg->KillTimer(id);
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

// Ctrl+Y starts the annual calendar from the program folder; a missing program is said plainly.
TEST_F(MainWindowTest, CtrlYStartsTheCalendarAndNamesAMissingProgram)
{
    open();
    QTest::keyPress(dayCell(5), Qt::Key_Control);
    QTest::keyPress(dayCell(5), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(dlg->m_ctrlDown, 0);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral(u"devididの実行ファイル Nenrin.exe が見つかりません。"));
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral(u"ヒヨミ！"));
    EXPECT_EQ(rec.boxes[0].icon, msgbox::Icon::Warning);
    EXPECT_TRUE(dlg->isTimerActive(CHiyomiDlg::TIMER_UNPIN));
    QTest::keyRelease(dayCell(5), Qt::Key_Control);
}

// The program runs until its window ends: changing the frame (Ctrl+U) takes the window down and up again
// and must not end the run; typing is then saved by the ending as always.
TEST_F(MainWindowTest, TheRunOutlivesAFrameChangeAndEndsWithTheSave)
{
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    dir.writeBytes("Hiyomi.CSV", plainFile({}));
    bool ranOn = false;
    {
        QObject guard; // cancels the steps below once the run has returned
        QTimer::singleShot(50, &guard, [] {
            g_pHiyomiDlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
            QTextEdit *c = g_pHiyomiDlg->cell(g_pHiyomiDlg->m_page.m_firstColumn + 19);
            c->moveCursor(QTextCursor::End);
            QTest::keyClicks(c, QStringLiteral("kept"));
            QTest::keyPress(c, Qt::Key_Control);
            QTest::keyPress(c, Qt::Key_U, Qt::ControlModifier);
            QTest::keyRelease(c, Qt::Key_Control);
        });
        QTimer::singleShot(250, &guard, [&ranOn] {
            ranOn = g_pHiyomiDlg->isVisible();
            QTest::keyClick(g_pHiyomiDlg->cell(10), Qt::Key_Z);
            g_pHiyomiDlg->reject();
        });
        CHiyomiApp app;
        EXPECT_EQ(app.InitInstance(), 0);
    }
    EXPECT_TRUE(ranOn) << "the run ended with the frame change";
    const std::string data = dir.readBytes("Hiyomi.CSV");
    EXPECT_NE(data.find("2026,04,20,kept"), std::string::npos) << data;
    EXPECT_NE(data.find("2026,04,08,z"), std::string::npos) << "typed after the frame change: " << data;
    EXPECT_TRUE(ProfileFile(dir.file("Hiyomi.INI")).hasKey("Settings", "WindowLeft"));
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

TEST_F(MainWindowTest, AFailedSaveKeepsThePageModifiedAndTriesAgain)
{
    open();
    typeAtEnd(dayCell(3), QStringLiteral("keep"));
    // The data file turns into a folder: nothing can be written over it.
    QFile::remove(dir.file("Hiyomi.CSV"));
    QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.CSV"));
    rec.boxes.clear();
    QTest::keyClick(dlg.get(), Qt::Key_F5);
    EXPECT_EQ(dlg->m_dirty, 1);
    EXPECT_FALSE(rec.boxes.empty());
    dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    EXPECT_TRUE(dlg->m_btnSaveNow);

    // The end of the program asks before it lets the edits go; "no" keeps the window.
    rec.boxes.clear();
    rec.answers = { msgbox::IdOk, msgbox::IdNo };
    dlg->reject();
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_EQ(rec.boxes.back().buttons, msgbox::Buttons::YesNo);
    EXPECT_EQ(rec.boxes.back().defaultAnswer, msgbox::IdNo) << "Return would throw the text away";
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->m_dirty, 1);

    // A month step after the failed write keeps the page modified: the committed text waits for a save.
    rec.answers.clear();
    QTest::keyClick(dlg.get(), Qt::Key_F9);
    EXPECT_EQ(shown(), 202605);
    letTheWriteEnd();
    EXPECT_EQ(dlg->m_dirty, 1);

    // Once the file can be written again, the next trigger saves all of it.
    QDir(dir.path()).rmdir(QStringLiteral("Hiyomi.CSV"));
    typeAtEnd(dayCell(1), QStringLiteral("may"));
    QTest::keyClick(dlg.get(), Qt::Key_F5);
    EXPECT_EQ(dlg->m_dirty, 0);
    const std::string saved = dir.readBytes("Hiyomi.CSV");
    EXPECT_NE(saved.find("2026,04,03,keep"), std::string::npos);
    EXPECT_NE(saved.find("2026,05,01,may"), std::string::npos);
    QTest::keyClick(dlg.get(), Qt::Key_F8);
    EXPECT_EQ(dlg->m_dirty, 0);
}

TEST_F(MainWindowTest, ShutdownSavesAndWritesThePlacementWhenNormal)
{
    open();
    typeAtEnd(dayCell(7), QStringLiteral("bye"));
    // Esc in a cell ends the program, saving on the way.
    QTest::keyClick(dayCell(7), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,07,bye"), std::string::npos);
    ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_TRUE(ini.hasKey("Settings", "WindowLeft"));
    EXPECT_TRUE(ini.hasKey("Settings", "TrayIcon"));
    EXPECT_EQ(ini.readInt("Insatsu", "HaishokuBango", -1), 3);
}

TEST_F(MainWindowTest, ShutdownWhileMaximisedLeavesThePlacementKeys)
{
    writeIni("[Settings]\nWindowLeft=12\n");
    open();
    dlg->showMaximized();
    ASSERT_TRUE(dlg->isMaximized());
    dlg->reject();
    ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_EQ(ini.readString("Settings", "WindowLeft"), "12");
    EXPECT_FALSE(ini.hasKey("Settings", "TrayIcon"));
    EXPECT_TRUE(ini.hasKey("Insatsu", "FontName"));
}

TEST_F(MainWindowTest, PendingTransparencyWriteBackIsDoneAtTheEnd)
{
    writeIni("[Hyouji]\nToumeido=30\n");
    open();
    EXPECT_EQ(dlg->m_Toumeido, 30);
    EXPECT_NEAR(dlg->windowOpacity(), 179 / 255.0, 0.01);
    // What Ctrl+T leaves for the annual calendar: 0 in the file and the write-back armed.
    ProfileFile(dir.file("Hiyomi.INI")).writeString("Hyouji", "Toumeido", "0");
    dlg->SetTimer(CHiyomiDlg::TIMER_RESTORE_TOUMEIDO, 900);
    dlg->reject();
    EXPECT_EQ(ProfileFile(dir.file("Hiyomi.INI")).readInt("Hyouji", "Toumeido", -1), 30);
}

TEST_F(MainWindowTest, WrongExtensionFallsBackBesideTheOldFileOrInTheProgramFolder)
{
    writeIni("[Settings]\nFilePath=cal.txt\n");
    open();
    EXPECT_TRUE(rec.texts().contains(QStringLiteral(
        u"設定されているファイル cal.txt は、\nプレーンモード用のデータファイルではありません。\nHiyomi.CSV "
        u"として起動します。")));
    EXPECT_EQ(dlg->m_FilePath, dataPath());
    EXPECT_EQ(ProfileFile(dir.file("Hiyomi.INI")).readString("Settings", "FilePath", {}, 260), dataPath());
}

TEST_F(MainWindowTest, RichModeRefusesAPlainFileNameAndStartsOnHiyomiHyrc)
{
    writeIni("[Settings]\nRichMode=1\nFilePath=" + dir.modelPath("cal.CSV") + "\n");
    dlg = std::make_unique<CHiyomiDlg>();
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_EQ(rec.boxes[0].text,
        QStringLiteral(
            u"設定されているファイル cal.CSV は、\nリッチモード用のデータファイルではありません。\n"
            u"Hiyomi.hyrc として起動します。"));
    EXPECT_EQ(rec.boxes[0].buttons, msgbox::Buttons::Ok);
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("Hiyomi.hyrc"));
    EXPECT_EQ(ProfileFile(dir.file("Hiyomi.INI")).readString("Settings", "FilePath", {}, 260),
        dir.modelPath("Hiyomi.hyrc"));
}

TEST_F(MainWindowTest, CloseWithTrayIconButNoTrayEndsTheProgram)
{
    writeIni("[Settings]\nTrayIcon=1\n");
    open();
    EXPECT_EQ(dlg->m_trayIconAdded, 0); // the offscreen platform has no notification area
    typeAtEnd(dayCell(9), QStringLiteral("tray"));
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,09,tray"), std::string::npos);
}

TEST_F(MainWindowTest, HoldJumpOpensTheJumpPrimedWithTheShownMonth)
{
    writeIni("[Hyouji]\nNengetsu=1\n");
    open();
    QTest::keyClick(dlg.get(), Qt::Key_F9); // May 2026
    CDlgTsukiJump *jump = &dlg->tsukiJumpDialog();
    int era = -1, year = -1, month = -1;
    QTimer::singleShot(0, jump, [&] {
        era = jump->m_era;
        year = jump->yearEdit()->text().toInt();
        month = jump->monthList()->currentIndex();
        // Heisei 31 April: April 2019.
        jump->heiseiRadio()->click();
        jump->yearEdit()->setText(QStringLiteral("31"));
        jump->monthList()->setCurrentIndex(3);
        jump->jumpButton()->click();
    });
    dlg->OnTimer(CHiyomiDlg::TIMER_HOLD_JUMP);
    EXPECT_EQ(era, monthrange::Reiwa);
    EXPECT_EQ(year, 8);
    EXPECT_EQ(month, 4);
    EXPECT_EQ(shown(), 201904);

    // 今月に戻る: back to this month.
    QTimer::singleShot(0, jump, [&] { jump->backButton()->click(); });
    dlg->OnTimer(CHiyomiDlg::TIMER_HOLD_JUMP);
    EXPECT_EQ(shown(), 202604);
}

// With the clock outside the months the page can show, "this month" is the nearest of them, whichever way
// the page is sent there.
TEST_F(MainWindowTest, ThisMonthPastEitherEndIsTheNearestMonthThePageShows)
{
    struct Clock
    {
        QDate today;
        int expected;
    };
    const Clock clocks[] = { { QDate(2118, 3, 5), 211712 }, { QDate(1988, 6, 1), 198901 } };
    enum Path { F11, BackButton, Escape };
    for (const Clock &c : clocks) {
        CHiyomiDlg::overrideNow(QDateTime(c.today, QTime(9, 0, 0)));
        dlg.reset();
        open();
        for (Path path : { F11, BackButton, Escape }) {
            SCOPED_TRACE(testing::Message() << c.expected << " path " << path);
            QTest::keyClick(dlg.get(), c.expected > 200000 ? Qt::Key_F8 : Qt::Key_F9);
            ASSERT_NE(shown(), c.expected);
            if (path == F11) {
                QTest::keyClick(dlg.get(), Qt::Key_F11);
            } else {
                CDlgTsukiJump *jump = &dlg->tsukiJumpDialog();
                QTimer::singleShot(0, jump, [jump, path] {
                    if (path == BackButton)
                        jump->backButton()->click();
                    else
                        QTest::keyClick(jump, Qt::Key_Escape);
                });
                dlg->OnTimer(CHiyomiDlg::TIMER_HOLD_JUMP);
            }
            EXPECT_EQ(shown(), c.expected);
        }
        ready();
        // Text typed there is saved under that month, where the page finds it again.
        typeAtEnd(dayCell(1), QStringLiteral("edge"));
        QTest::keyClick(dayCell(1), Qt::Key_F5);
        EXPECT_NE(
            dir.readBytes("Hiyomi.CSV").find(c.expected > 200000 ? "2117,12,01,edge" : "1989,01,01,edge"),
            std::string::npos);
    }
}

TEST_F(MainWindowTest, CtrlFOpensTheSpecificDayDialogAfterSaving)
{
    open();
    typeAtEnd(dayCell(4), QStringLiteral("before"));
    bool shown = false;
    QTimer::singleShot(0, dlg.get(), [&] {
        shown = dlg->tokuteibiDialog().isVisible();
        EXPECT_EQ(dlg->tokuteibiDialog().m_FilePath, dataPath());
        dlg->tokuteibiDialog().reject();
    });
    QTest::keyClick(dayCell(4), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(shown);
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,04,before"), std::string::npos);
    EXPECT_EQ(shown ? dayCell(4)->toPlainText() : QString(), QStringLiteral("before"));
}

TEST_F(MainWindowTest, SelectAllSkipsTheProtectedLinesAndPlainPasteUsesTheRelay)
{
    writeIni("[Tokuteibi@" + dir.file("Hiyomi.CSV").toStdString() + "]\n00=" + "毎年/04/10/\n");
    open(std::string(words::kEveryYear) + ",04,10," + sjisRaw("記念日") + "\r\n" + "2026,04,10,text,\r\n");
    const int slot = dlg->m_page.m_firstColumn + 9;
    QTextEdit *c = dlg->cell(slot);
    ASSERT_EQ(c->toPlainText(), QStringLiteral(u"記念日\ntext"));
    dlg->m_currentCell = slot;
    dlg->OnEditSelectAll();
    EXPECT_EQ(c->textCursor().selectedText(), QStringLiteral("text"));
    dlg->OnEditCopy();

    // Plain mode: what is pasted is the text of the last cell copy, even if the clipboard changed since.
    QApplication::clipboard()->setText(QStringLiteral("other"));
    const int memo = 37;
    dlg->m_currentCell = memo;
    dlg->cell(memo)->setFocus();
    dlg->OnEditPaste();
    EXPECT_EQ(dlg->cell(memo)->toPlainText(), QStringLiteral("text"));
    EXPECT_EQ(dlg->m_dirty, 1);

    // A right click on a selection that starts in the protected lines is refused.
    QTextCursor cur = c->textCursor();
    cur.setPosition(1);
    cur.setPosition(5, QTextCursor::KeepAnchor);
    c->setTextCursor(cur);
    rec.boxes.clear();
    dlg->OnCellContextMenu(slot, QPoint(0, 0));
    EXPECT_EQ(rec.texts(), QStringList { kProtected });
}

TEST_F(MainWindowTest, FirstRunCreatesTheDataFileAndRichModeSavesRtf)
{
    writeIni("[Settings]\nRichMode=1\n");
    dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    ready();
    EXPECT_FALSE(rec.boxes.empty()); // the welcome
    EXPECT_TRUE(QFile::exists(dir.file("Hiyomi.hyrc")));
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("Hiyomi.hyrc"));
    typeAtEnd(dayCell(12), QStringLiteral("rich"));
    dayCell(12)->insertPlainText(QStringLiteral(u"リッチ"));
    QTest::keyClick(dlg.get(), Qt::Key_F5);
    const std::string bytes = dir.readBytes("Hiyomi.hyrc");
    EXPECT_NE(bytes.find("2026,04,12,rich" + sjisRaw("リッチ")), std::string::npos);
    EXPECT_NE(bytes.find("{\\rtf"), std::string::npos);
}

TEST_F(MainWindowTest, ClockFormatsAndWidth)
{
    writeIni("[Hyouji]\nJikoku=0\n");
    CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 4, 15), QTime(9, 5, 7)));
    open();
    dlg->resize(800, 600);
    dlg->TickClock();
    EXPECT_EQ(dlg->m_clockText, QStringLiteral("9:05:07"));
    dlg->m_settings.Jikoku = 1;
    dlg->TickClock();
    EXPECT_EQ(dlg->m_clockText, QStringLiteral("9:05"));
    dlg->m_clockText.clear();
    dlg->resize(700, 600);
    dlg->TickClock();
    EXPECT_TRUE(dlg->m_clockText.isEmpty());
}

TEST_F(MainWindowTest, DateRollOverSavesThenMovesToday)
{
    open();
    typeAtEnd(dayCell(15), QStringLiteral("late"));
    CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 5, 1), QTime(0, 0, 1)));
    dlg->TickClock();
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,15,late"), std::string::npos);
    EXPECT_EQ(dlg->m_today.month, 4);
    EXPECT_EQ(dlg->m_today.day, 1);
    EXPECT_EQ(shown(), 202605);
}

// The new day's save may bring up a box (here a refused save). The clock and the blink go on under it, as
// under every box of the main window, without a second save; the page moves to the new day once it is
// answered.
TEST_F(MainWindowTest, TheClockGoesOnUnderTheBoxOfTheNewDaysSave)
{
    writeIni("[Hyouji]\nJikoku=0\n");
    CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 4, 30), QTime(23, 59, 58)));
    open();
    dlg->resize(800, 600);
    typeAtEnd(dayCell(15), QStringLiteral("late"));
    datafileguard::protect(dlg->m_FilePath, datafileguard::Reason::NotLoaded);
    QString clockUnderTheBox;
    rec.whileUp = [&](const msgbox::Request &) {
        CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 5, 1), QTime(0, 0, 7)));
        QTest::qWait(1600); // the real tick: every 500 ms, the clock at every second one
        clockUnderTheBox = dlg->m_clockText;
    };
    CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 5, 1), QTime(0, 0, 1)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rec.boxes.empty(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->m_today.month == 4; }, 3000));
    EXPECT_EQ(clockUnderTheBox, QStringLiteral("0:00:07"));
    EXPECT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(dlg->m_today.day, 1);
    EXPECT_EQ(shown(), 202605);
    datafileguard::release(dlg->m_FilePath);
}

// Typing goes on across midnight. On a new day the page still shows the month, and the keys that follow go
// on where the user was typing, not in front of the text; on a new month the cell shows another date, and
// no key lands there (nor in the new next-month window's first cell, blank for the days before the 1st).
TEST_F(MainWindowTest, TypingAcrossMidnightGoesOnWhereItWasOrNowhere)
{
    writeIni("[Settings]\nYokugetsu=1\n");
    for (const bool newMonth : { false, true }) {
        SCOPED_TRACE(newMonth ? "new month" : "new day");
        const QDate eve(2026, 4, newMonth ? 30 : 29);
        CHiyomiDlg::overrideNow(QDateTime(eve, QTime(23, 59, 59)));
        QFile::remove(dir.file("Hiyomi.CSV"));
        open();
        QApplication::setActiveWindow(dlg.get());
        typeAtEnd(dayCell(15), QStringLiteral("late"));
        CHiyomiDlg::overrideNow(QDateTime(eve.addDays(1), QTime(0, 0, 1)));
        dlg->TickClock();
        const auto saved
            = [&](const char *row) { return dir.readBytes("Hiyomi.CSV").find(row) != std::string::npos; };
        EXPECT_TRUE(saved("2026,04,15,late\r\n")) << dir.readBytes("Hiyomi.CSV");
        QApplication::setActiveWindow(dlg.get());
        if (QWidget *focus = QApplication::focusWidget())
            QTest::keyClicks(focus, QStringLiteral("more"));
        if (newMonth) {
            EXPECT_EQ(shown(), 202605);
            ASSERT_NE(dlg->m_pYokugetsu, nullptr);
            // The new window, brought to the front a moment, holds the keyboard itself.
            QApplication::setActiveWindow(dlg->m_pYokugetsu);
            if (QWidget *focus = QApplication::focusWidget())
                QTest::keyClicks(focus, QStringLiteral("more"));
            for (int k = 0; k < monthcells::kCells; ++k) {
                EXPECT_FALSE(dlg->cell(k)->toPlainText().contains(QStringLiteral("more"))) << k;
                EXPECT_FALSE(dlg->m_pYokugetsu->cell(k)->toPlainText().contains(QStringLiteral("more"))) << k;
            }
            EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join('|').toStdString();
            EXPECT_EQ(dlg->m_dirty, 0);
        } else {
            EXPECT_EQ(shown(), 202604);
            EXPECT_EQ(dayCell(15)->toPlainText(), QStringLiteral("latemore"));
            QTest::keyClick(dlg.get(), Qt::Key_F5);
            EXPECT_TRUE(saved("2026,04,15,latemore\r\n")) << dir.readBytes("Hiyomi.CSV");
        }
        dlg.reset();
        rec.boxes.clear();
    }
}

TEST_F(MainWindowTest, TodayBlinksOnlyOnTodaysMonth)
{
    writeIni("[Hyouji]\nHonjitsu=1\n");
    open();
    dlg->OnTimer(CHiyomiDlg::TIMER_TICK);
    EXPECT_EQ(dlg->m_blinkPhase, 1);
    dlg->OnTimer(CHiyomiDlg::TIMER_TICK);
    EXPECT_EQ(dlg->m_blinkPhase, 0);
    QTest::keyClick(dlg.get(), Qt::Key_F9);
    dlg->OnTimer(CHiyomiDlg::TIMER_TICK);
    EXPECT_EQ(dlg->m_blinkPhase, 0);
}

// Below 600 x 480 the day numbers run into each other and the cells collapse.
TEST_F(MainWindowTest, TheWindowIsNeverSmallerThan600By480)
{
    open();
    dlg->resize(300, 200);
    EXPECT_EQ(dlg->size(), QSize(600, 480));
    EXPECT_EQ(dlg->m_layout.width, 600);
    EXPECT_EQ(dlg->m_layout.height, 480);
    EXPECT_EQ(dlg->cell(0)->size(), QSize((600 - 238) / 7, (480 - 124) / 6));
}

TEST_F(MainWindowTest, ButtonsSitAtTheCornersAndSaveNowSaves)
{
    open();
    dlg->resize(800 + (dlg->width() - dlg->m_layout.width), 600);
    ASSERT_EQ(dlg->m_layout.width, 800);
    dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_ARROWS);
    dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    ASSERT_TRUE(dlg->m_btnLeft && dlg->m_btnRight && dlg->m_btnSave);
    EXPECT_EQ(dlg->m_btnLeft->geometry(), QRect(745, 10, 20, 20));
    EXPECT_EQ(dlg->m_btnRight->geometry(), QRect(770, 10, 20, 20));
    EXPECT_EQ(dlg->m_btnSave->geometry(), QRect(770, dlg->m_layout.height - 30, 18, 18));
    // The plain save button does nothing; the save-now one saves.
    QTest::mouseClick(dlg->m_btnSave, Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile(""));
    typeAtEnd(dayCell(8), QStringLiteral("click"));
    dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    ASSERT_TRUE(dlg->m_btnSaveNow);
    QTest::mouseClick(dlg->m_btnSaveNow, Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,08,click"), std::string::npos);
    // The right triangle steps forward on release and arms the hold-to-jump timer on press.
    QTest::mousePress(dlg->m_btnRight, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(dlg->isTimerActive(CHiyomiDlg::TIMER_HOLD_JUMP));
    QTest::mouseRelease(dlg->m_btnRight, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_FALSE(dlg->isTimerActive(CHiyomiDlg::TIMER_HOLD_JUMP));
    EXPECT_EQ(shown(), 202605);
}

TEST_F(MainWindowTest, DecorateAllInRichModeAppliesTheChosenFontToTheArticle)
{
    writeIni("[Settings]\nRichMode=1\n");
    dir.writeBytes("Hiyomi.hyrc", std::string(words::kRichHeader) + "0\r\n");
    dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    ready();
    QTextEdit *c = dayCell(6);
    typeAtEnd(c, QStringLiteral("deco"));
    dlg->m_currentCell = dlg->m_page.m_firstColumn + 5;

    // Cancel: nothing changes, the caret goes to the start.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<CDlgFontRichEdit *>(QApplication::activeModalWidget()))
            d->reject();
    });
    dlg->OnDecorateAll();
    EXPECT_EQ(c->textCursor().position(), 0);
    QTextCursor probe(c->document());
    probe.setPosition(2);
    EXPECT_FALSE(probe.charFormat().fontStrikeOut());

    // OK with strikeout and the style colour.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<CDlgFontRichEdit *>(QApplication::activeModalWidget())) {
            d->strikeOutBox()->setChecked(true);
            d->useStyleColourBox()->setChecked(true);
            d->accept();
        }
    });
    dlg->OnDecorateAll();
    probe.setPosition(2);
    EXPECT_TRUE(probe.charFormat().fontStrikeOut());
    EXPECT_EQ(fromQColor(probe.charFormat().foreground().color()),
        dlg->m_settings.colours.months[ColourSettings::Kongetsu].article);
    EXPECT_EQ(dlg->m_dirty, 1);
}

TEST(HiyomiApp, ASecondStartWarnsAndLeavesTheFirstAlone)
{
    MessageRecorder rec;
    InstanceLock first(QStringLiteral("HiyomiInstance"));
    ASSERT_TRUE(first.tryAcquire());
    CHiyomiApp app;
    EXPECT_EQ(app.InitInstance(), 0);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral(u"ヒヨミ！ はすでに起動しています。"));
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral(u"二重起動の警告"));
    EXPECT_TRUE(first.isHeld());
    // The program's icon is the application's from the start, so this warning carries it too.
    EXPECT_FALSE(hiyomiIcon().isNull());
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), hiyomiIcon().cacheKey());
}

// A lock file that cannot be made says so, naming it, instead of claiming that another copy runs.
TEST(HiyomiApp, ALockThatCannotBeMadeIsNotCalledASecondStart)
{
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    MessageRecorder rec;
    {
        FileSizeLimit full(0);
        CHiyomiApp app;
        EXPECT_EQ(app.InitInstance(), 0);
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains(runtime.path() + QStringLiteral("/HiyomiInstance.lock")))
        << rec.boxes[0].text.toStdString();
    EXPECT_NE(rec.boxes[0].caption, QStringLiteral(u"二重起動の警告"));
}

TEST(ShapedButton, EdgeAndPressedColours)
{
    const COLORREF saturday = rgbColor(0, 0, 255);
    const COLORREF background = rgbColor(239, 255, 239);
    EXPECT_EQ(ShapedButton::pressedFill(background, saturday), rgbColor(119, 127, 247));
    EXPECT_EQ(ShapedButton::lightEdge(saturday), rgbColor(170, 170, 255));
    EXPECT_EQ(ShapedButton::darkEdge(saturday), rgbColor(0, 0, 85));
}

TEST(MonthJumpDialog, OutOfRangeYearIsRefusedAndTheDialogStays)
{
    MessageRecorder rec;
    CDlgTsukiJump jump;
    jump.m_era = monthrange::Western;
    jump.m_year = 2030;
    jump.m_month = 0;
    jump.OnInitDialog(nullptr);
    jump.open();
    jump.yearEdit()->setText(QStringLiteral("1988"));
    jump.jumpButton()->click();
    EXPECT_EQ(rec.texts(),
        QStringList { QStringLiteral(u"表示できる範囲は\n西暦1989～2117年\n平成元年～令和９９年\nです") });
    EXPECT_TRUE(jump.isVisible());

    // 2030 to Heisei is held at 31, and back to western gives 2019.
    jump.yearEdit()->setText(QStringLiteral("2030"));
    jump.heiseiRadio()->click();
    EXPECT_EQ(jump.yearEdit()->text(), QStringLiteral("31"));
    jump.westernRadio()->click();
    EXPECT_EQ(jump.yearEdit()->text(), QStringLiteral("2019"));
    jump.reiwaRadio()->click();
    jump.yearEdit()->setText(QStringLiteral("99"));
    jump.monthList()->setCurrentIndex(11);
    jump.jumpButton()->click();
    EXPECT_EQ(jump.result(), QDialog::Accepted);
    EXPECT_EQ(monthrange::westernYear(jump.m_era, jump.m_year), 2117);
    EXPECT_EQ(jump.m_month, 11);
}

} // namespace
