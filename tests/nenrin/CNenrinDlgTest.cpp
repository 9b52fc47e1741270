/*
 * Checks the annual calendar window from outside. Each test writes keys into the fixture's
 * settings file through ini(), then builds a CNenrinDlg, which reads those keys in its
 * constructor. The test then drives the window with keys, mouse events, menu actions or messages
 * posted by caption, and reads back its members, its geometry or the keys it wrote. open() shows
 * the window and waits until the year edit is filled, so tests that type or paint start from a
 * built year; tests that only need the settings read construct the window without showing it.
 * MessageRecorder captures message boxes so tests can count and read them instead of blocking.
 */
#include "nenrin/CNenrinDlg.h"
#include "nenrin/CNenrinApp.h"
#include "nenrin/NenrinIcon.h"
#include "nenrin/YearPainter.h"
#include "nenrin/YearSpin.h"
#include "platform/InstanceLock.h"
#include "platform/WindowLink.h"
#include "records/Words.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/MessageRecorder.h"
#include "tests/nenrin/NenrinFixture.h"

#include <QApplication>
#include <QDate>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

class CNenrinDlgTest : public NenrinFixture
{
protected:
    // A window as the program opens it, with the year edit filled.
    std::unique_ptr<CNenrinDlg> open()
    {
        auto dlg = std::make_unique<CNenrinDlg>();
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        // Waits up to 2 s for the year edit to be filled, before a test types into it or reads the
        // year.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->m_yearEdit->text().isEmpty(); }, 2000));
        return dlg;
    }

    void typeYear(CNenrinDlg &dlg, const QString &digits)
    {
        // Focus makes the key events reach the edit. Select all and Delete empty it first, so the
        // typed digits replace the whole year instead of adding to it.
        dlg.m_yearEdit->setFocus();
        dlg.m_yearEdit->selectAll();
        QTest::keyClick(dlg.m_yearEdit, Qt::Key_Delete);
        QTest::keyClicks(dlg.m_yearEdit, digits);
    }
};

// The window and the application carry the calendar's own icon, never the window manager's generic one; the
// application has it from the start, so the warning of a second start shows it too.
TEST_F(CNenrinDlgTest, CarriesItsOwnIcon)
{
    const QIcon own = nenrinIcon();
    ASSERT_FALSE(own.isNull());
    {
        // The window lives only in this block, so it is destroyed before the second application
        // starts.
        const std::unique_ptr<CNenrinDlg> dlg = open();
        EXPECT_TRUE(dlg->testAttribute(Qt::WA_SetWindowIcon));
        EXPECT_EQ(dlg->windowIcon().cacheKey(), own.cacheKey());
    }
    // The test holds the instance lock itself, so a second CNenrinApp finds it taken. InitInstance
    // fails with exactly one box, and the application icon is already set by then.
    InstanceLock running(QStringLiteral("NenrinInstance"));
    ASSERT_TRUE(running.tryAcquire());
    MessageRecorder boxes;
    CNenrinApp second;
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), own.cacheKey());
}

// A lock file that cannot be made (the disk is full) is said as such, naming it, never as a second start.
TEST_F(CNenrinDlgTest, ALockThatCannotBeMadeIsNotCalledASecondStart)
{
    MessageRecorder boxes;
    {
        // The size limit of zero holds only inside this block, while the application tries to make
        // its lock file.
        FileSizeLimit full(0);
        CNenrinApp app;
        EXPECT_FALSE(app.InitInstance());
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("NenrinInstance.lock")))
        << boxes.boxes[0].text.toStdString();
    EXPECT_NE(boxes.boxes[0].caption, QStringLiteral(u"二重起動の警告"));
}

