#include "mainwnd/CBtnSave.h"
#include "mainwnd/CBtnSaveNow.h"
#include "mainwnd/CHiyomiApp.h"
#include "platform/ProfileFile.h"
#include "records/OutsideChanges.h"
#include "records/WaitCursor.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const QString kCannotWrite = QStringLiteral(u"ファイルを開くことができません");

// This process's standard error into a pipe while it lives (a pipe, not a file: a test may cap the size of
// every file the process writes).
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        if (::pipe2(m_pipe, O_CLOEXEC) != 0)
            return;
        ::fcntl(m_pipe[0], F_SETFL, O_NONBLOCK);
        m_saved = ::dup(2);
        ::dup2(m_pipe[1], 2);
    }
    ~StderrCapture()
    {
        restore();
        ::close(m_pipe[0]);
    }
    QString text()
    {
        restore();
        QByteArray all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(m_pipe[0], buf, sizeof buf)) > 0)
            all.append(buf, n);
        return QString::fromUtf8(all);
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        ::close(m_pipe[1]);
        m_saved = -1;
    }
    int m_pipe[2] = { -1, -1 };
    int m_saved = -1;
};

// The whole program as its main() runs it, in a private runtime folder, with steps run inside its loop.
class ShutdownTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    // Runs the program; `steps` runs 50 ms into the run. False when it took a forced end after 20 s (any
    // box then open is answered first, so a failing test never hangs).
    bool runProgram(const std::function<void()> &steps)
    {
        QObject guard; // cancels what is still queued once the run has returned
        QTimer::singleShot(50, &guard, steps);
        bool forced = false;
        QTimer force;
        force.setInterval(500);
        QObject::connect(&force, &QTimer::timeout, &guard, [&forced] {
            forced = true;
            if (QWidget *m = QApplication::activeModalWidget())
                m->close();
            else if (g_pHiyomiDlg)
                g_pHiyomiDlg->EndUnattended();
        });
        QTimer::singleShot(20000, &guard, [&force] { force.start(); });
        CHiyomiApp app;
        app.InitInstance();
        return !forced;
    }
    static void typeInDay(int day, const QString &text)
    {
        g_pHiyomiDlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
        QTextEdit *c = g_pHiyomiDlg->cell(g_pHiyomiDlg->m_page.m_firstColumn + day - 1);
        c->setFocus();
        c->moveCursor(QTextCursor::End);
        QTest::keyClicks(c, text);
    }

    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
};

} // namespace

