#include "mainwnd/NenrinStart.h"

#include "platform/WindowLink.h"
#include "tests/common/PrivateRuntimeDir.h"
#include "tests/common/TempDir.h"

#include <QFile>
#include <QTest>

#include <csignal>

namespace {

const QString kCaption = QStringLiteral("devididV12.0");

// Calendars that take their time: programs that live for a while and show no window of their own; the test
// answers for the calendar's window when it likes. Every program started here is ended with the test.
class NenrinStartTest : public PrivateRuntimeDir
{
protected:
    void TearDown() override
    {
        for (int n = 0; n < m_programs; ++n) {
            QFile pid(dir.file(QStringLiteral("pid%1").arg(n)));
            if (pid.open(QIODevice::ReadOnly))
                ::kill(pid.readAll().trimmed().toInt(), SIGKILL);
        }
        PrivateRuntimeDir::TearDown();
    }

    // A program that lives for the given seconds.
    QString calendarLiving(const char *seconds)
    {
        const QString path = dir.file(QStringLiteral("Nenrin%1").arg(m_programs));
        dir.writeBytes(QStringLiteral("Nenrin%1").arg(m_programs),
            "#!/bin/sh\necho $$ >pid" + std::to_string(m_programs) + "\nexec sleep " + seconds + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ++m_programs;
        return path;
    }

    TempDir dir;
    int m_programs = 0;
};

// The main window leaves the front to a calendar while it comes up and a moment after its window answers
// (it is being shown then), and takes it back after that.
TEST_F(NenrinStartTest, TheFrontWaitsForTheCalendarsWindowAndAMomentMore)
{
    NenrinStart start(kCaption);
    ASSERT_TRUE(start.start(calendarLiving("30"), dir.path()));
    EXPECT_TRUE(start.holdsTheFront(300));
    QTest::qWait(600);
    EXPECT_TRUE(start.holdsTheFront(300)) << "a calendar still coming up";
    WindowLinkServer window;
    ASSERT_TRUE(window.listen(kCaption));
    EXPECT_TRUE(start.holdsTheFront(300)) << "a window that has only just answered";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !start.holdsTheFront(300); }, 3000));
}

// A calendar that ends without a window (it found one running) holds nothing back, nor, after a while, one
// whose window never answers.
TEST_F(NenrinStartTest, ACalendarThatEndsOrNeverAnswersHoldsNothingBack)
{
    NenrinStart ended(kCaption);
    ASSERT_TRUE(ended.start(calendarLiving("0.2"), dir.path()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ended.holdsTheFront(); }, 5000));

    NenrinStart silent(kCaption);
    ASSERT_TRUE(silent.start(calendarLiving("30"), dir.path()));
    EXPECT_TRUE(silent.holdsTheFront(500, 400));
    QTest::qWait(500);
    EXPECT_FALSE(silent.holdsTheFront(500, 400));
}

} // namespace