// A place saved on a monitor that is gone opens the calendar on the screen, where it can be taken; the
// next end saves where it is then.
TEST_F(CNenrinDlgTest, APlaceNoScreenShowsOpensOnTheScreen)
{
    ProfileFile s = ini();
    // A left of 100000 lies beyond the screen, so the window is brought within the primary
    // screen's work area horizontally. The top of 100 is on screen and is kept.
    s.writeString("YearCalPos", "YearCalLeft", "100000");
    s.writeString("YearCalPos", "YearCalTop", "100");
    CNenrinDlg dlg;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(dlg.m_left, work.left());
    EXPECT_LE(dlg.m_left + dlg.width(), work.right() + 1);
    EXPECT_EQ(dlg.m_top, 100);
}

TEST_F(CNenrinDlgTest, ReadsItsSettingsOnce)
{
    ProfileFile s = ini();
    s.writeString("YearCalPos", "YearCalLeft", "-40");
    s.writeString("YearCalPos", "YearCalTop", "25");
    // Step 9, the largest, doubles the base size in both directions, as the checks below expect.
    s.writeString("YearCalPos", "YearCalSize", "9");
    s.writeString("YearCalOption", "YearCalZenmen", "1");
    s.writeString("YearCalOption", "YearCalWareki", "0");
    s.writeString("Monday", "Monday", "1");
    // With dark colours on, the -d background key is read, and the text colour, which is not set
    // here, falls back to the dark default.
    s.writeString("Hyouji", "DarkColors", "1");
    s.writeString("Hyouji", "BGCKongetsu-d", "1193046");
    // YearCalZenmen=1 keeps the window on top, and TitleBar=1 removes its frame.
    s.writeString("Settings", "TitleBar", "1");
    const std::string path = m_dir.modelPath(QStringLiteral("data.CSV"));
    s.writeString("Settings", "FilePath", path);
    // Specific days are read from the section named after the FilePath data file, so the one entry
    // there gives a count of 1.
    s.writeString("Tokuteibi@" + path, "00", std::string(words::kEveryYear) + "/05/03/");

    CNenrinDlg dlg;
    EXPECT_EQ(dlg.m_sizeStep, 9);
    EXPECT_EQ(dlg.width(), dlg.m_baseWidth * 2);
    EXPECT_EQ(dlg.height(), dlg.m_baseHeight * 2);
    EXPECT_EQ(dlg.m_left, -40);
    EXPECT_EQ(dlg.m_top, 25);
    EXPECT_EQ(dlg.m_topmost, 1);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg.m_showWareki, 0);
    EXPECT_EQ(dlg.m_weekStartsMonday, 1);
    EXPECT_EQ(dlg.m_bgColour, 1193046u);
    EXPECT_EQ(dlg.m_year->m_textColour, 0xFFFFFFu) << "dark default";
    EXPECT_EQ(dlg.m_year->m_tokCount, 1);
    EXPECT_EQ(dlg.m_year->m_tokColour[0], std::to_string(0xFF80FF));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("devididV12.0"));
    EXPECT_EQ(dlg.m_year->m_shownYear, QDate::currentDate().year());
    // The controls keep their places in proportion, the edit font grows with the window.
    EXPECT_EQ(dlg.m_yearEdit->x(), int(0.4 * dlg.width()));
    EXPECT_EQ(dlg.m_yearSpin->x(), int(0.59 * dlg.width()));
    EXPECT_EQ(dlg.m_yearEdit->font().pixelSize() > 0, true);
}

TEST_F(CNenrinDlgTest, SizeStepOutsideTheTableOpensAtTheSmallest)
{
    // A value above the table, a negative value and a non-number all fall back to step 0, the base
    // size.
    for (const char *step : { "12", "-1", "x" }) {
        ini().writeString("YearCalPos", "YearCalSize", step);
        CNenrinDlg dlg;
        EXPECT_EQ(dlg.m_sizeStep, 0) << step;
        EXPECT_EQ(dlg.size(), QSize(dlg.m_baseWidth, dlg.m_baseHeight)) << step;
        EXPECT_GT(dlg.width(), 100);
    }
}

