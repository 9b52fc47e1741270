#include "dialogs/AlbumView.h"
#include "dialogs/CDlgAlbumStyle.h"
#include "mainwnd/CBtnSaveNow.h"
#include "mainwnd/CDlgYokugetsu.h"
#include "mainwnd/NumberBoxes.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "records/OutsideChanges.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

const QString kTwoWindows = QStringLiteral(u"デイリーアルバムを同時に表示できるのは\n最大２個です。");

// April 2026 starts on a Wednesday (slot 3) and has 30 days.
class AlbumCommandsTest : public MainWindowTest
{
protected:
    // Inside the day number of a day (or of the memo label, day 99).
    QPoint numberOf(int day)
    {
        const int P = dlg->m_layout.columnPitch;
        const int R = dlg->m_layout.rowPitch;
        if (day == 99)
            return QPoint(2 * P + P / 2, 74 + 5 * R + 18);
        const int slot = dlg->m_page.m_firstColumn + day - 1;
        return QPoint(P * (slot % 7) + 13, 74 + R * (slot / 7) + 18);
    }
    void clickNumber(int day) { QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, numberOf(day)); }
    void hover(QPoint p)
    {
        QMouseEvent move(
            QEvent::MouseMove, p, dlg->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &move);
    }
    void dropOn(CDlgGazoBase *w, const QStringList &names)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &n : names)
            urls << QUrl::fromLocalFile(dir.file(n));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QDropEvent drop(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
    }
    std::string path(const QString &name) { return dir.modelPath(name); }
};

} // namespace

TEST_F(AlbumCommandsTest, DayNumbersOpenTwoWindowsAndRefuseAThird)
{
    open("2026,04,15,," + path("a.png") + ";" + path("b.png") + "\r\n");
    clickNumber(15);
    ASSERT_TRUE(dlg->m_albums.m_pGazo1);
    EXPECT_EQ(dlg->m_albums.m_albumOpen1, 1);
    EXPECT_EQ(dlg->m_albums.m_pGazo1->m_day, 15);
    EXPECT_EQ(dlg->m_albums.m_pGazo1->m_album.imageList(), path("a.png") + ";" + path("b.png"));
    EXPECT_EQ(dlg->m_albums.m_pGazo1->windowTitle(), QStringLiteral(u"2026年4月15日"));

    clickNumber(16);
    ASSERT_TRUE(dlg->m_albums.m_pGazo2);
    EXPECT_EQ(dlg->m_albums.m_pGazo2->m_album.imageCount(), 0);
    clickNumber(17);
    EXPECT_EQ(rec.texts(), QStringList { kTwoWindows });
    EXPECT_EQ(rec.boxes[0].icon, msgbox::Icon::Error);
    EXPECT_EQ(dlg->m_dragging, 0);

    // Closing window 1 frees it for the next click, while window 2 stays.
    dlg->m_albums.m_pGazo1->OnAlbumClose();
    EXPECT_FALSE(dlg->m_albums.m_pGazo1);
    EXPECT_EQ(dlg->m_albums.m_albumOpen1, 0);
    clickNumber(17);
    ASSERT_TRUE(dlg->m_albums.m_pGazo1);
    EXPECT_EQ(dlg->m_albums.m_pGazo1->m_day, 17);
    EXPECT_EQ(rec.boxes.size(), 1u);

    // Outside the month and beside the numbers nothing opens.
    dlg->m_albums.closeAll();
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, numberOf(-1)); // the slot before day 1
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, numberOf(15) + QPoint(20, 0));
    EXPECT_FALSE(dlg->m_albums.m_pGazo1);
}

TEST_F(AlbumCommandsTest, WindowsOfAnotherOpenerCountTowardsTheRule)
{
    open();
    QObject otherOwner;
    AlbumSlots other;
    AlbumOpenData d = dlg->albumOpenData(3);
    d.owner = 1;
    ASSERT_TRUE(dlg->OpenAlbum(other, &otherOwner, d));
    ASSERT_TRUE(other.m_pGazo1);

    clickNumber(15); // window 1 is the other opener's
    ASSERT_TRUE(dlg->m_albums.m_pGazo2);
    EXPECT_FALSE(dlg->m_albums.m_pGazo1);
    clickNumber(16);
    EXPECT_EQ(rec.texts(), QStringList { kTwoWindows });

    // The other opener's window closes: its own slot empties, and the main window may open window 1.
    other.m_pGazo1->OnCancel();
    EXPECT_FALSE(other.m_pGazo1);
    EXPECT_FALSE(dlg->m_albums.m_pGazo2.isNull());
    clickNumber(16);
    EXPECT_TRUE(dlg->m_albums.m_pGazo1);
}

