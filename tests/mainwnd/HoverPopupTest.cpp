#include "tests/mainwnd/MainWindowFixture.h"

#include "dialogs/CDlgPopup.h"
#include "dialogs/PopupGeometry.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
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

// The popup lets the pointer through to what lies beneath, so the window sees the pointer leave even where
// the popup covers the number or reaches out of the window: a leave ends it wherever the pointer is. (It
// once stayed, on top, with the pointer out on the desktop, when the pointer left over the popup.)
TEST_F(HoverPopupTest, APointerLeavingOverThePopupEndsIt)
{
    open("2026,04,15,first,\r\n");
    hover(numberOf(15));
    QPointer<CDlgPopup> popup = dlg->m_hover.m_pPopup;
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowTransparentForInput));
    QCursor::setPos(popup->geometry().center());
    ASSERT_EQ(QCursor::pos(), popup->geometry().center());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(dlg.get(), &leave);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popup);
    EXPECT_FALSE(dlg->m_hover.m_pPopup);
}

// A text taller than the screen shrinks until it fits: its lines do not shrink by the factor its size does
// (a line keeps whole pixels), and a box shrunk by that factor alone cut off the last lines of a 100-line
// text. Every line shows, whatever the screen's height and the text's size.
TEST_F(HoverPopupTest, ALongTextShowsEveryLine)
{
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += (i > 1 ? QStringLiteral("\n") : QString()) + QString::number(i)
            + QStringLiteral(u"行目の記事");
    QStringList cut;
    for (int mojiSize : { 10, 16, 24 }) {
        for (int height = 300; height <= 900; height += 37) {
            CDlgPopup popup;
            popup.m_text = text;
            popup.m_pointSize = popupPointSize(mojiSize);
            popup.m_faceName = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
            popup.create(nullptr, QRect(0, 0, 1200, height));
            QFont font(popup.m_faceName);
            font.setPointSizeF(popup.m_pointSize / 10.0);
            const QRect need = QFontMetrics(font).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text);
            // The text is drawn one pixel in from the top left, and the box keeps to the screen.
            const bool fits = need.height() + 1 <= popup.height() && need.width() + 1 <= popup.width();
            if (!fits || popup.height() > height - 4)
                cut << QStringLiteral("size %1, screen height %2: text %3 px, box %4 px")
                           .arg(mojiSize)
                           .arg(height)
                           .arg(need.height())
                           .arg(popup.height());
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();

    // The main window's popup of such a day.
    std::string article;
    for (int i = 1; i <= 100; ++i)
        article += (i > 1 ? ":::" : "") + std::to_string(i) + sjisRaw("行目の記事");
    open("2026,04,15," + article + ",\r\n");
    hover(numberOf(15));
    ASSERT_TRUE(dlg->m_hover.m_pPopup);
    EXPECT_EQ(dlg->m_hover.m_pPopup->m_text, text);
}
