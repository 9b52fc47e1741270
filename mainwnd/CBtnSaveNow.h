#pragma once

#include "mainwnd/ShapedButton.h"

// The corner square while the page holds unsaved edits, in the Sunday colour: a click saves.
class CBtnSaveNow : public ShapedButton
{
public:
    static constexpr int kId = 3172; // IDC_BTN_SAVE

    explicit CBtnSaveNow(QWidget *parent);

    void OnBnClicked();

protected:
    COLORREF shapeColour() const override;
    void edges(QLine *first, QLine *second) const override;
};
