#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The horizontal up-down control beside the year edit: its arrows and the Up and Down keys in the edit
// step the number in the edit, written plainly (no thousands separators) and kept inside the range.
class YearSpin : public QWidget
{
    Q_OBJECT
public:
    explicit YearSpin(QWidget *parent = nullptr);

    void setBuddy(QLineEdit *edit);
    void setRange(int lower, int upper);
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }

    // Writes the position into the edit (its change notification follows).
    void setPos(int pos);
    int pos() const { return m_pos; }

    // One step down (-1) or up (+1) from the number in the edit.
    void step(int delta);

    QToolButton *downButton() const { return m_down; }
    QToolButton *upButton() const { return m_up; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *m_buddy = nullptr;
    QToolButton *m_down;
    QToolButton *m_up;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};
