// The commands that change several settings put them into the settings file in one replace, so that a crash
// on the way leaves the file with all of them old or all of them new.
#include "dialogs/CDlgAlbumStyle.h"
#include "dialogs/CDlgStyle.h"
#include "platform/ProfileFile.h"
#include "tests/common/ReplaceCounter.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SettingsWritesTest : public MainWindowTest
{
protected:
    ProfileFile ini() const { return ProfileFile(dir.file("Hiyomi.INI")); }

    // Opens the window and lets it be painted, as a user sees it before a command: the start's own writes
    // are in the file then.
    void openPainted()
    {
        open();
        for (int i = 0; i < 500 && dlg->startWritesHeld(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(dlg->startWritesHeld());
    }

    // The replaces of the settings file while `command` runs.
    int replacesDuring(const std::function<void()> &command)
    {
        ReplaceCounter replaces(dir.file("Hiyomi.INI"));
        EXPECT_TRUE(replaces.watching());
        command();
        return replaces.count();
    }
};

} // namespace

TEST_F(SettingsWritesTest, TheStyleDialogsOkWritesEveryKeyInOneReplace)
{
    // Every key the dialog offers is already there, so the counts below see changes, not new keys.
    writeIni("[Settings]\nRichMode=0\nTitleBar=0\n[Hyouji]\nNengetsu=0\nToumeido=0\nColor=4259584\n"
             "[Monday]\nMonday=0\n[Popup]\nPopup=1\n");
    openPainted();
    const int replaces = replacesDuring([this] {
        QTimer::singleShot(0, dlg.get(), [this] {
            CDlgStyle &s = dlg->styleDialog();
            s.control<QAbstractButton>(CDlgStyle::IDC_NENGETSU_FIRST + 4)->click();
            s.control<QAbstractButton>(CDlgStyle::IDC_TITLEBAR)->click();
            s.control<QAbstractButton>(CDlgStyle::IDC_MONDAY)->click();
            s.control<QSlider>(CDlgStyle::IDC_TOUMEIDO)->setValue(40);
            s.control<QAbstractButton>(CDlgStyle::IDOK)->click();
        });
        dlg->OnStyle();
    });
    EXPECT_EQ(replaces, 1);
    const ProfileFile f = ini();
    EXPECT_EQ(f.readInt("Hyouji", "Nengetsu", -1), 4);
    EXPECT_EQ(f.readInt("Settings", "TitleBar", -1), 1);
    EXPECT_EQ(f.readInt("Monday", "Monday", -1), 1);
    EXPECT_EQ(f.readInt("Hyouji", "Toumeido", -1), 40);
    EXPECT_EQ(f.readInt("Settings", "RichMode", -1), 0);
    EXPECT_TRUE(f.hasKey("Hyouji", "KijiCSaraigetsu"));
    EXPECT_TRUE(f.hasKey("Settings", "FileBackup"));
}

TEST_F(SettingsWritesTest, TheAlbumStylesOkWritesItsThreeKeysInOneReplace)
{
    openPainted();
    const int replaces = replacesDuring([this] {
        QTimer::singleShot(0, [] {
            auto *style = qobject_cast<CDlgAlbumStyle *>(QApplication::activeModalWidget());
            ASSERT_TRUE(style);
            style->titleBarBox()->setChecked(true);
            style->heightEdit()->setText(QStringLiteral("120"));
            style->slider()->setValue(30);
            style->okButton()->click();
        });
        dlg->OnAlbumStyle();
    });
    EXPECT_EQ(replaces, 1);
    const ProfileFile f = ini();
    EXPECT_EQ(f.readInt("Settings", "AlbumTitleBar", -1), 1);
    EXPECT_EQ(f.readInt("Settings", "ThumbnailHeight", -1), 120);
    EXPECT_EQ(f.readInt("Settings", "AlbumToumeido", -1), 30);
}

// The placement, the tray switch, the print settings and a transparency write-back still due.
TEST_F(SettingsWritesTest, TheEndWritesItsKeysInOneReplace)
{
    writeIni("[Hyouji]\nToumeido=30\n[Insatsu]\nHaishokuBango=0\n");
    openPainted();
    dlg->m_settings.HaishokuBango = 2;
    ProfileFile(dir.file("Hiyomi.INI")).writeString("Hyouji", "Toumeido", "0");
    dlg->SetTimer(CHiyomiDlg::TIMER_RESTORE_TOUMEIDO, 900);
    EXPECT_EQ(replacesDuring([this] { dlg->reject(); }), 1);
    const ProfileFile f = ini();
    EXPECT_TRUE(f.hasKey("Settings", "WindowLeft"));
    EXPECT_TRUE(f.hasKey("Settings", "WindowHeight"));
    EXPECT_TRUE(f.hasKey("Settings", "TrayIcon"));
    EXPECT_EQ(f.readInt("Insatsu", "HaishokuBango", -1), 2);
    EXPECT_TRUE(f.hasKey("Insatsu", "CharSet"));
    EXPECT_EQ(f.readInt("Hyouji", "Toumeido", -1), 30);
}

namespace {

// Another program that keeps the settings file's lock, in a process of its own until let go.
class OtherProgramsLock
{
public:
    explicit OtherProgramsLock(const QString &lockFile)
    {
        const QByteArray name = QFile::encodeName(lockFile);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char taken = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            (void)!::write(ready[1], &taken, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char taken = 0;
        m_holding = m_pid > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 1;
        ::close(ready[0]);
        // Should the program wait for the lock regardless, it is let go after a while: the test fails
        // instead of hanging.
        m_watchdog = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(6), [this] { return m_finished; }))
                letGo();
        });
    }
    ~OtherProgramsLock()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        if (m_watchdog.joinable())
            m_watchdog.join();
        letGo();
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }

    bool holding() const { return m_holding; }
    void letGo()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_watchdog;
};