TEST_F(CNenrinDlgTest, Transparency)
{
    const struct
    {
        const char *follow;
        const char *percent;
        int alpha;
    } cases[] = { { "1", "0", 255 }, { "0", "50", 255 }, { "1", "100", 1 }, { "1", "50", 128 },
        { "1", "40", 153 }, { "1", "250", 1 } };
    // Alpha is 255 when following is off or the percent is 0. Otherwise it is 255 × (100 −
    // percent) / 100, rounded and never below 1: 40% gives 153, 50% gives 127.5 rounded to 128,
    // and 100% or more gives 1.
    for (const auto &c : cases) {
        ini().writeString("Settings", "NenkanToumei", c.follow);
        ini().writeString("Hyouji", "Toumeido", c.percent);
        CNenrinDlg dlg;
        EXPECT_EQ(dlg.m_alpha, c.alpha) << c.follow << " " << c.percent;
        EXPECT_NEAR(dlg.windowOpacity(), c.alpha / 255.0, 0.01);
    }
}

TEST_F(CNenrinDlgTest, YearEditBuildsOnlyAValidYear)
{
    MessageRecorder boxes;
    auto dlg = open();
    EXPECT_EQ(dlg->m_yearEdit->text(), QString::number(QDate::currentDate().year()));

    typeYear(*dlg, QStringLiteral("1999"));
    EXPECT_EQ(dlg->m_year->m_shownYear, 1999);
    EXPECT_EQ(dlg->m_year->m_firstWeekday[0], 5); // 1 January 1999 was a Friday
    // A valid four-digit year is built at once, the cursor goes back to the start of the edit, and
    // no message follows within 100 ms.
    EXPECT_EQ(dlg->m_yearEdit->cursorPosition(), 0);
    QTest::qWait(100);
    EXPECT_TRUE(boxes.boxes.empty());

    // Letters never reach the edit.
    QTest::keyClicks(dlg->m_yearEdit, QStringLiteral("ab"));
    EXPECT_EQ(dlg->m_yearEdit->text(), QStringLiteral("1999"));

    // The arrows step from what the edit holds, within the range.
    dlg->m_yearSpin->step(+1);
    EXPECT_EQ(dlg->m_year->m_shownYear, 2000);
    QTest::keyClick(dlg->m_yearEdit, Qt::Key_Down);
    EXPECT_EQ(dlg->m_year->m_shownYear, 1999);
    dlg->m_yearSpin->setPos(2117);
    dlg->m_yearSpin->step(+1);
    EXPECT_EQ(dlg->m_yearEdit->text(), QStringLiteral("2117"));
}

TEST_F(CNenrinDlgTest, YearOutOfRangeIsClampedAfterTheMessage)
{
    MessageRecorder boxes;
    auto dlg = open();
    // Each case types an out-of-range or empty year. Nothing happens for 2.5 s; then within the
    // next 2 s one message appears and the year is clamped: 3000 to 2117, 1800 to 1873, and an
    // empty edit to 1873.
    const struct
    {
        const char *typed;
        int shown;
    } cases[] = { { "3000", 2117 }, { "1800", 1873 }, { "", 1873 } };
    for (const auto &c : cases) {
        const int before = dlg->m_year->m_firstWeekday[0];
        typeYear(*dlg, QString::fromLatin1(c.typed));
        QTest::qWait(2500);
        EXPECT_TRUE(boxes.boxes.empty()) << c.typed << ": not before three seconds";
        EXPECT_EQ(dlg->m_year->m_firstWeekday[0], before) << "nothing was built yet";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, 2000)) << c.typed;
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral(u"表示範囲は 1873～2117年です"));
        EXPECT_EQ(dlg->m_year->m_shownYear, c.shown);
        EXPECT_EQ(dlg->m_yearEdit->text(), QString::number(c.shown));
        boxes.boxes.clear();
    }
}

