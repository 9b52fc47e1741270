/*
 * Runs the main window fixture with the default help page copied into the program folder and the
 * desktop URL opener replaced by a recorder. The tests cover F1 and Ctrl+H opening help, Ctrl+J
 * showing the version box and closing it by OK or Esc, and the version box's two buttons passing
 * URLs to the opener. SetUp runs the base first and then adds its parts; TearDown undoes them
 * before running the base teardown.
 */
#include "mainwnd/CAboutDlg.h"
#include "mainwnd/HiyomiIcon.h"
#include "platform/ShellOpen.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>

#include "platform/HelpViewer.h"

namespace {

class AboutHelpTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // Base setup first: dir, and the window the tests use, come from it.
        MainWindowTest::SetUp();
        // The help pages are found in help/ of the program folder.
        QDir(dir.path()).mkpath(QStringLiteral("help"));
        QFile::copy(
            QStringLiteral(HIYOMI_FIXTURES "/../../res/help/Hiyomi.htm"), dir.file("help/Hiyomi.htm"));
        // Records each URL and reports it as handled, so nothing reaches the real desktop.
        m_previous = shellopen::setHandler([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        shellopen::setHandler(m_previous);
        // Closes any viewer a test left open so it does not outlast the test.
        if (QTextBrowser *b = helpviewer::currentViewer())
            b->window()->close();
        MainWindowTest::TearDown();
    }
    QString shownPage() const
    {
        QTextBrowser *b = helpviewer::currentViewer();
        // Empty when no viewer is open.
        return b ? b->source().fileName() : QString();
    }

    std::vector<QUrl> opened;
    shellopen::Handler m_previous;
};

// F1 and Ctrl+H open the default page from the program folder, even after the current folder moved
// elsewhere (a file dialog may have changed it).
TEST_F(AboutHelpTest, F1AndCtrlHOpenTheDefaultPageFromTheProgramFolder)
{
    open();
    // Moving the current folder away shows that the page is found through the program folder, not
    // relative to it.
    QDir::setCurrent(QDir::tempPath());
    for (const bool ctrl : { false, true }) {
        // Closes the viewer from the previous pass so that each key must open its own.
        if (QTextBrowser *b = helpviewer::currentViewer())
            b->window()->close();
        QApplication::processEvents();
        if (ctrl) {
            // Ctrl is pressed and released around the click so the window's own Ctrl tracking sees
            // both; m_ctrlDown must be back at 0 afterwards.
            QTest::keyPress(dayCell(3), Qt::Key_Control);
            QTest::keyClick(dayCell(3), Qt::Key_H, Qt::ControlModifier);
            QTest::keyRelease(dayCell(3), Qt::Key_Control);
        } else {
            QTest::keyClick(dayCell(3), Qt::Key_F1);
        }
        EXPECT_EQ(shownPage(), QStringLiteral("Hiyomi.htm")) << ctrl;
        EXPECT_EQ(dlg->m_ctrlDown, 0);
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
}

TEST_F(AboutHelpTest, CtrlJShowsTheVersionWhichOkAndEscClose)
{
    open();
    // The program's icon comes once the first page is painted.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::windowIcon().isNull(), 5000);
    for (const bool byEsc : { false, true }) {
        QString version;
        bool closed = false;
        // Queued before Ctrl+J, so it runs inside the version box's modal loop.
        QTimer::singleShot(0, [&] {
            auto *about = qobject_cast<CAboutDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(about->windowTitle(), QStringLiteral(u"バージョン情報"));
            // The program's icon, the one its main window carries.
            ASSERT_NE(about->iconLabel(), nullptr);
            const QImage shownIcon = about->iconLabel()->pixmap().toImage();
            EXPECT_FALSE(shownIcon.isNull());
            EXPECT_EQ(shownIcon, hiyomiIcon().pixmap(32, 32).toImage());
            EXPECT_EQ(dlg->windowIcon().cacheKey(), hiyomiIcon().cacheKey());
            // All label texts are joined with '|' so the version text can be searched whichever
            // label holds it.
            for (QLabel *l : about->findChildren<QLabel *>())
                version += l->text() + QLatin1Char('|');
            if (byEsc)
                QTest::keyClick(about, Qt::Key_Escape);
            else
                about->okButton()->click();
            closed = true;
        });
        QTest::keyPress(dayCell(3), Qt::Key_Control);
        QTest::keyClick(dayCell(3), Qt::Key_J, Qt::ControlModifier);
        QTest::keyRelease(dayCell(3), Qt::Key_Control);
        // Set only by the queued lambda, which means the box opened and was closed from within it.
        EXPECT_TRUE(closed);
        EXPECT_TRUE(version.contains(QStringLiteral(u"ヒヨミ！ Ver 12.1.1"))) << version.toStdString();
    }
}

TEST_F(AboutHelpTest, TheVersionBoxButtonsHandTheProjectsAddressesToTheDesktop)
{
    // Built without being shown, because its buttons work through click() alone.
    CAboutDlg about;
    about.mailButton()->click();
    about.homePageButton()->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    // The mail button opens a mailto URL whose path is the address that the class reports.
    EXPECT_EQ(opened[0].path(), QString::fromLatin1(CAboutDlg::mailAddress()));
    EXPECT_EQ(opened[1], QUrl(QString::fromLatin1(CAboutDlg::homePage())));
    EXPECT_EQ(about.mailButton()->text(), QStringLiteral(u"作者へメール発信"));
}

} // namespace