// A log-out (SIGTERM), a closed terminal (SIGHUP) or Ctrl+C (SIGINT) ends the program as its exit command
// does: typed text saved, settings written, no box. Afterwards the signal is handled as it was before.
TEST_F(ShutdownTest, EndRequestsSaveTheTypedPageAndTheSettingsWithoutABox)
{
    const struct
    {
        int signal;
        const char *text;
    } cases[] = { { SIGTERM, "term" }, { SIGHUP, "hup" }, { SIGINT, "int" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        dir.writeBytes("Hiyomi.CSV", plainFile("2026,04,02,kept,\r\n"));
        QFile::remove(dir.file("Hiyomi.INI"));
        rec.boxes.clear();
        struct sigaction before = {};
        ASSERT_EQ(::sigaction(c.signal, nullptr, &before), 0);

        const QString text = QString::fromLatin1(c.text);
        ASSERT_TRUE(runProgram([&] {
            typeInDay(20, text);
            ASSERT_EQ(g_pHiyomiDlg->m_dirty, 1);
            ::raise(c.signal);
        })) << "the run outlived the request";

        const std::string data = dir.readBytes("Hiyomi.CSV");
        EXPECT_NE(data.find("2026,04,02,kept"), std::string::npos) << data;
        EXPECT_NE(data.find("2026,04,20," + std::string(c.text)), std::string::npos) << data;
        ProfileFile ini(dir.file("Hiyomi.INI"));
        EXPECT_TRUE(ini.hasKey("Settings", "WindowLeft"));
        EXPECT_TRUE(ini.hasKey("Insatsu", "HaishokuBango"));
        EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();

        struct sigaction after = {};
        ASSERT_EQ(::sigaction(c.signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// A save that fails on an end request: the file keeps what it held, the reason goes to standard error and
// the program ends all the same. The request comes while a real box of the writer waits for an answer (the
// user pressed Esc and walked away): the box is answered, and no further box waits.
TEST_F(ShutdownTest, AFailedSaveOnAnEndRequestLeavesTheFileAndSaysWhyOnStandardError)
{
    const std::string original = plainFile("2026,04,02,kept,\r\n");
    dir.writeBytes("Hiyomi.CSV", original);
    StderrCapture err;
    bool asked = false;
    ASSERT_TRUE(runProgram([&] {
        typeInDay(20, QStringLiteral("lost"));
        // Real boxes from here on, as a user sees them; the disk is full.
        msgbox::setHandler({});
        auto *limit = new FileSizeLimit(16);
        QTimer::singleShot(300, [&asked, limit] {
            asked = QApplication::activeModalWidget() != nullptr;
            ::raise(SIGTERM);
            QTimer::singleShot(1000, [limit] { delete limit; });
        });
        g_pHiyomiDlg->reject(); // the exit command: its save fails and the writer's box opens
    })) << "a box kept the run from ending";
    EXPECT_TRUE(asked) << "no box was open when the request came";
    QTest::qWait(1100); // the size cap goes
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), original);
    const QString said = err.text();
    EXPECT_TRUE(said.contains(kCannotWrite)) << said.toStdString();
}

// An end request whose save fails: nobody is there to keep the window, so the typed text goes to a rescue
// copy, a whole data file, in the state folder or, when that cannot be written, beside the data file.
// Standard error names it, and the next start names it once in a box.
TEST_F(ShutdownTest, AFailedSaveOnAnEndRequestKeepsTheTextInARescueCopyNamedAtTheNextStart)
{
    const struct
    {
        const char *name;
        bool stateFolderWorks;
    } cases[] = { { "state folder", true }, { "state folder unusable", false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir state;
        const QString stateHome = c.stateFolderWorks ? state.path() : state.filePath("not-a-folder");
        if (!c.stateFolderWorks) {
            ASSERT_TRUE(QFile(stateHome).open(QIODevice::WriteOnly));
        }
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome));
        const QString where = c.stateFolderWorks ? state.filePath("Hiyomi") : dir.path();
        const QString copy = where + QStringLiteral("/Hiyomi-rescue-20260415-100000.CSV");
        dir.writeBytes("Hiyomi.CSV", plainFile("2026,04,02,kept,\r\n"));
        rec.boxes.clear();

        StderrCapture err;
        ASSERT_TRUE(runProgram([&] {
            typeInDay(20, QStringLiteral("rescued"));
            // The data file turns into a folder: nothing can be written over it.
            QFile::remove(dir.file("Hiyomi.CSV"));
            QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.CSV"));
            ::raise(SIGTERM);
        }));
        EXPECT_TRUE(err.text().contains(copy)) << "standard error does not name the copy";
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << copy.toStdString();
        const std::string bytes = f.readAll().toStdString();
        EXPECT_EQ(bytes.rfind(words::kPlainHeader, 0), 0u) << bytes;
        EXPECT_NE(bytes.find("\r\n2026,04,02,kept\r\n"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find("2026,04,20,rescued"), std::string::npos) << bytes;

        // The next start names the copy in a box over the window; the start after that does not.
        QDir(dir.path()).rmdir(QStringLiteral("Hiyomi.CSV"));
        dir.writeBytes("Hiyomi.CSV", plainFile({}));
        for (int run = 0; run < 2; ++run) {
            rec.boxes.clear();
            ASSERT_TRUE(runProgram([] { g_pHiyomiDlg->reject(); }));
            const QString said = rec.texts().join("|");
            EXPECT_EQ(said.contains(QFileInfo(copy).fileName()), run == 0) << said.toStdString();
            EXPECT_EQ(said.contains(where), run == 0) << said.toStdString();
        }
        for (const char *suffix : { "", ".shown", ".from" })
            QFile::remove(copy + QLatin1String(suffix));
    }
}

// An end request while a dialog is open (here the style dialog) closes the dialog as Esc would, then ends
// the program with its save.
TEST_F(ShutdownTest, AnEndRequestClosesAnOpenDialogFirst)
{
    dir.writeBytes("Hiyomi.CSV", plainFile({}));
    bool dialogOpen = false;
    ASSERT_TRUE(runProgram([&] {
        typeInDay(9, QStringLiteral("style"));
        // The end request comes once the dialog is up (built when first opened, which a loaded machine may
        // take a while over); it comes all the same after a few seconds.
        auto tries = std::make_shared<int>(0);
        std::function<void()> whenOpen;
        whenOpen = [&dialogOpen, &whenOpen, tries] {
            dialogOpen = QApplication::activeModalWidget() == &g_pHiyomiDlg->styleDialog();
            if (!dialogOpen && ++*tries < 100) {
                QTimer::singleShot(50, whenOpen);
                return;
            }
            ::raise(SIGTERM);
        };
        QTimer::singleShot(50, whenOpen);
        g_pHiyomiDlg->OnStyle();
    }));
    EXPECT_TRUE(dialogOpen);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,09,style"), std::string::npos);
}

// An end request while the question about a date both sides changed is up (the user walked away from it) is
// no answer: both texts are kept in the date's row. When the save that follows fails, the rescue copy holds
// both.
TEST_F(ShutdownTest, AnEndRequestWhileTheBothChangedQuestionIsUpKeepsBothTexts)
{
    const struct
    {
        const char *name;
        bool saveFails;
    } cases[] = { { "the save works", false }, { "the save fails", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a run of its own: nothing is remembered of the last one's texts.
        outsidechanges::clearAll();
        QTemporaryDir state;
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,01,一\n2026,04,13,元\n")));
        StderrCapture err;
        bool asked = false;
        ASSERT_TRUE(runProgram([&] {
            typeInDay(13, QStringLiteral("+mine"));
            dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,01,一\n2026,04,13,ファイル側\n")));
            // Real boxes from here on, as a user sees them.
            msgbox::setHandler({});
            // The end request comes once the question is up (a loaded machine may take a while to show it).
            // The look goes with the window: none may outlive the run, or the function it calls again, and
            // raise a request once no handler is left to take it (that would end the test program itself).
            auto whenAsked = std::make_shared<std::function<void()>>();
            const auto lookSoon = [](const std::shared_ptr<std::function<void()>> &look) {
                if (g_pHiyomiDlg)
                    QTimer::singleShot(50, g_pHiyomiDlg, [look] { (*look)(); });
            };
            *whenAsked = [&, lookSoon, self = std::weak_ptr(whenAsked)] {
                const QWidget *box = QApplication::activeModalWidget();
                if (!box) {
                    lookSoon(self.lock());
                    return;
                }
                for (const QLabel *l : box->findChildren<QLabel *>())
                    asked = asked || l->text().contains(QStringLiteral(u"両方で変更されています"));
                if (c.saveFails) {
                    // Read already: the write that follows cannot go over a folder.
                    QFile::remove(dir.file("Hiyomi.CSV"));
                    QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.CSV"));
                }
                ::raise(SIGTERM);
            };
            lookSoon(whenAsked);
            QTest::keyClick(g_pHiyomiDlg->cell(g_pHiyomiDlg->m_page.m_firstColumn + 12), Qt::Key_F5);
        })) << "a box kept the run from ending";
        EXPECT_TRUE(asked) << "the question was not up when the request came";
        const std::string both = sjisRaw("2026,04,13,元+mine:::ファイル側");
        if (!c.saveFails) {
            EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
                plainFile(sjis("2026,04,01,一\n2026,04,13,元+mine:::ファイル側\n")));
            continue;
        }
        QDir(dir.path()).rmdir(QStringLiteral("Hiyomi.CSV"));
        const QStringList copies = QDir(state.filePath("Hiyomi")).entryList({ QStringLiteral("*.CSV") });
        ASSERT_EQ(copies.size(), 1) << err.text().toStdString();
        QFile f(state.filePath("Hiyomi/" + copies[0]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string bytes = f.readAll().toStdString();
        EXPECT_NE(bytes.find(both + "\r\n"), std::string::npos) << bytes;
    }
}

// When the clock passes the last month the page can show, the page stays at that month, as every command
// keeps it; a start after it starts there too.
TEST_F(MainWindowTest, TheClockPastTheLastMonthKeepsThePageThere)
{
    CHiyomiDlg::overrideNow(QDateTime(QDate(2117, 12, 31), QTime(23, 59, 59)));
    open();
    EXPECT_EQ(shown(), 211712);
    CHiyomiDlg::overrideNow(QDateTime(QDate(2118, 1, 1), QTime(0, 0, 1)));
    dlg->TickClock();
    EXPECT_EQ(dlg->m_today.year, 2118);
    EXPECT_EQ(shown(), 211712);
    // A step forward stays there; a step back goes to November.
    QTest::keyClick(dlg.get(), Qt::Key_F9);
    EXPECT_EQ(shown(), 211712);
    QTest::keyClick(dlg.get(), Qt::Key_F8);
    EXPECT_EQ(shown(), 211711);

    dlg.reset();
    CHiyomiDlg::overrideNow(QDateTime(QDate(2118, 3, 5), QTime(9, 0, 0)));
    open();
    EXPECT_EQ(shown(), 211712);
}

// The greeting of a first start stands over this month's page, with no records yet, not over an empty grid.
TEST_F(MainWindowTest, TheFirstRunGreetingStandsOverThisMonthsPage)
{
    ASSERT_FALSE(QFile::exists(dir.file("Hiyomi.CSV")));
    bool greeted = false;
    rec.whileUp = [&](const msgbox::Request &r) {
        if (r.caption != QStringLiteral(u"初めての方へ"))
            return;
        greeted = true;
        ASSERT_TRUE(g_pHiyomiDlg);
        const MonthPage &page = g_pHiyomiDlg->m_page;
        EXPECT_EQ(page.m_shownYear * 100 + page.m_shownMonth + 1, 202604);
        EXPECT_EQ(page.m_daysInMonth, 30);
        EXPECT_EQ(page.m_firstColumn, 3);
        EXPECT_FALSE(page.m_pageTitle.isEmpty());
        EXPECT_FALSE(page.m_weekdayLabels[0].isEmpty());
        EXPECT_EQ(g_pHiyomiDlg->textOfCell(3 + 14), QString());
        // Nothing may be typed before the load has finished.
        EXPECT_EQ(g_pHiyomiDlg->m_cellsReady, 0);
    };
    dlg = std::make_unique<CHiyomiDlg>();
    rec.whileUp = nullptr;
    EXPECT_TRUE(greeted);
    EXPECT_EQ(shown(), 202604);
}

// The first-run greeting stands over the main window: the window is on the screen, and paints, before the
// greeting is shown.
TEST_F(MainWindowTest, TheFirstRunGreetingComesAfterTheWindowIsShown)
{
    ASSERT_FALSE(QFile::exists(dir.file("Hiyomi.CSV")));
    QStringList captions;
    bool shownFirst = false;
    const msgbox::Handler previous = msgbox::setHandler([&](const msgbox::Request &r) {
        captions << r.caption;
        if (r.caption == QStringLiteral(u"初めての方へ")) {
            shownFirst = g_pHiyomiDlg && g_pHiyomiDlg->isVisible() && r.parent == g_pHiyomiDlg;
            if (g_pHiyomiDlg)
                (void)g_pHiyomiDlg->grab(); // the window paints behind the box
        }
        return int(msgbox::IdOk);
    });
    dlg = std::make_unique<CHiyomiDlg>();
    msgbox::setHandler(previous);
    EXPECT_TRUE(captions.contains(QStringLiteral(u"初めての方へ"))) << captions.join("|").toStdString();
    EXPECT_TRUE(shownFirst);
}

// Midnight comes while the end asks whether to end without saving: the new day waits for the answer, so
// no save's box stacks on the question and the page does not move under it. Kept open, the window takes
// the new day on at the next tick, and the text is still there to be saved.
TEST_F(MainWindowTest, MidnightWaitsWhileTheEndAsksWhetherToEndWithoutSaving)
{
    CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 4, 30), QTime(23, 59, 58)));
    open();
    typeAtEnd(dayCell(30), QStringLiteral("late"));
    // The save cannot write over a folder.
    QFile::remove(dir.file("Hiyomi.CSV"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.CSV")));
    const QString question = QStringLiteral(u"入力した内容を保存できませんでした。\n保存せずに終了しますか？");
    std::size_t boxesAtQuestion = 0;
    rec.whileUp = [&](const msgbox::Request &r) {
        if (r.text != question)
            return;
        boxesAtQuestion = rec.boxes.size();
        CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 5, 1), QTime(0, 0, 2)));
        for (int i = 0; i < 4; ++i)
            dlg->OnTimer(CHiyomiDlg::TIMER_TICK);
        EXPECT_EQ(rec.boxes.size(), boxesAtQuestion) << rec.texts().join('|').toStdString();
        EXPECT_EQ(shown(), 202604);
        EXPECT_EQ(dayCell(30)->toPlainText(), QStringLiteral("late"));
    };
    rec.answers = { msgbox::IdOk, msgbox::IdNo };
    dlg->reject();
    rec.whileUp = nullptr;
    ASSERT_NE(boxesAtQuestion, 0u) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(dlg->isVisible());

    QDir(dir.path()).rmdir(QStringLiteral("Hiyomi.CSV"));
    dlg->TickClock();
    EXPECT_EQ(shown(), 202605);
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,30,late"), std::string::npos);
}

// The save button is being built again (a key a moment ago) when an end's save fails: the button that comes
// up under the failure's box must not say "saved" once the user keeps the window, nor after a session's end
// that could not save.
TEST_F(MainWindowTest, AnEndWhoseSaveFailedLeavesTheSaveButtonSayingModified)
{
    open();
    typeAtEnd(dayCell(12), QStringLiteral("kept"));
    QFile::remove(dir.file("Hiyomi.CSV"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.CSV")));
    auto buttonComesUp = [&] {
        if (dlg->isTimerActive(CHiyomiDlg::TIMER_SHAPE_SAVE))
            dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    };
    rec.whileUp = [&](const msgbox::Request &) { buttonComesUp(); };
    rec.answers = { msgbox::IdOk, msgbox::IdNo };
    dlg->reject();
    ASSERT_TRUE(dlg->isVisible());
    buttonComesUp();
    EXPECT_TRUE(dlg->m_btnSaveNow);
    EXPECT_FALSE(dlg->m_btnSave);

    typeAtEnd(dayCell(13), QStringLiteral("more"));
    rec.answers = { msgbox::IdOk };
    dlg->OnEndSession();
    rec.whileUp = nullptr;
    buttonComesUp();
    EXPECT_EQ(dlg->m_dirty, 1);
    EXPECT_TRUE(dlg->m_btnSaveNow);
    EXPECT_FALSE(dlg->m_btnSave);
}

// The display gone, the platform ends the process from the middle of the event loop, and the page is saved on
// that way out. The save asks the display for nothing: a wait cursor would be a request to a display in
// error, which ends the process there and then, before the text is written.
TEST_F(MainWindowTest, TheSaveOnTheWayOutAfterTheDisplayWentAsksItForNoCursor)
{
    open();
    typeAtEnd(dayCell(12), QStringLiteral("gone"));
    dlg->SaveAtForcedExit();
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find(",gone"), std::string::npos);
    {
        const WaitCursor afterwards;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    WaitCursor::setDisplayGone(false);
    const WaitCursor again;
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
}