TEST_F(CNenrinDlgTest, CtrlLatchAndSizeSteps)
{
    auto dlg = open();
    const QSize base = dlg->size();
    // Ctrl pressed and let go; L a while later still counts.
    QTest::keyPress(dlg.get(), Qt::Key_Control);
    QTest::keyRelease(dlg.get(), Qt::Key_Control);
    EXPECT_EQ(dlg->m_ctrlLatch, 1);
    QTest::qWait(50);
    QTest::keyClick(dlg->m_yearEdit, Qt::Key_L);
    EXPECT_EQ(dlg->m_ctrlLatch, 0);
    EXPECT_EQ(dlg->m_sizeStep, 1);
    EXPECT_EQ(dlg->width(), int(base.width() * 1.08));
    // Without the latch the letter is just a key (and the edit refuses it).
    QTest::keyClick(dlg->m_yearEdit, Qt::Key_L);
    EXPECT_EQ(dlg->m_sizeStep, 1);

    // Twelve calls stop at step 9, where the window is twice the base size. Ctrl then L at that
    // limit still clears the latch without growing further.
    for (int i = 0; i < 12; ++i)
        dlg->OnBigger();
    EXPECT_EQ(dlg->m_sizeStep, 9);
    EXPECT_EQ(dlg->size(), base * 2);
    QTest::keyClick(dlg.get(), Qt::Key_Control);
    QTest::keyClick(dlg.get(), Qt::Key_L);
    EXPECT_EQ(dlg->m_sizeStep, 9);
    EXPECT_EQ(dlg->m_ctrlLatch, 0);
    EXPECT_EQ(dlg->m_yearEdit->x(), int(0.4 * dlg->width()));

    // Ctrl then S makes the window one step smaller, from 9 to 8.
    QTest::keyClick(dlg.get(), Qt::Key_Control);
    QTest::keyClick(dlg.get(), Qt::Key_S);
    EXPECT_EQ(dlg->m_sizeStep, 8);
    // A size step keeps the place it had.
    EXPECT_EQ(value("YearCalPos", "YearCalLeft"), std::to_string(dlg->m_left));
}

// Switched on, the era label is drawn at once without the space after 令和; the next paint puts it back.
TEST_F(CNenrinDlgTest, TheEraLabelSwitchedOnIsDrawnAtOnceWithoutTheSpaceAfterTheRecentEra)
{
    const std::unique_ptr<CNenrinDlg> dlg = open();
    ASSERT_GE(dlg->m_year->m_shownYear, 2019);
    // Reference images of the era label are painted with the window's layout, colours and week
    // start, once without and once with the space after the era name. They must differ, or the
    // comparison below could not tell them apart.
    const YearPainter::Layout l = YearPainter::Layout::of(dlg->width(), dlg->height());
    const auto label
        = [&](const QImage &whole) { return whole.convertToFormat(QImage::Format_RGB32).copy(l.eraRect); };
    const auto painted = [&](bool eraSpace) {
        QImage img(dlg->size(), QImage::Format_RGB32);
        QPainter p(&img);
        YearPainter::Options o;
        o.bgColour = dlg->m_bgColour;
        o.weekStartsMonday = dlg->m_weekStartsMonday != 0;
        o.eraSpace = eraSpace;
        YearPainter::paint(p, l, *dlg->m_year, o);
        p.end();
        return label(img);
    };
    ASSERT_NE(painted(false), painted(true));
    // If the label is already on, it is switched off first, so the next call switches it on.
    if (dlg->m_showWareki)
        dlg->OnShowWareki();
    dlg->OnShowWareki();
    // The first grab after switching on matches the image without the space. A second grab, which
    // is a fresh paint, matches the image with it.
    EXPECT_EQ(label(dlg->grab().toImage()), painted(false));
    EXPECT_EQ(label(dlg->grab().toImage()), painted(true));
}

