#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

// A window whose caption is taken away keeps a border to size it by, as a window with a frame has: a left
// press within kBorder pixels of its edge starts the window manager's sizing from that edge (or corner), and
// the pointer takes the sizing shape there. This holds only while the window has no frame of the window
// manager's (a caption-less window is frameless here) and is not maximised; every other press goes on to the
// window and its children as before.
class EdgeSizing : public QObject
{
public:
    static constexpr int kBorder = 4;

    // The edges a point (in the window's coordinates) lies near, for a window of this size; none inside.
    static Qt::Edges edgesAt(const QPoint &pos, const QSize &size, int border = kBorder);

    // Watches the window's presses and moves (and its children's); it goes with the window.
    explicit EdgeSizing(QWidget *window);
    ~EdgeSizing() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool active() const;
    void showShape(Qt::Edges edges);

    QWidget *m_window;
    bool m_shaped = false; // the sizing shape is over the pointer
};
