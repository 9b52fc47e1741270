#include "platform/IdleDelete.h"
#include "platform/MessageBox.h"

#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// In the program every handler runs inside its own event loop (level 1). A window ended from a timer that
// a box's loop ran (level 2) is hidden at once, kept while that loop runs and deleted once the program's
// loop has it back; an end inside a box shown through the seam waits for the box the same way.
TEST(IdleDelete, AWindowEndedUnderANestedLoopLivesUntilTheLoopReturns)
{
    QPointer<QWidget> w = new QWidget;
    w->show();
    bool hiddenAtOnce = false;
    bool aliveWhileNested = false;
    QEventLoop program;
    QTimer::singleShot(0, [&] {
        QEventLoop box;
        QTimer::singleShot(0, [&] {
            idledelete::later(w);
            hiddenAtOnce = w && !w->isVisible();
        });
        QTimer::singleShot(300, [&] {
            aliveWhileNested = !w.isNull();
            box.quit();
        });
        box.exec();
        QTimer::singleShot(300, &program, &QEventLoop::quit);
    });
    program.exec();
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_TRUE(aliveWhileNested);
    EXPECT_TRUE(w.isNull());

    QPointer<QWidget> v = new QWidget;
    msgbox::Handler previous = msgbox::setHandler([&](const msgbox::Request &) {
        idledelete::later(v);
        QTest::qWait(200);
        EXPECT_FALSE(v.isNull()) << "deleted while its box was up";
        return int(msgbox::IdOk);
    });
    msgbox::show(QStringLiteral("x"));
    msgbox::setHandler(std::move(previous));
    EXPECT_FALSE(v.isNull());
    QTest::qWait(200);
    EXPECT_TRUE(v.isNull());
}

} // namespace
