#pragma once

#include "dialogs/FontChoiceDialog.h"

#include <string>

// "年月・曜日のフォント": the face and character set of the month title and the weekday names. The size
// list is there but hidden, so no size and no style can be chosen.
//
// The caller sets the face (CP932 bytes) and character set, runs DoModal and on IDOK reads chosenFace() and
// chosenCharSet().
class CDlgFontStyleNengetsu : public FontChoiceDialog
{
    Q_OBJECT

public:
    explicit CDlgFontStyleNengetsu(QWidget *parent = nullptr);

    void setInitialFont(const std::string &face, int charSet);
};
