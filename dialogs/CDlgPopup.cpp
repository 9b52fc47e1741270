#include "dialogs/CDlgPopup.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

CDlgPopup::CDlgPopup(QWidget *parent)
    : QWidget(parent,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QFont CDlgPopup::popupFont() const
{
    QFont f(m_faceName);
    f.setPointSizeF(std::max(1, m_pointSize) / 10.0);
    return f;
}

void CDlgPopup::create(QWidget *ownerWindow, const QRect &screen)
{
    const QFontMetrics fm(popupFont());
    // No word wrapping: the width is the longest line's and the height all lines'.
    m_textRect = m_text.isEmpty() ? QRect() : fm.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, m_text);
    const QPoint ownerTopLeft = ownerWindow ? ownerWindow->mapToGlobal(QPoint(0, 0)) : QPoint();
    const PopupGeometry g
        = popupGeometry(m_textRect.size(), m_pointSize, screen, ownerTopLeft, m_cellX, m_cellY, m_cellHeight);
    m_pointSize = g.pointSize;
    setGeometry(g.rect);
    if (ownerWindow)
        ownerWindow->installEventFilter(this);
}

bool CDlgPopup::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    // A leave onto the popup itself is no leave from the number.
    const bool gone = (t == QEvent::Leave && !geometry().contains(QCursor::pos())) || t == QEvent::Hide
        || t == QEvent::WindowDeactivate;
    if (gone) {
        watched->removeEventFilter(this);
        hide();
        deleteLater();
    }
    return QWidget::eventFilter(watched, event);
}

void CDlgPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The thin border of a popup window.
    p.setPen(QColor(100, 100, 100));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(popupFont());
    p.setPen(QColor(0, 0, 255));
    // Plain text: an ampersand shows as itself.
    p.drawText(rect().adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_text);
}