TEST_F(AlbumCommandsTest, MemoAndOneOffDatesOpenTheirOwnLists)
{
    open("2026,04,10,," + std::string(words::kOneOffMarker) + "\r\n2026,04," + std::string(words::kMemoDay)
        + ",memo," + path("m.png") + "\r\n");
    clickNumber(10);
    ASSERT_TRUE(dlg->m_albums.m_pGazo1);
    EXPECT_EQ(dlg->m_albums.m_pGazo1->m_album.imageCount(), 0);
    clickNumber(99);
    ASSERT_TRUE(dlg->m_albums.m_pGazo2);
    EXPECT_EQ(dlg->m_albums.m_pGazo2->m_day, 99);
    EXPECT_EQ(dlg->m_albums.m_pGazo2->m_album.imageList(), path("m.png"));
    EXPECT_EQ(dlg->m_albums.m_pGazo2->windowTitle(), QStringLiteral(u"2026年4月メモ"));
}

TEST_F(AlbumCommandsTest, AChangeIsStoredInBothTablesAndTheFileAtOnce)
{
    open("2026,04,02,two,\r\n2026,04,25,later,\r\n");
    // Typed on the page and not saved: not part of the album's write.
    typeAtEnd(dayCell(3), QStringLiteral("typed"));
    ASSERT_EQ(dlg->m_dirty, 1);
    const int before = dlg->m_recordCount;

    clickNumber(20);
    dropOn(dlg->m_albums.m_pGazo1, { "x.png", "y.png" });
    const std::string list = path("x.png") + ";" + path("y.png");
    const std::string file = dir.readBytes("Hiyomi.CSV");
    EXPECT_NE(file.find("2026,04,20,," + list), std::string::npos) << file;
    EXPECT_LT(file.find("2026,04,02,two"), file.find("2026,04,20,,"));
    EXPECT_LT(file.find("2026,04,20,,"), file.find("2026,04,25,later"));
    EXPECT_EQ(file.find("typed"), std::string::npos);
    EXPECT_EQ(dlg->m_recordCount, before + 1);
    EXPECT_EQ(dlg->m_recordsMirror, dlg->m_records);
    EXPECT_EQ(dlg->m_page.m_imageLists[19], list);
    EXPECT_EQ(dlg->m_page.m_imageMarks[19], 1);
    EXPECT_EQ(dlg->m_dirty, 1);

    // The last image goes: a day without an article loses its record again.
    rec.answers = { msgbox::IdOk };
    dlg->m_albums.m_pGazo1->OnImageDeleteAll();
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV").find("2026,04,20"), std::string::npos);
    EXPECT_EQ(dlg->m_recordCount, before);
    EXPECT_EQ(dlg->m_page.m_imageMarks[19], 0);
}

TEST_F(AlbumCommandsTest, AMemoAlbumCreatesTheMemoRecord)
{
    open("2026,04,30,last,\r\n2026,05,01,may,\r\n");
    clickNumber(99);
    dropOn(dlg->m_albums.m_pGazo1, { "m.png" });
    const std::string file = dir.readBytes("Hiyomi.CSV");
    const std::string memo = "2026,04," + std::string(words::kMemoDay) + ",," + path("m.png");
    ASSERT_NE(file.find(memo), std::string::npos) << file;
    EXPECT_LT(file.find("2026,04,30,last"), file.find(memo));
    EXPECT_LT(file.find(memo), file.find("2026,05,01,may"));
    EXPECT_EQ(dlg->m_page.m_imageMarks[31], 1);
}

