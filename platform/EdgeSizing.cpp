/*
 * A filter on the whole application keeps the mouse events of the watched window's widgets. It
 * maps their global positions into window coordinates, so a child touching the edge counts as
 * border. Moves without buttons set an override cursor, and m_shaped makes sure each pushed cursor
 * is popped once.
 */
#include "platform/EdgeSizing.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

Qt::Edges EdgeSizing::edgesAt(const QPoint &pos, const QSize &size, int border)
{
    Qt::Edges edges;
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height())
        return edges;
    // Left is tested before right, so a window narrower than two borders gets only the left edge;
    // with width 100 and border 4, x 96–99 is the right edge.
    if (pos.x() < border)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= size.width() - border)
        edges |= Qt::RightEdge;
    if (pos.y() < border)
        edges |= Qt::TopEdge;
    else if (pos.y() >= size.height() - border)
        edges |= Qt::BottomEdge;
    return edges;
}

EdgeSizing::EdgeSizing(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // The children (cells, buttons) reach to the window's edge: their presses there are the border's.
    qApp->installEventFilter(this);
}

EdgeSizing::~EdgeSizing()
{
    // Pops any override cursor this object pushed, so the pointer does not keep a sizing shape.
    showShape({});
}

bool EdgeSizing::active() const
{
    return m_window->windowFlags().testFlag(Qt::FramelessWindowHint) && !m_window->isMaximized()
        && !m_window->isFullScreen() && m_window->windowHandle();
}

void EdgeSizing::showShape(Qt::Edges edges)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges)
        shape = Qt::SizeVerCursor;
    // Override cursors stack: only one is pushed, then changed in place, and popped once no edge
    // is under the pointer.
    if (!edges) {
        if (m_shaped)
            QGuiApplication::restoreOverrideCursor();
        m_shaped = false;
    } else if (m_shaped) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        m_shaped = true;
    }
}

bool EdgeSizing::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::Leave)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    if (t == QEvent::Leave) {
        // Leaving a child inside the window keeps the shape; only leaving the window itself resets
        // it.
        if (widget == m_window)
            showShape({});
        return false;
    }
    // When the window is framed, maximised or full-screen, a leftover shape is cleared and the
    // event passes on.
    if (!active()) {
        showShape({});
        return false;
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const Qt::Edges edges
        = edgesAt(m_window->mapFromGlobal(mouse->globalPosition().toPoint()), m_window->size());
    if (t == QEvent::MouseMove) {
        // While a button is held the shape is left unchanged.
        if (mouse->buttons() == Qt::NoButton)
            showShape(edges);
        return false;
    }
    if (mouse->button() != Qt::LeftButton || !edges)
        return false;
    // Returning true from the start call consumes the press; false lets it reach the widget.
    showShape({});
    // Where the window system cannot size a window, the press goes on as any other.
    return m_window->windowHandle()->startSystemResize(edges);
}
