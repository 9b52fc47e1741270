#include "dialogs/CDlgPrintSettei.h"
#include "dialogs/CDlgFontStyleKiji.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string kGothic = cp932::encode(u"ＭＳ Ｐゴシック");

// Presses the font button; the step acts on the open font dialog and chooses whether it ends with OK.
void chooseFont(CDlgPrintSettei &d, const std::function<bool(CDlgFontStyleKiji &)> &step)
{
    bool seen = false;
    QTimer::singleShot(0, &d, [&] {
        auto *f = qobject_cast<CDlgFontStyleKiji *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        seen = true;
        if (step(*f))
            f->accept();
        else
            f->reject();
    });
    d.fontButton()->click();
    EXPECT_TRUE(seen);
}

} // namespace

TEST(CDlgPrintSettei, EachModeChecksItsOwnButtonAndOkKeepsTheValues)
{
    // The buttons are bound by their order: value 2 is the third button, id 4321, the lowest id.
    const char *ids[4] = { "radio4322", "radio4324", "radio4321", "radio4325" };
    for (int mode = 0; mode < 4; ++mode) {
        CDlgPrintSettei d;
        d.m_HaishokuBango = mode;
        d.m_FontSize = 14;
        d.m_FontName = kGothic;
        d.m_InsatsuCharSet = 128;
        d.OnInitDialog();
        d.show();
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(d.modeRadio(other)->isChecked(), other == mode) << mode;
        EXPECT_EQ(d.modeRadio(mode)->objectName(), QString::fromLatin1(ids[mode]));
        d.okButton()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.m_HaishokuBango, mode);
        EXPECT_EQ(d.m_FontSize, 14);
        EXPECT_EQ(d.m_FontName, kGothic);
        EXPECT_EQ(d.m_InsatsuCharSet, 128);
    }
}

TEST(CDlgPrintSettei, ChosenModeIsTakenOnOkOnly)
{
    CDlgPrintSettei d;
    d.m_HaishokuBango = 3;
    d.OnInitDialog();
    d.show();
    d.modeRadio(1)->click();
    d.cancelButton()->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.m_HaishokuBango, 3);

    d.OnInitDialog();
    d.show();
    EXPECT_TRUE(d.modeRadio(3)->isChecked());
    d.modeRadio(1)->click();
    d.okButton()->click();
    EXPECT_EQ(d.m_HaishokuBango, 1);
}

// The keyboard alone: the dialog opens on the chosen mode, an arrow chooses the next one and Enter takes it.
// (It opened on the first button whatever was chosen, and the arrows only moved the focus from there.)
TEST(CDlgPrintSettei, TheKeyboardStartsOnTheChosenModeAndTheArrowsChoose)
{
    CDlgPrintSettei d;
    d.m_HaishokuBango = 1;
    d.m_FontName = kGothic;
    QTimer::singleShot(0, &d, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(QApplication::focusWidget(), d.modeRadio(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_TRUE(d.modeRadio(2)->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(d.DoModal(), CDlgPrintSettei::IDOK);
    EXPECT_EQ(d.m_HaishokuBango, 2);
}

TEST(CDlgPrintSettei, FontButtonOpensTheArticleFontDialogOnThePrintFont)
{
    CDlgPrintSettei d;
    d.setLogPixelsY(96);
    d.m_FontName = kGothic;
    d.m_FontSize = 12;
    d.m_InsatsuCharSet = 128;
    d.OnInitDialog();
    d.show();

    chooseFont(d, [](CDlgFontStyleKiji &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral(u"記事のフォントと文字サイズ"));
        EXPECT_EQ(f.sizeList()->currentText(), QStringLiteral("12"));
        f.sizeList()->setCurrentText(QStringLiteral("16"));
        return true;
    });
    EXPECT_EQ(d.m_FontSize, 16);
    EXPECT_EQ(d.m_FontName, kGothic);

    // A cancelled font dialog changes nothing.
    chooseFont(d, [](CDlgFontStyleKiji &f) {
        f.sizeList()->setCurrentText(QStringLiteral("28"));
        return false;
    });
    EXPECT_EQ(d.m_FontSize, 16);
}

TEST(CDlgPrintSettei, LongFaceIsCutWithoutSplittingACharacter)
{
    // Sixteen double-byte characters are 32 bytes: the record keeps the 15 that fit in 31 bytes.
    const std::string face = cp932::encode(QString(16, QChar(u'あ')));
    CDlgPrintSettei d;
    d.m_FontName = face;
    d.OnInitDialog();
    d.show();
    chooseFont(d, [](CDlgFontStyleKiji &) { return true; });
    EXPECT_EQ(d.m_FontName, face.substr(0, 30));
}
