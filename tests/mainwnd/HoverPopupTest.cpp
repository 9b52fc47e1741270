#include "tests/mainwnd/MainWindowFixture.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// The article popup must not outlive the pointer's stay in the window: nothing inside the window moves
// once the pointer has left it, so no later move can take the popup away.
class HoverPopupTest : public MainWindowTest
{
protected:
    QPoint numberOf(int day)
    {
        const int slot = dlg->m_page.m_firstColumn + day - 1;
        return QPoint(
            dlg->m_layout.columnPitch * (slot % 7) + 13, 74 + dlg->m_layout.rowPitch * (slot / 7) + 18);
    }
    void hover(QPoint p)
    {
        QMouseEvent move(
            QEvent::MouseMove, p, dlg->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &move);
    }
};

} // namespace

TEST_F(HoverPopupTest, GoesWhenThePointerLeavesOrTheWindowIsDeactivated)
{
    for (const QEvent::Type type : { QEvent::Leave, QEvent::WindowDeactivate }) {
        SCOPED_TRACE(int(type));
        dlg.reset();
        open("2026,04,15,first,\r\n");
        hover(numberOf(15));
        ASSERT_TRUE(dlg->m_hover.m_pPopup);
        QPointer<CDlgPopup> popup = dlg->m_hover.m_pPopup;

        QEvent e(type);
        QApplication::sendEvent(dlg.get(), &e);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(popup);
        EXPECT_FALSE(dlg->m_hover.m_pPopup);

        // The next visit to a number shows a fresh popup.
        hover(numberOf(15));
        EXPECT_TRUE(dlg->m_hover.m_pPopup);
    }
}
