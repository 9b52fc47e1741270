// A month step shows the next page while its write is still reading the table: the page is painted at once,
// and whatever comes next that could change the table or use the mirror waits for the read to be over.
#include "tests/mainwnd/MainWindowFixture.h"

#include "mainwnd/CBtnRight.h"
#include "page/MonthPage.h"
#include "records/DataFileGate.h"
#include "tests/common/HeldRead.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Notes whether the read was over when the first event of a type reached an object (after the
// application's filters, before the object's own handlers).
class Arrival : public QObject
{
public:
    Arrival(QObject *watched, QEvent::Type type, const HeldRead &read)
        : m_type(type)
        , m_read(read)
    {
        watched->installEventFilter(this);
    }
    std::optional<bool> readDoneThen;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && !readDoneThen)
            readDoneThen = m_read.done();
        return false;
    }

private:
    QEvent::Type m_type;
    const HeldRead &m_read;
};

class StepWriteBehindTest : public MainWindowTest
{
protected:
    // The window after one month step that saved typed text and whose write has ended.
    void openAfterAStep()
    {
        open("2026,04,10,ten,\r\n2026,05,02,two,\r\n");
        ready();
        typeAtEnd(dayCell(3), QStringLiteral("before"));
        dlg->StepMonthForward();
        letTheWriteEnd();
        ready();
        // Painted once, as the event loop paints a window it shows: the moves and resizes held back for
        // its first paint are delivered now, and the page's paints after a step are paints alone.
        QImage page(dlg->size(), QImage::Format_RGB32);
        dlg->render(&page);
    }
    // Leaves a write of the window's table to end behind, as a month step does (the mirror brought up to
    // date as the table is read), with read holding the reading open.
    void writeBehind(HeldRead &read)
    {
        auto part = read.part();
        datafilegate::PageWrite::endBehind(
            std::make_unique<datafilegate::PageWrite>(dlg->m_records, dlg->dataFileTarget(),
                datafilegate::Asking::Ask, dlg.get(),
                [this, part](const RecordTable &table) {
                    part(table);
                    copyIntoMirror(table, dlg->m_recordsMirror);
                }),
            [this](const datafilegate::Written &w) { dlg->PageWriteEnded(w); });
    }
    // Runs the event loop until done says so (5 s at most).
    static void runUntil(const std::function<bool()> &done)
    {
        for (int i = 0; i < 500 && !done(); ++i)
            QTest::qWait(10);
    }
};

TEST_F(StepWriteBehindTest, APaintGoesOnWhileTheTableIsReadAndEverythingElseWaitsForTheRead)
{
    openAfterAStep();
    // Each returns whether the read was over when the window's code ran.
    const std::vector<std::pair<const char *, std::function<bool(HeldRead &)>>> next {
        { "a key on a cell",
            [&](HeldRead &read) {
                Arrival a(dayCell(6), QEvent::KeyPress, read);
                QTest::keyClick(dayCell(6), Qt::Key_A);
                return a.readDoneThen.value_or(false);
            } },
        { "a click on a cell",
            [&](HeldRead &read) {
                Arrival a(dayCell(6)->viewport(), QEvent::MouseButtonPress, read);
                QTest::mouseClick(dayCell(6)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
                return a.readDoneThen.value_or(false);
            } },
        { "a timer",
            [&](HeldRead &read) {
                std::optional<bool> then;
                QTimer t;
                t.setSingleShot(true);
                QObject::connect(&t, &QTimer::timeout, [&] { then = read.done(); });
                t.start(1);
                runUntil([&] { return then.has_value(); });
                return then.value_or(false);
            } },
        { "a call queued from a thread",
            [&](HeldRead &read) {
                std::optional<bool> then;
                std::thread([&] {
                    QMetaObject::invokeMethod(
                        dlg.get(), [&] { then = read.done(); }, Qt::QueuedConnection);
                }).join();
                runUntil([&] { return then.has_value(); });
                return then.value_or(false);
            } },
        { "settle",
            [&](HeldRead &read) {
                datafilegate::settle();
                return read.done();
            } },
        { "a commit of the page",
            [&](HeldRead &read) {
                dlg->CommitMonthPage();
                return read.done();
            } },
    };
    for (const auto &[what, action] : next) {
        SCOPED_TRACE(what);
        HeldRead read;
        writeBehind(read);
        ASSERT_FALSE(read.done());
        QImage page(dlg->size(), QImage::Format_RGB32);
        dlg->render(&page);
        EXPECT_FALSE(read.done()) << "the paint waited for the read";
        EXPECT_TRUE(pendingwrite::readingTable());

        read.releaseAfter(150ms);
        EXPECT_TRUE(action(read)) << "ran while the table was still read";
        EXPECT_FALSE(read.timedOut());
        letTheWriteEnd();
        EXPECT_EQ(dlg->m_recordsMirror, dlg->m_records);
    }
    EXPECT_TRUE(rec.boxes.empty());
}

// Typing, pasting and dropping right after a step, and stepping back at once: the file holds exactly what
// was typed, and the mirror is the table.
TEST_F(StepWriteBehindTest, WhatIsTypedPastedAndDroppedRightAfterAStepIsWhatTheFileHolds)
{
    open("2026,04,10,ten,\r\n2026,05,02,two,\r\n");
    ready();
    typeAtEnd(dayCell(3), QStringLiteral("typed"));
    // The arrow steps as the button comes up: the next key is the first event after the step.
    ASSERT_TRUE(dlg->m_btnRight);
    QTest::mouseClick(dlg->m_btnRight.data(), Qt::LeftButton, {}, QPoint(5, 10));
    ASSERT_EQ(shown(), 202605);
    dlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
    typeAtEnd(dayCell(4), QStringLiteral("next"));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    dayCell(5)->setFocus();
    QTest::keyClick(dayCell(5), Qt::Key_V, Qt::ControlModifier);
    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    QWidget *target = dayCell(6)->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QTest::keyClick(dayCell(6), Qt::Key_PageDown);
    ASSERT_EQ(shown(), 202604);
    letTheWriteEnd();

    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
        plainFile("2026,04,03,typed\r\n2026,04,10,ten\r\n2026,05,02,two\r\n2026,05,04,next\r\n"
                  "2026,05,05,pasted\r\n2026,05,06,dropped\r\n"));
    EXPECT_EQ(dlg->m_recordsMirror, dlg->m_records);
    EXPECT_TRUE(rec.boxes.empty());
}

} // namespace