TEST_F(AlbumCommandsTest, TwoWindowsOnOneDateBuildOnEachOther)
{
    open("2026,04,15,,start.png\r\n");
    QObject otherOwner;
    AlbumSlots other;
    clickNumber(15);
    AlbumOpenData d = dlg->albumOpenData(15);
    d.owner = 1;
    ASSERT_TRUE(dlg->OpenAlbum(other, &otherOwner, d));
    CDlgGazoBase *one = dlg->m_albums.m_pGazo1;
    CDlgGazoBase *two = other.m_pGazo2;
    ASSERT_TRUE(one && two);

    dropOn(one, { "a.png" });
    EXPECT_EQ(two->m_album.imageList(), "start.png;" + path("a.png"));
    dropOn(two, { "b.png" });
    const std::string stored = "start.png;" + path("a.png") + ";" + path("b.png");
    EXPECT_EQ(one->m_album.imageList(), stored);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find(stored), std::string::npos);
}

TEST_F(AlbumCommandsTest, HoverShowsTheCellTextUntilThePointerLeavesTheNumber)
{
    open("2026,04,15,first:::second,\r\n2026,04," + std::string(words::kMemoDay) + ",note,\r\n");
    hover(numberOf(14)); // no text: the hand, no popup
    EXPECT_FALSE(dlg->m_hover.m_pPopup);
    EXPECT_EQ(dlg->cursor().shape(), Qt::PointingHandCursor);

    hover(numberOf(15));
    ASSERT_TRUE(dlg->m_hover.m_pPopup);
    EXPECT_TRUE(dlg->m_hover.m_pPopup->isVisible());
    EXPECT_EQ(dlg->m_hover.m_pPopup->m_text, QStringLiteral("first\nsecond"));
    EXPECT_EQ(dlg->m_hover.m_pPopup->m_owner, 0);
    hover(numberOf(15) + QPoint(1, 1)); // still inside: the same popup
    EXPECT_TRUE(dlg->m_hover.m_pPopup);
    hover(numberOf(15) + QPoint(30, 0));
    EXPECT_FALSE(dlg->m_hover.m_pPopup);
    EXPECT_NE(dlg->cursor().shape(), Qt::PointingHandCursor);

    hover(numberOf(99));
    ASSERT_TRUE(dlg->m_hover.m_pPopup);
    EXPECT_EQ(dlg->m_hover.m_pPopup->m_text, QStringLiteral("note"));
    EXPECT_EQ(dlg->m_hover.m_pPopup->m_faceName, cp932::decode(dlg->m_settings.MemoFont));
    hover(QPoint(1, 1));

    dlg->m_settings.Popup = 0;
    hover(numberOf(15));
    EXPECT_FALSE(dlg->m_hover.m_pPopup);
}

