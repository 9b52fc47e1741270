#pragma once

#include "dialogs/PopupGeometry.h"

#include <QRect>
#include <QString>
#include <QWidget>

// The article popup: a day's whole text in blue on white beside the hovered day number. It takes no focus
// and no input; its owner creates, shows and destroys it. It also goes by itself once the pointer leaves
// the owner's window or that window is hidden or deactivated: no move inside the window tells the owner
// then, and a popup left behind would float over other windows with a text of a page no longer shown.
class CDlgPopup : public QWidget
{
    Q_OBJECT

public:
    explicit CDlgPopup(QWidget *parent = nullptr);

    // Set before create().
    int m_cellX = 0; // the number box's right edge, in the owner's client coordinates
    int m_cellY = 0; // the number box's top
    int m_cellHeight = 0;
    QString m_text;
    int m_pointSize = 0; // tenths of a point; create() may lower it
    QString m_faceName;
    int m_owner = 0; // 0 the main window, 1 the next-month window

    // Measures the text and sizes and places the (still hidden) popup against the owner's client area.
    // screen: the full-screen client area (tests give their own).
    void create(QWidget *ownerWindow, const QRect &screen);

    QRect m_textRect; // the measured extent, at the size the text is drawn

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The popup's face at a size in tenths of a point.
    QFont popupFont(int pointSize) const;
};
