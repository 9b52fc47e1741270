#include "platform/WindowLink.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>

namespace {

const QString kCaption = QStringLiteral("devididV12.0");

// The main window with the real annual calendar in its program folder, in a private runtime folder so that
// no calendar of the user's is ever reached.
class NenrinCouplingTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(HIYOMI_BIN_DIR "/Nenrin"), dir.file("Nenrin")));
        m_program = QFileInfo(dir.file("Nenrin")).canonicalFilePath();
    }
    void TearDown() override
    {
        windowlink::post(kCaption, windowlink::ScClose);
        (void)QTest::qWaitFor([this] { return running() == 0; }, 5000);
        for (const QString &pid : pids())
            ::kill(pid.toInt(), SIGKILL);
        MainWindowTest::TearDown();
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    // The calendar processes started from this test's program folder.
    QStringList pids() const
    {
        QStringList out;
        QDirIterator it(QStringLiteral("/proc"));
        while (it.hasNext()) {
            const QString p = it.next();
            bool number = false;
            it.fileName().toInt(&number);
            if (number && QFileInfo(p + QStringLiteral("/exe")).symLinkTarget() == m_program)
                out << it.fileName();
        }
        return out;
    }
    int running() const { return static_cast<int>(pids().size()); }
    bool answers()
    {
        return QTest::qWaitFor([] { return windowlink::exists(kCaption); }, 15000);
    }

    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
    QString m_program;
};

// With the calendar following the main window: the start at the beginning, the close when the window hides
// into the tray, the start when it comes back, and never a second calendar from the start follow-up.
TEST_F(NenrinCouplingTest, TheCalendarFollowsHidingAndShowingAndRunsOnce)
{
    writeIni("[Settings]\nNenkan=1\nNenkanMin=1\n");
    open();
    ASSERT_TRUE(dlg->isTimerActive(CHiyomiDlg::TIMER_START_NENRIN));
    ASSERT_TRUE(answers()) << "the calendar did not start";
    QTest::qWait(300);
    EXPECT_EQ(running(), 1);

    dlg->OnTrayHide();
    EXPECT_TRUE(QTest::qWaitFor([this] { return running() == 0; }, 15000))
        << "the close request was not seen";

    dlg->OnTrayShow();
    ASSERT_TRUE(answers()) << "showing the window did not start the calendar";
    // The follow-up timer fires meanwhile and must find the calendar running.
    QTest::qWait(1500);
    EXPECT_FALSE(dlg->isTimerActive(CHiyomiDlg::TIMER_START_NENRIN));
    EXPECT_EQ(running(), 1);
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
}

// A follow-up start that comes before the first calendar's window (a busy machine, a slow start) finds it
// coming up and starts no second one.
TEST_F(NenrinCouplingTest, AFollowUpStartWhileTheCalendarComesUpStartsNoSecond)
{
    writeIni("[Settings]\nNenkan=1\n");
    open();
    dlg->OnTimer(CHiyomiDlg::TIMER_START_NENRIN);
    dlg->OnTimer(CHiyomiDlg::TIMER_START_NENRIN); // the follow-up, before any window can answer
    EXPECT_EQ(running(), 1);
    ASSERT_TRUE(answers()) << "the calendar did not start";
    QTest::qWait(700); // the start timer of the opening fires meanwhile
    EXPECT_EQ(running(), 1);
}

// A failed save at the end answered "no" keeps the window as it was, the calendar that follows it still
// running; only the end the user then agrees to closes the calendar.
TEST_F(NenrinCouplingTest, AKeptWindowAfterAFailedEndSaveKeepsItsCalendar)
{
    writeIni("[Settings]\nNenkan=1\n");
    open();
    ASSERT_TRUE(answers()) << "the calendar did not start";
    typeAtEnd(dayCell(3), QStringLiteral("keep"));
    // The data file turns into a folder: nothing can be written over it.
    QFile::remove(dir.file("Hiyomi.CSV"));
    QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.CSV"));

    rec.answers = { msgbox::IdOk, msgbox::IdNo };
    dlg->reject();
    ASSERT_EQ(rec.boxes.size(), 2u) << rec.texts().join("|").toStdString();
    EXPECT_TRUE(dlg->isVisible());
    QTest::qWait(1000);
    EXPECT_EQ(running(), 1) << "the calendar was closed before the end was certain";
    EXPECT_TRUE(windowlink::exists(kCaption));

    rec.answers = { msgbox::IdOk, msgbox::IdYes };
    dlg->reject();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([this] { return running() == 0; }, 15000)) << "the end left the calendar";
}

} // namespace
