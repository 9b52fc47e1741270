/*
 * Drives the album windows CDlgGazo1 and CDlgGazo2 through real Qt events, checking thumbnail
 * sizing, selection and opening, drops and their 100-picture cap, the context menu, keyboard
 * toggles and closing. Each test builds a window with open(), which fills AlbumOpenData and shows
 * it at a fixed size, then sends mouse, key or drag events to the view's viewport or to the
 * window. The fixture points the program folder at a temporary directory and swaps the shell-open
 * handler for one that only records URLs, so no picture program starts and any settings file lands
 * in that directory. Message boxes are caught by the MessageRecorder, and list changes are seen
 * through spies on handOver.
 */
#include "dialogs/AlbumPlacement.h"
#include "dialogs/AlbumView.h"
#include "dialogs/CDlgGazo1.h"
#include "dialogs/CDlgGazo2.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/ShellOpen.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <QSemaphore>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Expected text when a drop arrives at an album that already holds 100 pictures; kReachedLimit is
// the one shown when a drop fills the album and the rest are cut off.
const QString kFull = QStringLiteral(u"１日に登録できる画像は最大100個です");
const QString kReachedLimit
    = QStringLiteral(u"画像の登録数が100個になりました\nドロップされた101個目以後の画像は登録されません");

class AlbumWindowTest : public ::testing::Test
{
protected:
    // Redirects the program folder to the temporary directory and records URLs instead of opening
    // them; the returned handler is kept so TearDown can put it back.
    void SetUp() override
    {
        m_oldCurrent = QDir::currentPath();
        programinfo::overrideProgramFolder(dir.path());
        m_previousOpen = shellopen::setHandler([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    // Undoes SetUp, including the working directory saved there, so a test that moves it cannot
    // affect the next one.
    void TearDown() override
    {
        shellopen::setHandler(std::move(m_previousOpen));
        programinfo::overrideProgramFolder(QString());
        QDir::setCurrent(m_oldCurrent);
    }

    // A real picture file of the given size in the test folder.
    QString picture(const QString &name, QSize size = QSize(120, 60))
    {
        // Saved in the format QImage picks from the file suffix; a failed save is reported, but
        // the path is still returned.
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(30, 140, 90));
        const QString path = dir.file(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // The album takes its list as one CP932 string with paths joined by ';', so expected lists are
    // built the same way.
    std::string listOf(const QStringList &paths) { return cp932::encode(paths.join(QLatin1Char(';'))); }

    // Window is CDlgGazo1 unless a test names CDlgGazo2. placeAndShow positions within a 1000x700
    // area, the resize gives every test the same 400x200 page, and processEvents lets the show and
    // layout finish before anything is measured.
    template <typename Window = CDlgGazo1>
    std::unique_ptr<Window> open(const std::string &list, int recordCount = 10, int height = 40)
    {
        AlbumOpenData d;
        d.appFolder = dir.path();
        d.imageList = list;
        d.recordCount = recordCount;
        d.year = 2026;
        d.month = 3;
        d.day = 15;
        d.ThumbnailHeight = height;
        auto w = std::make_unique<Window>(d);
        w->placeAndShow(QRect(0, 0, 1000, 700));
        w->resize(400, 200);
        QApplication::processEvents();
        return w;
    }
    void waitForPictures(CDlgGazoBase &w)
    {
        // Polls for up to five seconds until the view has finished as many pictures as the album
        // holds; a missing file must count as finished too, since the first test waits with one in
        // its list.
        QTRY_COMPARE_WITH_TIMEOUT(w.view()->finishedCount(), w.m_album.imageCount(), 5000);
    }
    QPoint centreOf(CDlgGazoBase &w, int i) { return w.view()->imageRect(i).center(); }
    void drop(CDlgGazoBase &w, const QStringList &paths)
    {
        // Sends a drag-enter and then a drop carrying the paths as file URLs at (20, 20). If the
        // enter is refused, ASSERT_TRUE returns from this helper only and the test goes on without
        // a drop.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &dropEvent);
    }

    // Temporary directory holding the pictures and Hiyomi.INI; it serves as the program folder
    // while the test runs.
    TempDir dir;
    // Catches message boxes instead of showing them; tests read boxes and texts() and script
    // replies through answers.
    MessageRecorder rec;
    // URLs handed to the shell-open handler, in the order they arrive.
    QList<QUrl> opened;
    QString m_oldCurrent;
    shellopen::Handler m_previousOpen;
};

} // namespace

TEST_F(AlbumWindowTest, ShowsTheDateTitleAndThumbnailsAtTheAlbumHeight)
{
    const QString a = picture("a.png", QSize(120, 60));
    const QString b = picture("b.png", QSize(30, 90));
    auto w = open(listOf({ a, b, dir.file("missing.png") }));
    // The title shows the month one higher than the value d.month holds.
    EXPECT_EQ(w->windowTitle(), QStringLiteral(u"2026年4月15日"));
    waitForPictures(*w);
    // Decoded no larger than the thumbnail; the width follows the picture's proportions.
    EXPECT_EQ(w->view()->picture(0).height(), 40);
    // 120x60 scaled to height 40 gives width 80.
    EXPECT_EQ(w->view()->imageRect(0).size(), QSize(80 + 4, 40 + 4)); // the first is framed (2 px)
    // 30x90 scaled to height 40 gives 13.33, cut to 13, and the box is unframed.
    EXPECT_EQ(w->view()->imageRect(1).size(), QSize(13, 40));
    EXPECT_TRUE(w->view()->picture(2).isNull()); // no such file: an empty box
    // A missing file keeps a square box as tall as the thumbnail height.
    EXPECT_EQ(w->view()->imageRect(2).size(), QSize(40, 40));
}

// The album style takes any height as typed; an album draws at one its screen can show.
TEST_F(AlbumWindowTest, AStoredHeightBeyondTheArrowsRangeIsDrawnWithinIt)
{
    const QString a = picture("a.png", QSize(120, 60));
    // Stored heights below the minimum, negative ones included, and heights above the maximum are
    // pulled to the nearest bound.
    for (const auto &[stored, drawn] : { std::pair { 2, albumplacement::minThumbnailHeight() },
             std::pair { -5, albumplacement::minThumbnailHeight() },
             std::pair { 99999, albumplacement::maxThumbnailHeight() } }) {
        SCOPED_TRACE(stored);
        auto w = open(listOf({ a }), 10, stored);
        waitForPictures(*w);
        EXPECT_EQ(w->m_ThumbnailHeight, drawn);
        // The 60-px-tall picture is never decoded above its own height, so at the maximum it still
        // measures 60.
        EXPECT_EQ(w->view()->picture(0).height(), std::min(drawn, 60)); // never larger than the picture
    }
}

TEST_F(AlbumWindowTest, EmptyWindowOneExplainsItselfAndWindowTwoStaysBlank)
{
    auto one = open("");
    auto two = open<CDlgGazo2>("");
    QPoint middle;
    // Scans down the horizontal centre of window one for the first point inside its explanatory
    // hint; the same point on an empty window two must hit nothing.
    for (int y = 1; y < 80 && middle.isNull(); ++y)
        if (one->view()->onHint(QPoint(one->view()->viewport()->width() / 2, y)))
            middle = QPoint(one->view()->viewport()->width() / 2, y);
    ASSERT_FALSE(middle.isNull());
    EXPECT_FALSE(two->view()->onHint(middle));
    // The hint does not reach down to the lower part of the page.
    EXPECT_FALSE(one->view()->onHint(QPoint(5, 180)));

    // A press on the hint is the hint's: no window drag. A press on the bare page is a drag.
    QTest::mousePress(one->view()->viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(one->m_dragging, 0);
    QTest::mouseRelease(one->view()->viewport(), Qt::LeftButton, {}, middle);
    QTest::mousePress(two->view()->viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(two->m_dragging, 1);
    QTest::mouseRelease(two->view()->viewport(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(two->m_dragging, 0);
}

TEST_F(AlbumWindowTest, ClickFramesLaterAndDoubleClickOpensOnceWithoutTheDelayedRender)
{
    auto w = open(listOf({ picture("a.png"), picture("b.png"), picture("c.png") }));
    waitForPictures(*w);
    // A single click selects at once but only marks a render as pending; the test runs the render
    // by calling OnTimer directly instead of waiting for the timer.
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, centreOf(*w, 2));
    EXPECT_EQ(w->m_album.selIndex(), 2);
    EXPECT_TRUE(w->isRenderPending());
    EXPECT_EQ(w->view()->imageRect(0).width(), 80 + 4); // the frame moves only when the render comes
    w->OnTimer(CDlgGazoBase::TIMER_RENDER);
    EXPECT_EQ(w->view()->imageRect(2).width(), 80 + 4);
    EXPECT_TRUE(opened.isEmpty());

    const QPoint b = centreOf(*w, 1);
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, b);
    // The click before the double-click starts a delayed render; the double-click must cancel it
    // and open the picture exactly once, and the trailing release must not open it again.
    QTest::mouseDClick(w->view()->viewport(), Qt::LeftButton, {}, b);
    QTest::mouseRelease(w->view()->viewport(), Qt::LeftButton, {}, b);
    EXPECT_FALSE(w->isRenderPending());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dir.file("b.png")));
}

TEST_F(AlbumWindowTest, OnlyExistingFilesAreHandedToThePictureProgram)
{
    auto w = open(listOf({ dir.file("gone.png") }));
    w->OnImageFullSize(); // one image selects itself; its file is not there
    EXPECT_TRUE(opened.isEmpty());
    // A missing file is skipped silently: no box and no opened URL.
    EXPECT_TRUE(rec.boxes.empty());

    auto many = open<CDlgGazo2>(listOf({ picture("a.png"), picture("b.png") }));
    many->OnImageFullSize(); // framed but never chosen
    // With two pictures nothing is chosen yet, so a message is shown instead of opening anything.
    EXPECT_EQ(rec.texts(), QStringList { QStringLiteral(u"画像が未登録または選択されていません") });
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AlbumWindowTest, DropsHandOverOnceAndStopAtAHundred)
{
    QStringList base;
    // The 98 base paths are never created; drops are counted by path, not checked on disk.
    for (int i = 0; i < 98; ++i)
        base << dir.file(QStringLiteral("p%1.jpg").arg(i));
    auto w = open(listOf(base));
    QSignalSpy handed(w.get(), &CDlgGazoBase::handOver);
    QStringList five;
    for (int i = 0; i < 5; ++i)
        five << dir.file(QStringLiteral("d%1.jpg").arg(i));
    // 98 + 5 is more than 100, so only d0 and d1 are taken. The list is handed over once with
    // year, month and day unchanged, and one message explains the cut.
    drop(*w, five);
    ASSERT_EQ(handed.size(), 1);
    const auto h = handed[0][0].value<ImageListHandOver>();
    EXPECT_EQ(h.imageList, listOf(base + QStringList { five[0], five[1] }));
    EXPECT_EQ(h.year, 2026);
    EXPECT_EQ(h.month, 3);
    EXPECT_EQ(h.day, 15);
    EXPECT_EQ(rec.texts(), QStringList { kReachedLimit });

    // At 100 a further drop hands nothing over and shows the full-album message instead.
    drop(*w, { dir.file("more.jpg") });
    EXPECT_EQ(handed.size(), 1);
    EXPECT_EQ(rec.texts().last(), kFull);
}

TEST_F(AlbumWindowTest, APressedThumbnailHoldsDropsOnlyUntilAnyRelease)
{
    auto w = open(listOf({ picture("a.png") }));
    QSignalSpy handed(w.get(), &CDlgGazoBase::handOver);
    // Pressing on a thumbnail sets m_imagePressed; while it is set, a drop is ignored without any
    // message.
    QTest::mousePress(w->view()->viewport(), Qt::LeftButton, {}, centreOf(*w, 0));
    EXPECT_EQ(w->m_imagePressed, 1);
    drop(*w, { dir.file("x.jpg") });
    EXPECT_EQ(handed.size(), 0);
    EXPECT_TRUE(rec.boxes.empty());

    // Released over the bare page, not over a thumbnail: drops are taken again.
    QTest::mouseRelease(w->view()->viewport(), Qt::LeftButton, {}, QPoint(390, 150));
    EXPECT_EQ(w->m_imagePressed, 0);
    drop(*w, { dir.file("x.jpg") });
    EXPECT_EQ(handed.size(), 1);
}

TEST_F(AlbumWindowTest, PathsTheDataFileCannotHoldAreRefusedAndTheRestTaken)
{
    auto w = open("");
    QSignalSpy handed(w.get(), &CDlgGazoBase::handOver);
    // The ';' would split the joined list and the emoji has no CP932 form; the carriage return is
    // refused as well. One box names all three, and only the Japanese name, which CP932 can hold,
    // is handed over.
    drop(*w,
        { dir.file("a;b.jpg"), dir.file(QStringLiteral(u"😀.jpg")), dir.file(QStringLiteral("c\rd.png")),
            dir.file(QStringLiteral(u"写真.jpg")) });
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("a;b.jpg")));
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"😀.jpg")));
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("c\rd.png")));
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(
        handed[0][0].value<ImageListHandOver>().imageList, listOf({ dir.file(QStringLiteral(u"写真.jpg")) }));

    // ChooserScript supplies the add dialog's answers; a chosen path containing ';' is refused
    // with a second box and nothing handed over.
    ChooserScript chooser;
    chooser.answers = { QStringList { dir.file("c;d.png") } };
    w->OnImageAdd();
    EXPECT_EQ(handed.size(), 1);
    EXPECT_EQ(rec.boxes.size(), 2u);
}