TEST_F(CNenrinDlgTest, ContextMenuShowsTheState)
{
    auto dlg = open();
    auto item = [](QMenu *menu, int id) -> QAction * {
        for (QAction *a : menu->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    };
    // The test builds the menu and owns it. At step 0, Smaller is disabled and Bigger enabled;
    // topmost starts off and the era label on.
    std::unique_ptr<QMenu> menu(dlg->buildContextMenu());
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral(u"最前面 \tCtrl+Z"));
    EXPECT_FALSE(item(menu.get(), CNenrinDlg::IDM_TOPMOST)->isChecked());
    EXPECT_TRUE(item(menu.get(), CNenrinDlg::IDM_WAREKI)->isChecked());
    EXPECT_FALSE(item(menu.get(), CNenrinDlg::IDM_SMALLER)->isEnabled());
    EXPECT_TRUE(item(menu.get(), CNenrinDlg::IDM_BIGGER)->isEnabled());
    item(menu.get(), CNenrinDlg::IDM_TOPMOST)->trigger();
    EXPECT_EQ(dlg->m_topmost, 1);
    EXPECT_TRUE(dlg->isVisible());

    // The real menu opens on the right button's release and closes again here.
    QTimer::singleShot(200, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    QTest::mouseClick(dlg.get(), Qt::RightButton, {}, QPoint(20, dlg->height() - 20));
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(CNenrinDlgTest, DraggingMovesTheWindow)
{
    auto dlg = open();
    const QPoint before = dlg->pos();
    const QPoint grip(30, dlg->height() / 2);
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, grip);
    EXPECT_EQ(dlg->m_dragging, 1);
    // The move event is sent by hand with the left button held, so the window moves by exactly the
    // mouse offset of (15, 7).
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(15, 7)),
        dlg->mapToGlobal(QPointF(grip + QPoint(15, 7))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.get(), &move);
    EXPECT_EQ(dlg->pos(), before + QPoint(15, 7));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, grip);
    EXPECT_EQ(dlg->m_dragging, 0);
}

TEST_F(CNenrinDlgTest, ClosingWritesItsKeysAndTheNextStartRestoresThem)
{
    {
        auto dlg = open();
        // Two steps bigger give step 2. Ctrl then Z makes the window topmost, Ctrl then W turns
        // the era label off, and Escape in the edit closes the window, which writes its keys.
        dlg->move(-20, 40);
        dlg->OnBigger();
        dlg->OnBigger();
        QTest::keyClick(dlg.get(), Qt::Key_Control);
        QTest::keyClick(dlg.get(), Qt::Key_Z);
        QTest::keyClick(dlg.get(), Qt::Key_Control);
        QTest::keyClick(dlg.get(), Qt::Key_W);
        QTest::keyClick(dlg->m_yearEdit, Qt::Key_Escape);
        EXPECT_FALSE(dlg->isVisible());
    }
    EXPECT_EQ(value("YearCalPos", "YearCalSize"), "2");
    EXPECT_EQ(value("YearCalOption", "YearCalZenmen"), "1");
    EXPECT_EQ(value("YearCalOption", "YearCalWareki"), "0");
    EXPECT_EQ(value("YearCalPos", "YearCalLeft"), "-20");
    EXPECT_EQ(value("YearCalPos", "YearCalTop"), "40");

    // A new window built from those keys opens at the same step, topmost state, era setting and
    // position.
    CNenrinDlg again;
    EXPECT_EQ(again.m_sizeStep, 2);
    EXPECT_EQ(again.m_topmost, 1);
    EXPECT_EQ(again.m_showWareki, 0);
    EXPECT_EQ(again.pos(), QPoint(-20, 40));
}

TEST_F(CNenrinDlgTest, RequestsOfTheMainProgram)
{
    auto dlg = open();
    const QString caption = QStringLiteral("devididV12.0");
    // Requests are posted to the window found by its caption: minimise, restore, then close. Close
    // ends the dialog and writes its keys, with the size step still 0.
    ASSERT_TRUE(windowlink::post(caption, windowlink::ScMinimize));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->isMinimized(); }, 2000));
    ASSERT_TRUE(windowlink::post(caption, windowlink::ScRestore));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isMinimized(); }, 2000));
    QSignalSpy finished(dlg.get(), &QDialog::finished);
    ASSERT_TRUE(windowlink::post(caption, windowlink::ScClose));
    EXPECT_TRUE(finished.wait(2000));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(value("YearCalPos", "YearCalSize"), "0");
    // The window is gone: nobody answers any more.
    EXPECT_FALSE(windowlink::exists(caption));
}

} // namespace
