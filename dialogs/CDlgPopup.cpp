#include "dialogs/CDlgPopup.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

CDlgPopup::CDlgPopup(QWidget *parent)
    : QWidget(parent,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint
            | Qt::WindowTransparentForInput)
{
    // The pointer goes through the popup to whatever lies beneath, as the window system's own tips let it:
    // the window under it sees every move, and a move off the number (onto the popup or past it, out of the
    // window) ends the popup.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QFont CDlgPopup::popupFont(int pointSize) const
{
    QFont f(m_faceName);
    f.setPointSizeF(std::max(1, pointSize) / 10.0);
    return f;
}

void CDlgPopup::create(QWidget *ownerWindow, const QRect &screen)
{
    // No word wrapping: the width is the longest line's and the height all lines'.
    auto measure = [this](int pointSize) {
        if (m_text.isEmpty())
            return QRect();
        const QFontMetrics fm(popupFont(pointSize));
        return fm.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, m_text);
    };
    const QPoint ownerTopLeft = ownerWindow ? ownerWindow->mapToGlobal(QPoint(0, 0)) : QPoint();
    const PopupGeometry g = popupGeometry([&](int pointSize) { return measure(pointSize).size(); }, m_pointSize,
        screen, ownerTopLeft, m_cellX, m_cellY, m_cellHeight);
    m_pointSize = g.pointSize;
    m_textRect = measure(m_pointSize);
    setGeometry(g.rect);
    if (ownerWindow)
        ownerWindow->installEventFilter(this);
}

bool CDlgPopup::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    const bool gone = t == QEvent::Leave || t == QEvent::Hide || t == QEvent::WindowDeactivate;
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
    p.setFont(popupFont(m_pointSize));
    p.setPen(QColor(0, 0, 255));
    // Plain text: an ampersand shows as itself.
    p.drawText(rect().adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_text);
}
