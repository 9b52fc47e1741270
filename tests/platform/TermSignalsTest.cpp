#include "platform/TermSignals.h"
#include "platform/EndRequest.h"
#include "tests/common/MessageRecorder.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

// Each request reaches the event loop as the signal it was; once the object goes, the signals are handled
// as they were before it.
TEST(TermSignals, EachRequestArrivesInTheEventLoopAndTheFormerHandlingReturns)
{
    struct sigaction before[3] = {};
    const int requests[] = { SIGTERM, SIGHUP, SIGINT };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(::sigaction(requests[i], nullptr, &before[i]), 0);
    {
        TermSignals term;
        ASSERT_TRUE(term.isListening());
        QList<int> seen;
        QObject::connect(&term, &TermSignals::received, [&seen](int s) { seen << s; });
        for (int s : requests) {
            ::raise(s);
            EXPECT_TRUE(QTest::qWaitFor([&] { return seen.contains(s); }, 2000)) << s;
        }
        EXPECT_TRUE(term.requested());
        // A question asked from here on, or up while the request came, can tell nobody answered it.
        EXPECT_TRUE(endrequest::standing());
    }
    EXPECT_FALSE(endrequest::standing());
    for (int i = 0; i < 3; ++i) {
        struct sigaction after = {};
        ASSERT_EQ(::sigaction(requests[i], nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before[i].sa_handler) << requests[i];
    }
}

// The end runs from the program's own loop: a menu over a dialog over the window is closed, the dialog is
// answered as Esc answers it, and boxes asked for from then on go to standard error with the Esc answer.
TEST(TermSignals, TheEndWaitsUntilOpenMenusAndDialogsAreAnsweredAndNoBoxWaits)
{
    MessageRecorder rec;
    TermSignals term;
    QEventLoop programLoop;
    const int level = QThread::currentThread()->loopLevel() + 1;
    int endedAtLevel = -1;
    int dialogResult = -1;
    int boxAnswer = -1;
    term.endWith(&programLoop, level, [&] {
        endedAtLevel = QThread::currentThread()->loopLevel();
        boxAnswer = msgbox::show(QStringLiteral("end?"), {}, msgbox::Buttons::YesNo);
        programLoop.quit();
    });
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(50, [] { ::raise(SIGTERM); });
        QMenu menu(&dialog);
        menu.addAction(QStringLiteral("item"));
        menu.exec(QPoint(10, 10)); // a loop of its own, ended by the request
        dialogResult = dialog.exec(); // opened after the request came: answered too
    });
    QTimer::singleShot(10000, &programLoop, &QEventLoop::quit); // never hang
    programLoop.exec();
    EXPECT_EQ(endedAtLevel, level);
    EXPECT_EQ(dialogResult, QDialog::Rejected);
    EXPECT_EQ(boxAnswer, msgbox::IdNo);
    EXPECT_TRUE(rec.boxes.empty()) << "the box reached the recorder instead of standard error";
}

// The answers an unwatched end gives: the one a box's Esc gives.
TEST(TermSignals, BoxesWithNobodyThereGetTheEscAnswer)
{
    const msgbox::Handler previous = msgbox::setHandler(TermSignals::toStandardError());
    const struct
    {
        msgbox::Buttons buttons;
        int escapeAnswer;
        int answer;
    } cases[] = {
        { msgbox::Buttons::Ok, 0, msgbox::IdOk },
        { msgbox::Buttons::OkCancel, 0, msgbox::IdCancel },
        { msgbox::Buttons::YesNo, 0, msgbox::IdNo },
        { msgbox::Buttons::YesNoCancel, 0, msgbox::IdCancel },
        { msgbox::Buttons::RetryCancel, 0, msgbox::IdCancel },
        // A question whose "no" would lose text names the answer Escape gives.
        { msgbox::Buttons::YesNo, msgbox::IdYes, msgbox::IdYes },
    };
    for (const auto &c : cases)
        EXPECT_EQ(msgbox::show(QStringLiteral(u"保存できません"), QStringLiteral("Hiyomi"), c.buttons,
                      msgbox::Icon::None, nullptr, 0, c.escapeAnswer),
            c.answer)
            << int(c.buttons);
    EXPECT_EQ(msgbox::choose(QStringLiteral("x"), { QStringLiteral("a"), QStringLiteral("b") }, 0, 1), 1);
    msgbox::setHandler(previous);
}