TEST_F(AlbumCommandsTest, CtrlAClosesTheMainWindowsAlbumsAndWritesTheStyleOnOk)
{
    open();
    QObject otherOwner;
    AlbumSlots other;
    clickNumber(15);
    AlbumOpenData d = dlg->albumOpenData(16);
    d.owner = 1;
    ASSERT_TRUE(dlg->OpenAlbum(other, &otherOwner, d));
    ASSERT_TRUE(other.m_pGazo2);

    auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto *style = qobject_cast<CDlgAlbumStyle *>(QApplication::activeModalWidget());
            ASSERT_TRUE(style);
            EXPECT_EQ(style->heightEdit()->text(), QStringLiteral("80"));
            EXPECT_FALSE(style->titleBarBox()->isChecked());
            EXPECT_EQ(style->slider()->value(), 0);
            style->titleBarBox()->setChecked(true);
            style->heightEdit()->setText(QStringLiteral("120"));
            style->slider()->setValue(30);
            if (ok)
                style->okButton()->click();
            else
                style->reject();
        });
    };
    answer(false);
    QTest::keyPress(dlg.get(), Qt::Key_Control);
    QTest::keyClick(dlg.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(dlg->m_albums.m_pGazo1);
    EXPECT_TRUE(other.m_pGazo2); // the other opener's album stays
    EXPECT_FALSE(ProfileFile(dir.file("Hiyomi.INI")).hasKey("Settings", "ThumbnailHeight"));

    answer(true);
    QTest::keyPress(dlg.get(), Qt::Key_Control);
    QTest::keyClick(dlg.get(), Qt::Key_A, Qt::ControlModifier);
    const ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_EQ(ini.readInt("Settings", "AlbumTitleBar", -1), 1);
    EXPECT_EQ(ini.readInt("Settings", "ThumbnailHeight", -1), 120);
    EXPECT_EQ(ini.readInt("Settings", "AlbumToumeido", -1), 30);
    EXPECT_EQ(dlg->m_settings.ThumbnailHeight, 120);

    // Albums opened afterwards take the new style.
    clickNumber(15);
    ASSERT_TRUE(dlg->m_albums.m_pGazo1);
    EXPECT_EQ(dlg->m_albums.m_pGazo1->m_ThumbnailHeight, 120);
    EXPECT_TRUE(dlg->m_albums.m_pGazo1->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(AlbumCommandsTest, TheNextMonthWindowOpensAlbumsUnderTheSameRuleAndFollowsChanges)
{
    open("2026,05,03,may,may3.png\r\n");
    dlg->OpenYokugetsu();
    CDlgYokugetsu *y = dlg->m_pYokugetsu;
    ASSERT_NE(y, nullptr);
    y->show();
    y->resize(800, 600);
    QApplication::processEvents();
    ASSERT_EQ(y->m_page.m_shownMonth, 4);
    const int P = y->m_layout.columnPitch;
    const int R = y->m_layout.rowPitch;
    auto numberInNext = [&](int day) {
        const int slot = y->m_page.m_firstColumn + day - 1;
        return QPoint(P * (slot % 7) + 13, 74 + R * (slot / 7) + 18);
    };

    QTest::mouseClick(y, Qt::LeftButton, {}, numberInNext(3));
    ASSERT_TRUE(y->m_albums.m_pGazo1);
    CDlgGazoBase *album = y->m_albums.m_pGazo1;
    EXPECT_EQ(album->m_owner, 1);
    EXPECT_EQ(album->m_month, 4);
    EXPECT_EQ(album->m_album.imageList(), "may3.png");
    EXPECT_EQ(y->m_albumOpenDay, 3);

    clickNumber(15); // window 1 is the next-month window's
    EXPECT_TRUE(dlg->m_albums.m_pGazo2);
    QTest::mouseClick(y, Qt::LeftButton, {}, numberInNext(4));
    EXPECT_EQ(rec.texts(), QStringList { kTwoWindows });

    // Its changes go to the main window's tables and file, and the next-month window's copies and marks.
    dropOn(album, { "b.png" });
    const std::string list = "may3.png;" + path("b.png");
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,05,03,may," + list), std::string::npos);
    EXPECT_EQ(y->m_records, dlg->m_records);
    EXPECT_EQ(y->m_recordsMirror, dlg->m_recordsMirror);
    EXPECT_EQ(y->m_page.m_imageLists[2], list);

    // Hovering over its numbers shows its own cells' text against its own window.
    QMouseEvent move(QEvent::MouseMove, numberInNext(3), y->mapToGlobal(numberInNext(3)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(y, &move);
    ASSERT_TRUE(y->m_hover.m_pPopup);
    EXPECT_EQ(y->m_hover.m_pPopup->m_owner, 1);
    EXPECT_EQ(y->m_hover.m_pPopup->m_text, QStringLiteral("may"));

    // Closing empties the next-month window's slot, not the main window's.
    album->OnCancel();
    EXPECT_FALSE(y->m_albums.m_pGazo1);
    EXPECT_TRUE(dlg->m_albums.m_pGazo2);

    // The next-month window takes its albums with it.
    QTest::mouseClick(y, Qt::LeftButton, {}, numberInNext(4));
    QPointer<CDlgGazoBase> left = y->m_albums.m_pGazo1.data();
    ASSERT_TRUE(left);
    dlg->DestroyYokugetsu();
    ASSERT_TRUE(left.isNull() || !left->isVisible());
    // Deleted from an idle poll: a loaded machine may take more than one poll's time to run it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.isNull(); }, 5000));
}

// The next-month window is rebuilt at midnight while one of its albums asks whether to delete every
// picture (the box's loop runs the tick): the album lives on hidden until its box has closed, and the
// answer still counts.
TEST_F(AlbumCommandsTest, AnAlbumAskingWhenItsOpenerIsRebuiltLivesUntilTheAnswer)
{
    CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)));
    writeIni("[Settings]\nYokugetsu=1\n");
    open("2027,01,05,jan,a.png;b.png\r\n");
    CDlgYokugetsu *y = dlg->m_pYokugetsu;
    ASSERT_NE(y, nullptr);
    y->resize(800, 600);
    QApplication::processEvents();
    const int slot = y->m_page.m_firstColumn + 5 - 1;
    const QPoint number(
        y->m_layout.columnPitch * (slot % 7) + 13, 74 + y->m_layout.rowPitch * (slot / 7) + 18);
    QTest::mouseClick(y, Qt::LeftButton, {}, number);
    QPointer<CDlgGazoBase> album = y->m_albums.m_pGazo1.data();
    ASSERT_TRUE(album);
    ASSERT_EQ(album->m_album.imageCount(), 2);

    bool hiddenUnderTheBox = false;
    rec.whileUp = [&](const msgbox::Request &) {
        CHiyomiDlg::overrideNow(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)));
        dlg->TickClock();
        hiddenUnderTheBox = album && !album->isVisible() && dlg->m_pYokugetsu != y;
    };
    album->OnImageDeleteAll();
    EXPECT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(hiddenUnderTheBox);
    ASSERT_TRUE(album);
    EXPECT_EQ(album->m_album.imageCount(), 0);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV").find("a.png"), std::string::npos) << dir.readBytes("Hiyomi.CSV");
    QTest::qWait(200);
    EXPECT_TRUE(album.isNull());
}

