#include "tests/mainwnd/MainWindowFixture.h"

#include "dialogs/AlbumPlacement.h"
#include "dialogs/CDlgPopup.h"
#include "dialogs/PopupGeometry.h"

#include <QApplication>
#include <QFontMetrics>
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

// A text taller than the screen shrinks until it fits: its lines do not shrink by the factor its size does,
// and a box shrunk by that factor alone cut off the last lines of a 100-line text. Every line shows.
TEST_F(HoverPopupTest, ALongTextShowsEveryLine)
{
    std::string article;
    for (int i = 1; i <= 100; ++i)
        article += (i > 1 ? ":::" : "") + std::to_string(i) + sjisRaw("行目の記事");
    open("2026,04,15," + article + ",\r\n");
    hover(numberOf(15));
    ASSERT_TRUE(dlg->m_hover.m_pPopup);
    const CDlgPopup &popup = *dlg->m_hover.m_pPopup;
    ASSERT_EQ(popup.m_text.count(QLatin1Char('\n')), 99);
    ASSERT_LT(popup.m_pointSize, popupPointSize(16)) << "the text did not have to shrink";
    QFont font(popup.m_faceName);
    font.setPointSizeF(popup.m_pointSize / 10.0);
    const QRect text = QFontMetrics(font).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, popup.m_text);
    // The text is drawn one pixel in from the top left.
    EXPECT_LE(text.height() + 1, popup.height());
    EXPECT_LE(text.width() + 1, popup.width());
    EXPECT_TRUE(albumplacement::fullScreenClient().contains(popup.geometry()));
}