TEST_F(AlbumWindowTest, AddCancelAndDeleteAllAnswers)
{
    auto w = open(listOf({ dir.file("a.png") }));
    QSignalSpy handed(w.get(), &CDlgGazoBase::handOver);
    ChooserScript chooser;
    // An empty list stands for a cancelled chooser.
    chooser.answers = { QStringList(), QStringList { dir.file("b.png") } };
    w->OnImageAdd(); // cancelled
    EXPECT_EQ(handed.size(), 0);
    w->OnImageAdd();
    ASSERT_EQ(handed.size(), 1);
    // The added picture becomes the selection at its new index 1.
    EXPECT_EQ(w->m_album.selIndex(), 1);

    // The first confirmation is cancelled and changes nothing; the second is accepted and hands
    // over an empty list, leaving no selection.
    rec.answers = { msgbox::IdCancel, msgbox::IdOk };
    w->OnImageDeleteAll();
    EXPECT_EQ(handed.size(), 1);
    EXPECT_EQ(rec.boxes.back().caption, QStringLiteral(u"全削除の確認"));
    EXPECT_EQ(rec.boxes.back().text,
        QStringLiteral(u"登録画像をすべて削除していいですか？\n\n（ハードディスクから消去されることはありません）"));
    EXPECT_EQ(rec.boxes.back().buttons, msgbox::Buttons::OkCancel);
    w->OnImageDeleteAll();
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[1][0].value<ImageListHandOver>().imageList, "");
    EXPECT_EQ(w->m_album.selIndex(), -1);
}

