#pragma once

#include "mainwnd/ShapedButton.h"

// The triangle that steps one month forward (a long press opens the month jump).
class CBtnRight : public ShapedButton
{
public:
    static constexpr int kId = 3167; // IDC_BTN_NEXT_MONTH

    explicit CBtnRight(QWidget *parent);

protected:
    bool fillsBackground() const override { return true; }
    void edges(QLine *first, QLine *second) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
