/*
 * Builds a horizontal pair of arrow buttons that move a year shown in a separate line edit. A step
 * reads the edit first, then keeps the result inside the range and writes it back as a plain
 * number. An event filter on the edit turns the Up and Down keys into the same steps.
 */
#include "nenrin/YearSpin.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

YearSpin::YearSpin(QWidget *parent)
    : QWidget(parent)
    , m_down(new QToolButton(this))
    , m_up(new QToolButton(this))
{
    m_down->setArrowType(Qt::LeftArrow);
    m_up->setArrowType(Qt::RightArrow);
    for (QToolButton *b : { m_down, m_up }) {
        b->setAutoRepeat(true);
        // Buttons without focus leave the keyboard focus in the edit while the user clicks.
        // Auto-repeat keeps stepping while a button is held.
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_up, &QToolButton::clicked, this, [this] { step(+1); });
}

void YearSpin::setBuddy(QLineEdit *edit)
{
    // The filter is taken off the old edit so it no longer steps this control.
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = edit;
    if (m_buddy)
        m_buddy->installEventFilter(this);
}

void YearSpin::setRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

void YearSpin::setPos(int pos)
{
    m_pos = qBound(m_lower, pos, m_upper);
    if (m_buddy)
        m_buddy->setText(QString::number(m_pos));
}

void YearSpin::step(int delta)
{
    // The edit may hold what the user typed since the last step: count from that, as far as it is a number.
    int current = m_pos;
    if (m_buddy) {
        bool ok = false;
        const int typed = m_buddy->text().toInt(&ok);
        if (ok)
            current = qBound(m_lower, typed, m_upper);
    }
    setPos(current + delta);
}

bool YearSpin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Up and Down with Ctrl fall through to the edit's own handling.
        if (key->key() == Qt::Key_Up && !(key->modifiers() & Qt::ControlModifier)) {
            step(+1);
            return true;
        }
        if (key->key() == Qt::Key_Down && !(key->modifiers() & Qt::ControlModifier)) {
            step(-1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void YearSpin::resizeEvent(QResizeEvent *)
{
    const int half = width() / 2;
    m_down->setGeometry(0, 0, half, height());
    // The up button takes the odd pixel when the width is odd.
    m_up->setGeometry(half, 0, width() - half, height());
}