// An album of the next-month window hands its list over while another program has changed the file: the
// change is taken in and the next-month window built again, with the album's own drop still under way. The
// album goes from the screen then, and is deleted only once its drop has returned.
TEST_F(AlbumCommandsTest, AnAlbumWhoseHandOverRebuildsItsOpenerOutlivesItsOwnDrop)
{
    writeIni("[Settings]\nYokugetsu=1\n");
    open("2026,05,03,may,\r\n");
    CDlgYokugetsu *y = dlg->m_pYokugetsu;
    ASSERT_NE(y, nullptr);
    y->resize(800, 600);
    QApplication::processEvents();
    const int slot = y->m_page.m_firstColumn + 3 - 1;
    const QPoint number(
        y->m_layout.columnPitch * (slot % 7) + 13, 74 + y->m_layout.rowPitch * (slot / 7) + 18);
    QTest::mouseClick(y, Qt::LeftButton, {}, number);
    QPointer<CDlgGazoBase> album = y->m_albums.m_pGazo1.data();
    ASSERT_TRUE(album);
    dir.writeBytes("Hiyomi.CSV", plainFile("2026,05,03,may,\r\n2026,05,20,other\r\n"));

    dropOn(album, { "b.png" });
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,05,20,other"), std::string::npos);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,05,03,may," + path("b.png")), std::string::npos);
    ASSERT_NE(dlg->m_pYokugetsu, y);
    ASSERT_FALSE(album.isNull()) << "deleted under its own drop";
    EXPECT_FALSE(album->isVisible());
    QTest::qWait(200);
    EXPECT_TRUE(album.isNull());
}

TEST_F(AlbumCommandsTest, AListTheFullTableCannotTakeGoesBackInTheWindow)
{
    std::string lines;
    for (int i = 0; i < 3000; ++i)
        lines
            += QDate(2000, 1, 1).addDays(i).toString(QStringLiteral("yyyy,MM,dd")).toStdString() + ",x,\r\n";
    open(lines);
    rec.boxes.clear();
    ASSERT_EQ(dlg->m_recordCount, 3000);
    clickNumber(20);
    CDlgGazoBase *album = dlg->m_albums.m_pGazo1;
    ASSERT_TRUE(album);
    dropOn(album, { "x.png" });
    ASSERT_EQ(rec.boxes.size(), 1u); // the table's limit, said by the store
    EXPECT_EQ(album->m_album.imageCount(), 0);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV").find("x.png"), std::string::npos);
}

