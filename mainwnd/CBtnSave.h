#pragma once

#include "mainwnd/ShapedButton.h"

// The corner square while nothing waits to be saved: a click does nothing.
class CBtnSave : public ShapedButton
{
public:
    static constexpr int kId = 3172; // IDC_BTN_SAVE

    explicit CBtnSave(QWidget *parent);
    static QPolygon squarePoints();

protected:
    void edges(QLine *first, QLine *second) const override;
};