TEST_F(AlbumWindowTest, AddIsGreyedOnlyForAnEmptyAlbumOfAFullTable)
{
    struct Case
    {
        int records;
        bool images;
        bool enabled;
    } cases[] = { { 3000, false, false }, { 3000, true, true }, { 2999, false, true } };
    for (const Case &c : cases) {
        auto w = open(c.images ? listOf({ dir.file("a.png") }) : std::string(), c.records);
        std::unique_ptr<QMenu> menu(w->makeContextMenu());
        const QList<QAction *> items = menu->actions();
        ASSERT_EQ(items.size(), 10);
        EXPECT_EQ(items[0]->text(), QStringLiteral(u"画像 追加"));
        EXPECT_EQ(items[0]->isEnabled(), c.enabled);
        EXPECT_EQ(items[9]->text(), QStringLiteral(u"アルバムを閉じる"));
    }
}

TEST_F(AlbumWindowTest, CtrlTAndCtrlUToggleWithoutTouchingTheSettings)
{
    AlbumOpenData d;
    d.appFolder = dir.path();
    // With AlbumToumeido at 100 the window opens at about 1/255 opacity.
    d.AlbumToumeido = 100;
    d.year = 2026;
    CDlgGazo1 w(d);
    w.show();
    EXPECT_NEAR(w.windowOpacity(), 1 / 255.0, 0.002);
    // Control is pressed as its own event and released later, so the plain T sent after the
    // release has no Ctrl held.
    QTest::keyPress(&w, Qt::Key_Control);
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_NEAR(w.windowOpacity(), 1 / 255.0, 0.002);
    QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    QTest::keyRelease(&w, Qt::Key_Control);
    QTest::keyClick(&w, Qt::Key_T);
    EXPECT_NEAR(w.windowOpacity(), 1 / 255.0, 0.002); // T alone does nothing
    // The toggles change only the live window; no settings file is written.
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.INI")));
}

