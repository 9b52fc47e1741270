#pragma once

#include "platform/Colorref.h"

#include "dialogs/ShowInitDialog.h"

#include <QString>

class QCheckBox;
class QTextCharFormat;
class QTextCursor;
class QComboBox;
class QLabel;
class QLineEdit;

// A font as the decorate commands hand it to the font dialog and take it back: face name as stored, the
// character set, the size in tenths of a point, and the effects.
struct RichFont
{
    QString face;
    int charSet = 128;
    int pointSizeTenths = 120;
    int weight = 400; // 700 = bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// "記事のフォントと文字飾り": the font dialog with effects that decorates article text in rich mode. Beside
// face, style, size, character set, strikeout, underline and colour it shows the article colour of the style
// settings as a swatch, and the check "この色にする" to take that colour instead of the one chosen.
//
// The caller builds it on the stack with the initial font, sets the initial colour, the style colour and
// the check (0), runs DoModal and on OK reads the chosen font, size, colour and the check value.
class CDlgFontRichEdit : public ShowInitDialog
{
    Q_OBJECT

public:
    // Without the style colour it is the desktop's plain font dialog with its effects: no swatch and no
    // check, captioned as that dialog is.
    enum class StyleColour { Offered, Left };
    explicit CDlgFontRichEdit(
        const RichFont &initial, QWidget *parent = nullptr, StyleColour styleColour = StyleColour::Offered);
    ~CDlgFontRichEdit() override;

    // Set before DoModal.
    COLORREF m_initialColour = 0; // selected in the colour list
    COLORREF m_styleColour = 0; // shown in the swatch 3553
    int m_checkValue = 0; // check box 3228: 1 = use the style colour

    // After OK.
    RichFont chosenFont() const { return m_font; }
    int chosenPointSizeTenths() const { return m_font.pointSizeTenths; }
    COLORREF chosenColour() const { return m_colour; }

    // The controls, for tests.
    QComboBox *faceList() const { return m_faceList; }
    QComboBox *styleList() const { return m_styleList; }
    QComboBox *sizeList() const { return m_sizeList; }
    QComboBox *charSetList() const { return m_charSetList; }
    QComboBox *colourList() const { return m_colourList; }
    QCheckBox *strikeOutBox() const { return m_strikeOut; }
    QCheckBox *underlineBox() const { return m_underline; }
    QCheckBox *useStyleColourBox() const { return m_useStyleColour; }
    QLineEdit *swatch() const { return m_swatch; }

    void accept() override;

protected:
    void OnInitDialog() override;
    void OnOK();

private:
    void updateSample();
    void selectColour(COLORREF colour);

    RichFont m_font;
    COLORREF m_colour = 0;
    QComboBox *m_faceList = nullptr;
    QComboBox *m_styleList = nullptr;
    QComboBox *m_sizeList = nullptr;
    QComboBox *m_charSetList = nullptr;
    QComboBox *m_colourList = nullptr;
    QCheckBox *m_strikeOut = nullptr;
    QCheckBox *m_underline = nullptr;
    QCheckBox *m_useStyleColour = nullptr;
    QLineEdit *m_swatch = nullptr;
    QLabel *m_sample = nullptr;
};

// The decorate command of the rich article fields: runs the dialog on the format the selection starts with
// (a face or size it does not carry comes from the fallbacks) and merges the choice into the cursor's
// selection, in the chosen colour or, with the check, in the style colour. True when the user chose OK.
bool DecorateSelection(QTextCursor &cursor, const QTextCharFormat &current, const QString &fallbackFace,
    double fallbackPoints, int charSet, COLORREF styleColour, QWidget *parent,
    CDlgFontRichEdit::StyleColour offered = CDlgFontRichEdit::StyleColour::Offered);
