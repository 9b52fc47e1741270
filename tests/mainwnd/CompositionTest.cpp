#include "platform/Composition.h"
#include "mainwnd/CDlgTsukiJump.h"
#include "mainwnd/CDlgYokugetsu.h"
#include "platform/Cp932.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <functional>

// Japanese is typed through an input method: the text stands in the cell as a composition, underlined, and
// reaches the document only when the input method commits it. Every road that saves or fills a page anew
// must take a pending composition along to the day it was typed on.

namespace {

// An input method that holds its composition until it is told to commit, as a real one does when the
// program asks it to (or when the focus leaves the field).
struct ComposingInputMethod
{
    QPointer<QWidget> field;
    QString held;

    void compose(QWidget *f, const QString &text)
    {
        field = f;
        f->setFocus();
        QInputMethodEvent e(
            text, { QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, text.size(), 1) });
        QApplication::sendEvent(f, &e);
        held = text;
    }
    void commit()
    {
        if (!field || held.isEmpty())
            return;
        QInputMethodEvent e;
        e.setCommitString(held);
        held.clear();
        QApplication::sendEvent(field, &e);
    }
};

class CompositionTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        composition::setCommitHandler([this] { im.commit(); });
    }
    void TearDown() override
    {
        composition::setCommitHandler({});
        MainWindowTest::TearDown();
    }
    std::string file() const { return dir.readBytes("Hiyomi.CSV"); }
    static std::size_t count(const std::string &hay, const std::string &needle)
    {
        std::size_t n = 0;
        for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
            ++n;
        return n;
    }

    ComposingInputMethod im;
    const QString composed = QStringLiteral(u"にほんご");
    const std::string composedBytes = cp932::fromWidgetText(QStringLiteral(u"にほんご"));
};

TEST_F(CompositionTest, APendingCompositionIsSavedOnItsOwnDayByEveryRoad)
{
    struct Road
    {
        const char *name;
        std::function<void()> take;
    };
    const Road roads[] = {
        { "wheel",
            [this] {
                dlg->OnMouseWheel(-120);
                letTheWriteEnd();
            } },
        { "month step",
            [this] {
                dlg->StepMonthForward();
                letTheWriteEnd();
            } },
        { "save", [this] { dlg->SaveIfModified(); } },
        { "close", [this] { dlg->reject(); } },
        { "session end", [this] { dlg->OnEndSession(); } },
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        QFile::remove(dir.file("Hiyomi.CSV"));
        open("2026,04,16,b\r\n");
        im.compose(dayCell(15), composed);
        road.take();
        const std::string saved = file();
        EXPECT_NE(saved.find("2026,04,15," + composedBytes + "\r\n"), std::string::npos) << saved;
        EXPECT_EQ(count(saved, composedBytes), 1u) << saved;
        EXPECT_NE(saved.find("2026,04,16,b\r\n"), std::string::npos) << saved;
        dlg.reset();
    }
}

// Composed in the next-month window, then the main window's page moves with the wheel: the text stays on
// the next month's day, not on the day the same cell shows after the step.
TEST_F(CompositionTest, ACompositionInTheNextMonthWindowStaysOnItsDay)
{
    writeIni("[Settings]\nYokugetsu=1\n");
    open();
    CDlgYokugetsu *next = dlg->m_pYokugetsu;
    ASSERT_NE(next, nullptr);
    next->OnTimer(CDlgYokugetsu::TIMER_CELLS_READY);
    im.compose(next->cell(next->m_page.m_firstColumn + 11), composed);
    dlg->OnMouseWheel(-120);
    letTheWriteEnd();
    dlg->SaveIfModified();
    const std::string saved = file();
    EXPECT_NE(saved.find("2026,05,12," + composedBytes + "\r\n"), std::string::npos) << saved;
    EXPECT_EQ(count(saved, composedBytes), 1u) << saved;
}

// A year being composed in the jump dialog, then an arrow, which takes no focus: the arrow steps from the
// year typed, not from an empty box.
TEST(CompositionInTheJumpDialog, AnArrowStepsFromTheYearBeingComposed)
{
    ComposingInputMethod im;
    composition::setCommitHandler([&im] { im.commit(); });
    CDlgTsukiJump jump;
    jump.m_era = 0;
    jump.m_year = 2026;
    jump.m_month = 3;
    jump.OnInitDialog(nullptr);
    jump.yearEdit()->selectAll();
    jump.yearEdit()->del(); // the input method's text replaces the selection
    im.compose(jump.yearEdit(), QStringLiteral(u"２０２７"));
    jump.upButton()->click();
    EXPECT_EQ(jump.yearEdit()->text(), QStringLiteral("2028"));
    composition::setCommitHandler({});
}

} // namespace