// Notes the first paint of a window and what to do then.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, std::function<void()> then)
        : m_then(std::move(then))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            m_then();
        }
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;

private:
    std::function<void()> m_then;
};

} // namespace

// A first start while another program keeps the settings file's lock is painted at once, with no box; the
// start's writes (the recent-file list, the version) go in once the other program lets go. They used to wait
// for the lock before the first paint: a black window for the whole wait, then a box, the writes lost.
TEST_F(SettingsWritesTest, AFirstStartIsPaintedAtOnceWhileAnotherProgramKeepsTheSettingsFile)
{
    dir.writeBytes("Hiyomi.CSV", plainFile({}));
    // What a first start costs on this machine now, with nobody holding the lock: the start that finds it
    // held may take little more. The wait for the lock is made far longer than that margin, so a start that
    // waits before its paint cannot pass on a busy machine either (the other program lets go after 6 s).
    const int wasLockWait = ProfileFile::setLockWaitMs(15000);
    const auto restoreLockWait = qScopeGuard([wasLockWait] { ProfileFile::setLockWaitMs(wasLockWait); });
    QElapsedTimer clock;
    clock.start();
    dlg = std::make_unique<CHiyomiDlg>();
    {
        FirstPaint paint(dlg.get(), [] {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return paint.painted; }, 5000));
    }
    const qint64 budget = clock.elapsed() + 3000;
    dlg.reset();
    ASSERT_TRUE(QFile::remove(dir.file("Hiyomi.INI")));

    OtherProgramsLock other(dir.file("Hiyomi.INI.lock"));
    ASSERT_TRUE(other.holding());
    clock.start();
    dlg = std::make_unique<CHiyomiDlg>();
    qint64 toPaint = -1;
    FirstPaint paint(dlg.get(), [&] {
        toPaint = clock.elapsed();
        other.letGo();
    });
    for (int i = 0; i < 500 && (!paint.painted || dlg->startWritesHeld()); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(paint.painted);
    EXPECT_LT(toPaint, budget) << "ms before the first paint";
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
    ASSERT_FALSE(dlg->startWritesHeld());
    const ProfileFile f = ini();
    EXPECT_EQ(f.readString("Recent File", "0", {}, std::string::npos), dataPath());
    EXPECT_GT(f.readInt("Version", "Number", 0), 0);
}

// The start's writes wait for the first paint; a window that ends or goes before it still writes them (the
// end's keys after them).
TEST_F(SettingsWritesTest, AWindowThatEndsBeforeItsFirstPaintStillWritesTheStartsKeys)
{
    for (const bool end : { true, false }) {
        SCOPED_TRACE(end ? "ended" : "destroyed");
        QFile::remove(dir.file("Hiyomi.INI"));
        open();
        ASSERT_TRUE(dlg->startWritesHeld());
        if (end)
            dlg->reject();
        dlg.reset();
        const ProfileFile f = ini();
        EXPECT_EQ(f.readString("Recent File", "0", {}, std::string::npos), dataPath());
        EXPECT_GT(f.readInt("Version", "Number", 0), 0);
        EXPECT_EQ(f.hasKey("Settings", "WindowLeft"), end);
    }
}
