/*
 * Runs the built calendar as a child process from a copy in the fixture's program folder and
 * drives it through windowlink by its caption. start() spawns each child and records it, so
 * TearDown can stop any that still run. answers() waits until the caption can be reached. The
 * tests cover minimise, restore and close requests, a second start made inside the test process, a
 * new start after a killed run, and end signals that must save settings as the close command does.
 */
#include "nenrin/CNenrinApp.h"
#include "platform/WindowLink.h"
#include "tests/common/MessageRecorder.h"
#include "tests/nenrin/NenrinFixture.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

namespace {

const QString kCaption = QStringLiteral("devididV12.0");

// The real program, copied into the test's own program folder so that it keeps its settings there.
class NenrinProcessTest : public NenrinFixture
{
protected:
    void SetUp() override
    {
        NenrinFixture::SetUp();
        const QString program = m_dir.file(QStringLiteral("Nenrin"));
        // HIYOMI_BIN_DIR is pasted in as a string literal; QFile::copy does not overwrite, so the
        // copy relies on the fresh program folder each test gets.
        ASSERT_TRUE(QFile::copy(QStringLiteral(HIYOMI_BIN_DIR "/Nenrin"), program));
        m_program = program;
    }

    void TearDown() override
    {
        // Children still running are killed and waited for before their QProcess objects are
        // deleted and before the base TearDown restores the environment and program folder.
        for (QProcess *p : m_children) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        NenrinFixture::TearDown();
    }

    QProcess *start()
    {
        auto *p = new QProcess;
        m_children.push_back(p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets the same runtime folder as the test, so windowlink calls made here reach
        // it. offscreen lets it run with no display, and detect_leaks=0 keeps a leak report from
        // making its exit code nonzero.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_dir.path());
        p->start(m_program, {});
        return p;
    }

    bool answers()
    {
        // Polls for up to 15 seconds until the caption can be reached through the window link.
        return QTest::qWaitFor([] { return windowlink::exists(kCaption); }, 15000);
    }

    QString m_program;
    std::vector<QProcess *> m_children;
};

TEST_F(NenrinProcessTest, RequestsReachTheRunningCalendar)
{
    QProcess *nenrin = start();
    ASSERT_TRUE(nenrin->waitForStarted(5000));
    ASSERT_TRUE(answers());
    EXPECT_TRUE(windowlink::post(kCaption, windowlink::ScMinimize));
    EXPECT_TRUE(windowlink::post(kCaption, windowlink::ScRestore));
    // Gives the calendar time to handle both requests before its state is checked.
    QTest::qWait(200);
    EXPECT_EQ(nenrin->state(), QProcess::Running) << "minimise and restore leave it running";
    EXPECT_TRUE(windowlink::post(kCaption, windowlink::ScClose));
    ASSERT_TRUE(nenrin->waitForFinished(10000));
    EXPECT_EQ(nenrin->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(nenrin->exitCode(), 0);
    // Closing wrote its keys; nothing answers any more, and asking does not hang.
    EXPECT_EQ(value("YearCalPos", "YearCalSize"), "0");
    // value() returns "-" for a missing key, so these checks show the close path wrote both keys
    // into a settings file that started without them.
    EXPECT_EQ(value("YearCalOption", "YearCalWareki"), "1");
    EXPECT_FALSE(windowlink::exists(kCaption));
    EXPECT_FALSE(windowlink::post(kCaption, windowlink::ScClose));
}

TEST_F(NenrinProcessTest, SecondStartWarnsAndLeavesTheFirstAlone)
{
    QProcess *nenrin = start();
    ASSERT_TRUE(answers());
    MessageRecorder boxes;
    // This second CNenrinApp runs inside the test process and shares its runtime folder, so
    // InitInstance finds the running calendar, shows one box and returns false.
    CNenrinApp second;
    EXPECT_FALSE(second.InitInstance());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral(u"devididはすでに起動しています。"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral(u"二重起動の警告"));
    EXPECT_EQ(boxes.boxes[0].icon, msgbox::Icon::Warning);
    // The running calendar may be kept above every window: the warning stands over it.
    EXPECT_TRUE(boxes.boxes[0].aboveAll);
    EXPECT_EQ(nenrin->state(), QProcess::Running);
    EXPECT_TRUE(windowlink::exists(kCaption));
}

TEST_F(NenrinProcessTest, CrashedRunDoesNotBlockTheNext)
{
    QProcess *crashed = start();
    ASSERT_TRUE(answers());
    ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
    // SIGKILL gives the calendar no chance to tidy up, so the next start meets whatever the killed
    // run left.
    ASSERT_TRUE(crashed->waitForFinished(5000));
    // Its lock file and its socket file are left behind.
    EXPECT_FALSE(windowlink::exists(kCaption));

    QProcess *next = start();
    ASSERT_TRUE(answers()) << "the next start takes over";
    EXPECT_TRUE(windowlink::post(kCaption, windowlink::ScClose));
    EXPECT_TRUE(next->waitForFinished(10000));
}

// A log-out (SIGTERM), a closed terminal (SIGHUP) or Ctrl+C (SIGINT) closes the calendar as its close
// command does: it ends normally and its placement is kept.
TEST_F(NenrinProcessTest, EndSignalsCloseTheCalendarAsItsCloseCommandDoes)
{
    const struct
    {
        int signal;
        const char *name;
    } cases[] = { { SIGTERM, "SIGTERM" }, { SIGHUP, "SIGHUP" }, { SIGINT, "SIGINT" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each signal starts from no settings file. YearCalLeft therefore reads "-" before the
        // signal, and any other value afterwards shows the end path wrote the placement.
        QFile::remove(m_dir.file(QStringLiteral("Hiyomi.INI")));
        QProcess *nenrin = start();
        ASSERT_TRUE(answers());
        ASSERT_EQ(value("YearCalPos", "YearCalLeft"), "-");
        ::kill(static_cast<pid_t>(nenrin->processId()), c.signal);
        ASSERT_TRUE(nenrin->waitForFinished(10000));
        EXPECT_EQ(nenrin->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(nenrin->exitCode(), 0);
        EXPECT_NE(value("YearCalPos", "YearCalLeft"), "-");
        EXPECT_EQ(value("YearCalPos", "YearCalSize"), "0");
        EXPECT_EQ(value("YearCalOption", "YearCalWareki"), "1");
        EXPECT_FALSE(windowlink::exists(kCaption));
    }
}

} // namespace
