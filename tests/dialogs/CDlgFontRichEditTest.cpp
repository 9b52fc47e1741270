/*
 * Checks that the rich-text font dialog opens on the font it is given and hands back what the user
 * picked. Each test builds the dialog from initialFont and sets its colour fields before showing
 * it. It then either reads the widgets directly or runs the dialog modally, with a zero-delay
 * timer that edits the controls and closes it.
 */
#include "dialogs/CDlgFontRichEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A bold, underlined face whose size is held in tenths of a point, so 105 makes the size list show
// "10.5".
RichFont initialFont()
{
    RichFont f;
    f.face = QStringLiteral(u"ＭＳ ゴシック");
    f.charSet = 128;
    f.pointSizeTenths = 105;
    f.weight = 700;
    f.underline = true;
    return f;
}

} // namespace

TEST(CDlgFontRichEdit, ShowsTheInitialFontAndAlwaysTheStyleColourInTheSwatch)
{
    CDlgFontRichEdit dlg(initialFont());
    dlg.m_initialColour = rgbColor(0x12, 0x34, 0x56);
    dlg.m_styleColour = rgbColor(0, 0x40, 0);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral(u"記事のフォントと文字飾り"));
    EXPECT_EQ(dlg.faceList()->currentText(), QStringLiteral(u"ＭＳ ゴシック"));
    EXPECT_EQ(dlg.sizeList()->currentText(), QStringLiteral("10.5"));
    EXPECT_EQ(dlg.styleList()->currentIndex(), 2); // bold
    EXPECT_TRUE(dlg.underlineBox()->isChecked());
    EXPECT_FALSE(dlg.useStyleColourBox()->isChecked());
    EXPECT_EQ(dlg.colourList()->currentData().toUInt(), rgbColor(0x12, 0x34, 0x56));
    EXPECT_EQ(dlg.swatch()->palette().color(QPalette::Base), QColor(0, 0x40, 0));

    dlg.colourList()->setCurrentIndex(9); // red: the swatch does not follow
    EXPECT_EQ(dlg.swatch()->palette().color(QPalette::Base), QColor(0, 0x40, 0));
    dlg.hide();
}

TEST(CDlgFontRichEdit, OkGivesTheChosenFontSizeColourAndCheck)
{
    CDlgFontRichEdit dlg(initialFont());
    dlg.m_styleColour = rgbColor(0, 0x40, 0);
    // The timer fires only once DoModal's event loop is running, so the edits and accept happen
    // while the dialog is modal.
    QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.styleList()->setCurrentIndex(1); // italic
        dlg.sizeList()->setCurrentText(QStringLiteral("14"));
        dlg.strikeOutBox()->setChecked(true);
        dlg.colourList()->setCurrentIndex(12); // blue
        dlg.useStyleColourBox()->setChecked(true);
        dlg.accept();
    });
    ASSERT_EQ(dlg.DoModal(), CDlgFontRichEdit::IDOK);
    const RichFont f = dlg.chosenFont();
    EXPECT_EQ(f.face, QStringLiteral(u"ＭＳ ゴシック"));
    EXPECT_EQ(f.weight, 400);
    EXPECT_TRUE(f.italic);
    EXPECT_TRUE(f.strikeOut);
    // The typed "14" comes back as 140 tenths of a point.
    EXPECT_EQ(dlg.chosenPointSizeTenths(), 140);
    EXPECT_EQ(dlg.chosenColour(), rgbColor(0, 0, 255));
    EXPECT_EQ(dlg.m_checkValue, 1);

    // A second dialog, closed by reject without edits, checks that DoModal reports IDCANCEL.
    CDlgFontRichEdit cancelled(initialFont());
    QTimer::singleShot(0, &cancelled, [&cancelled] { cancelled.reject(); });
    EXPECT_EQ(cancelled.DoModal(), CDlgFontRichEdit::IDCANCEL);
}
