#pragma once

#include "dialogs/FontChoiceDialog.h"

#include <string>

// "記事のフォントと文字サイズ" / "メモ欄のフォントと文字サイズ": face, character set and size of the
// article font, the memo font or the print font.
//
// The caller builds it on the stack, sets the mode and the font as the settings hold it, runs DoModal and on
// IDOK reads the chosen face, character set and point size. The point size travels as a character height in
// the screen's pixels per inch, both ways, so a size comes back as the height it was offered at gives it.
class CDlgFontStyleKiji : public FontChoiceDialog
{
    Q_OBJECT

public:
    enum Mode { ModeArticle = 0, ModeMemo = 1 };

    explicit CDlgFontStyleKiji(QWidget *parent = nullptr);

    // Set before DoModal: 0 article caption, 1 memo caption; any other value keeps the placeholder caption.
    int m_mode = ModeArticle;

    // The font to open on: face as CP932 bytes, character set, size in points.
    void setInitialFont(const std::string &face, int charSet, int pointSize);

    // After IDOK (also chosenFace() and chosenCharSet()): the size in points.
    int chosenPointSize() const;

    // Points and character height in pixels at a resolution, rounded as the desktop's MulDiv rounds.
    static int heightForPoints(int points, int logPixelsY)
    {
        return std::abs(mulDiv(points, logPixelsY, 72));
    }
    static int pointsForHeight(int height, int logPixelsY)
    {
        return std::abs(mulDiv(height, 72, logPixelsY));
    }

    // The screen resolution the sizes are converted at (a test sets it before setInitialFont).
    int logPixelsY() const;
    void setLogPixelsY(int dpi) { m_logPixelsY = dpi; }

protected:
    void OnInitDialog() override;
};