TEST_F(AlbumWindowTest, ClosingStoresTheNormalRectangleAndHandsNothingOver)
{
    auto w = open(listOf({ dir.file("a.png") }));
    // This normal rectangle, not the maximised one, is what must be stored.
    w->setGeometry(QRect(30, 40, 300, 150));
    QSignalSpy handed(w.get(), &CDlgGazoBase::handOver);
    QSignalSpy closing(w.get(), &CDlgGazoBase::closing);
    w->showMaximized();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_EQ(closing.size(), 1);
    EXPECT_FALSE(w->isVisible());
    w.reset(); // what the deferred delete does
    EXPECT_EQ(handed.size(), 0);
    // Read after destruction, the file shows the rectangle saved on close.
    const ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_EQ(ini.readInt("Settings", "AlbumWndLeft1", -1), 30);
    EXPECT_EQ(ini.readInt("Settings", "AlbumWndTop1", -1), 40);
    EXPECT_EQ(ini.readInt("Settings", "AlbumWndWidth1", -1), 300);
    EXPECT_EQ(ini.readInt("Settings", "AlbumWndHeight1", -1), 150);
}

TEST_F(AlbumWindowTest, ABackgroundDoubleClickMaximisesAndRestores)
{
    auto w = open<CDlgGazo2>("");
    const QPoint p(50, 50);
    // Double-clicking the bare page of an empty window switches between maximised and normal.
    QTest::mouseDClick(w->view()->viewport(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(w->isMaximized());
    QTest::mouseDClick(w->view()->viewport(), Qt::LeftButton, {}, p);
    EXPECT_FALSE(w->isMaximized());
}

// Closing an album while its pictures decode does not wait for them: a decode that takes long (a large
// photo, a file on a share that stopped answering) is left to end alone, and what it decodes goes nowhere.
// The close used to wait for every decode under way, without a bound.
TEST_F(AlbumWindowTest, ClosingWhilePicturesDecodeDoesNotWaitForThem)
{
    const QString a = picture("a.png");
    // The semaphores are shared_ptrs captured by value because the hook runs on a decode thread
    // that can outlive this scope. started signals that the decode began, gate holds it, and
    // passed signals that it went on.
    auto started = std::make_shared<QSemaphore>();
    auto gate = std::make_shared<QSemaphore>();
    auto passed = std::make_shared<QSemaphore>();
    AlbumView::setBeforeDecodeForTesting([started, gate, passed] {
        started->release();
        gate->acquire();
        passed->release();
    });
    auto w = open(listOf({ a }));
    // Waits up to 20 s for the decode to reach the hook, so the close below happens mid-decode.
    ASSERT_TRUE(started->tryAcquire(1, 20000));
    std::atomic<bool> closed { false };
    std::atomic<bool> watchdogFired { false };
    // If closing has not returned within about 10 s, the watchdog opens the gate so a waiting
    // close can finish and the test fails instead of hanging.
    std::thread watchdog([&] {
        for (int i = 0; i < 100 && !closed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!closed) {
            watchdogFired = true;
            gate->release();
        }
    });
    w.reset();
    closed = true;
    watchdog.join();
    EXPECT_FALSE(watchdogFired) << "the close waited for the decode";
    // Otherwise the gate is opened here. The test waits for the abandoned decode to get past the
    // hook before clearing it, so no later test runs this hook.
    if (!watchdogFired)
        gate->release();
    ASSERT_TRUE(passed->tryAcquire(1, 20000));
    AlbumView::setBeforeDecodeForTesting({});
    QTest::qWait(50); // nothing may arrive at the view that is gone
}