// An album change the file cannot take stays in the tables and keeps the page modified: once the file can be
// written again, the end of the program writes it.
TEST_F(AlbumCommandsTest, AChangeTheFileCouldNotTakeIsWrittenByTheEndSave)
{
    open("2026,04,02,two,\r\n");
    clickNumber(20);
    ASSERT_TRUE(dlg->m_albums.m_pGazo1);
    // The data file turns into a folder: nothing can be written over it.
    QFile::remove(dir.file("Hiyomi.CSV"));
    QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.CSV"));
    rec.boxes.clear();
    dropOn(dlg->m_albums.m_pGazo1, { "x.png" });
    EXPECT_FALSE(rec.boxes.empty()); // the writer said why
    EXPECT_EQ(dlg->m_page.m_imageLists[19], path("x.png"));
    EXPECT_EQ(dlg->m_dirty, 1);
    dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    EXPECT_TRUE(dlg->m_btnSaveNow);

    QDir(dir.path()).rmdir(QStringLiteral("Hiyomi.CSV"));
    dlg->m_albums.closeAll();
    dlg->reject();
    const std::string file = dir.readBytes("Hiyomi.CSV");
    EXPECT_NE(file.find("2026,04,02,two"), std::string::npos) << file;
    EXPECT_NE(file.find("2026,04,20,," + path("x.png")), std::string::npos) << file;
}

// A stored list longer than an album takes (written by hand, or by another copy of the program) keeps every
// path, in order, through a reorder and a delete.
TEST_F(AlbumCommandsTest, AListPastAHundredKeepsEveryPathInTheFile)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 130; ++i)
        paths.push_back(path(QStringLiteral("p%1.png").arg(i)));
    const auto joined = [](const std::vector<std::string> &v) {
        std::string s;
        for (const std::string &p : v)
            s += (s.empty() ? "" : ";") + p;
        return s;
    };
    open("2026,04,10,ten," + joined(paths) + "\r\n");
    clickNumber(10);
    CDlgGazoBase *album = dlg->m_albums.m_pGazo1;
    ASSERT_TRUE(album);

    album->OnImageClick(1);
    album->OnImageEarlier();
    std::swap(paths[0], paths[1]);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile("2026,04,10,ten," + joined(paths) + "\r\n"));

    album->OnImageClick(50);
    album->OnImageDelete();
    paths.erase(paths.begin() + 50);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile("2026,04,10,ten," + joined(paths) + "\r\n"));
    EXPECT_EQ(dlg->m_records[0][DayRecord::Images], joined(paths));
}

// Another machine added a photo to a date whose album is open here. A photo added in the album keeps the
// other machine's too, without a question; so does one added after the page's save asked about the day's text
// and kept the file's version. The album shows what is stored, and its next reorder keeps every photo.
TEST_F(AlbumCommandsTest, AnAlbumKeepsThePhotosAnotherMachineAddedMeanwhile)
{
    const struct
    {
        const char *name;
        const char *typed; // into the day's cell before the drop; null: nothing typed
        const char *theirText;
        const char *storedText;
    } cases[] = {
        { "images only", nullptr, "", "" },
        { "text asked about, the file's kept", "+mine", "theirs", "theirs" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.file("Hiyomi.CSV"));
        open("2026,04,15,,a.png\r\n");
        clickNumber(15);
        CDlgGazoBase *album = dlg->m_albums.m_pGazo1;
        ASSERT_TRUE(album);
        if (c.typed)
            typeAtEnd(dayCell(15), QString::fromLatin1(c.typed));
        dir.writeBytes(
            "Hiyomi.CSV", plainFile("2026,04,15," + std::string(c.theirText) + ",a.png;b.png\r\n"));
        rec.boxes.clear();
        rec.answers = { int(outsidechanges::Keep::Theirs) };
        dropOn(album, { "c.png" });

        const std::string stored = "a.png;" + path("c.png") + ";b.png";
        EXPECT_EQ(album->m_album.imageList(), stored);
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
            plainFile("2026,04,15," + std::string(c.storedText) + "," + stored + "\r\n"));
        const bool asked = std::any_of(rec.boxes.begin(), rec.boxes.end(),
            [](const msgbox::Request &b) { return b.buttons == msgbox::Buttons::Choices; });
        EXPECT_EQ(asked, c.typed != nullptr);

        album->OnImageClick(2);
        album->OnImageEarlier();
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
            plainFile("2026,04,15," + std::string(c.storedText) + ",a.png;b.png;" + path("c.png") + "\r\n"));
        dlg->m_albums.closeAll();
        dlg.reset();
    }
}
