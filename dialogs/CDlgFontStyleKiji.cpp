/*
 * Configures the shared font-choice dialog for the article, memo or print font. Point sizes travel
 * as character heights at the screen resolution, and the caption is set from m_mode after the base
 * set-up runs.
 */
#include "dialogs/CDlgFontStyleKiji.h"

CDlgFontStyleKiji::CDlgFontStyleKiji(QWidget *parent)
    : FontChoiceDialog(QStringLiteral(u"フォントのキャプション"), true, parent)
{ }

int CDlgFontStyleKiji::logPixelsY() const
{
    return dpi();
}

void CDlgFontStyleKiji::setInitialFont(const std::string &face, int charSet, int pointSize)
{
    // At 96 pixels per inch, 12 points become a height of 16, and pointsForHeight turns 16 back
    // into 12.
    setRecord(face, charSet, heightForPoints(pointSize, logPixelsY()));
}

int CDlgFontStyleKiji::chosenPointSize() const
{
    return pointsForHeight(chosenHeight(), logPixelsY());
}

void CDlgFontStyleKiji::OnInitDialog()
{
    FontChoiceDialog::OnInitDialog();
    if (m_mode == ModeArticle)
        setWindowTitle(QStringLiteral(u"記事のフォントと文字サイズ"));
    else if (m_mode == ModeMemo)
        setWindowTitle(QStringLiteral(u"メモ欄のフォントと文字サイズ"));
}
