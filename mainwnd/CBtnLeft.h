#pragma once

#include "mainwnd/ShapedButton.h"

// The triangle that steps one month back (a long press opens the month jump).
class CBtnLeft : public ShapedButton
{
public:
    static constexpr int kId = 3149; // IDC_BTN_PREV_MONTH

    explicit CBtnLeft(QWidget *parent);

protected:
    bool fillsBackground() const override { return true; }
    void edges(QLine *first, QLine *second) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
