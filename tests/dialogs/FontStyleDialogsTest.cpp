/*
 * Exercises the article/memo and title font dialogs by running each modally with a queued step
 * that acts on its controls and then closes it. The checks cover the point-to-height conversion
 * and mulDiv rounding, the size offered and returned at a set resolution, how typed sizes are
 * taken or refused, the caption for each mode, the face byte cap, and the title dialog's face and
 * character set. Each dialog gets setInitialFont before it runs and is read through its chosen*
 * getters after DoModal returns.
 */
#include "dialogs/CDlgFontStyleKiji.h"
#include "dialogs/CDlgFontStyleNengetsu.h"

#include "platform/Cp932.h"
#include "tests/common/MessageRecorder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The face as the settings file stores it, in CP932 bytes, so the dialogs are fed and checked with
// raw bytes.
const std::string kGothic = cp932::encode(u"ＭＳ Ｐゴシック");

// Runs the dialog, lets the step act on its open controls and presses OK.
template <typename Dlg, typename Step> int runWith(Dlg &dlg, Step step)
{
    QTimer::singleShot(0, &dlg, [&dlg, step] {
        step();
        dlg.accept();
    });
    return dlg.DoModal();
}

} // namespace

TEST(FontStyleDialogs, PointsAndHeightsRoundTheWayTheDesktopRounds)
{
    struct Case
    {
        int points, dpi, height, back;
    };
    const Case cases[] = {
        { 12, 96, 16, 12 },
        { 12, 120, 20, 12 },
        { 11, 96, 15, 11 }, // 14.67 rounds up, 11.25 down
        { 9, 120, 15, 9 },
        { 13, 144, 26, 13 },
    };
    for (const Case &c : cases) {
        // Trace key of points × 1000 + dpi, for example 12096 for 12 points at 96.
        SCOPED_TRACE(c.points * 1000 + c.dpi);
        // Height is points × dpi / 72 rounded: 12 × 96 / 72 = 16 and 13 × 144 / 72 = 26. The
        // reverse is height × 72 / dpi: 15 × 72 / 120 = 9.
        EXPECT_EQ(CDlgFontStyleKiji::heightForPoints(c.points, c.dpi), c.height);
        EXPECT_EQ(CDlgFontStyleKiji::pointsForHeight(c.height, c.dpi), c.back);
    }
    EXPECT_EQ(mulDiv(-3, 1, 2), -2); // halves away from zero, as for a negative font height
    // 3 / 2 = 1.5 rounds up to 2.
    EXPECT_EQ(mulDiv(3, 1, 2), 2);
    // A zero divisor gives -1.
    EXPECT_EQ(mulDiv(5, 72, 0), -1);
}

TEST(FontStyleDialogs, ArticleFontOfTwelvePointsIsOfferedAtTheScreenResolutionAndComesBackTwelve)
{
    for (int dpi : { 96, 120 }) {
        SCOPED_TRACE(dpi);
        CDlgFontStyleKiji dlg;
        dlg.setLogPixelsY(dpi);
        // Charset 128 and a size of 12 points, which the list should show as "12" at either
        // resolution.
        dlg.setInitialFont(kGothic, 128, 12);
        ASSERT_EQ(runWith(dlg,
                      [&] {
                          EXPECT_EQ(dlg.sizeList()->currentText(), QStringLiteral("12"));
                          EXPECT_TRUE(dlg.sizeList()->isVisible());
                      }),
            CDlgFontStyleKiji::IDOK);
        // 12 points becomes 12 × 96 / 72 = 16 or 12 × 120 / 72 = 20 pixels.
        EXPECT_EQ(dlg.chosenHeight(), dpi == 96 ? 16 : 20);
        EXPECT_EQ(dlg.chosenPointSize(), 12);
        EXPECT_EQ(dlg.chosenFace(), kGothic); // an uninstalled face keeps its stored bytes
        EXPECT_EQ(dlg.chosenCharSet(), 128);
    }

    // Without a resolution of its own the dialog converts at its screen's.
    CDlgFontStyleKiji screen;
    EXPECT_EQ(screen.logPixelsY(), screen.logicalDpiY());
}

TEST(FontStyleDialogs, ArticleDialogGivesTheChosenFaceCharSetAndSize)
{
    CDlgFontStyleKiji dlg;
    dlg.setLogPixelsY(120);
    dlg.setInitialFont(kGothic, 128, 12);
    ASSERT_EQ(runWith(dlg,
                  [&] {
                      dlg.faceList()->setEditText(QStringLiteral(u"ＭＳ 明朝"));
                      // Index 0 of the charset list carries the value 0, as chosenCharSet shows
                      // below.
                      dlg.charSetList()->setCurrentIndex(0);
                      dlg.sizeList()->setCurrentText(QStringLiteral("14"));
                  }),
        CDlgFontStyleKiji::IDOK);
    EXPECT_EQ(dlg.chosenFace(), cp932::encode(u"ＭＳ 明朝"));
    EXPECT_EQ(dlg.chosenCharSet(), 0);
    EXPECT_EQ(dlg.chosenHeight(), 23); // 14 × 120 / 72 = 23.3
    EXPECT_EQ(dlg.chosenPointSize(), 14);

    CDlgFontStyleKiji cancelled;
    cancelled.setInitialFont(kGothic, 128, 12);
    QTimer::singleShot(0, &cancelled, [&cancelled] {
        // The size is changed before rejecting to show that a cancel hands back IDCANCEL.
        cancelled.sizeList()->setCurrentText(QStringLiteral("30"));
        cancelled.reject();
    });
    EXPECT_EQ(cancelled.DoModal(), CDlgFontStyleKiji::IDCANCEL);
}

// A size typed into the list is the size chosen: "7" is not completed to "72" from the list. A size beyond
// 1 to 1638, which the box lets stand while it is typed, is refused with a message and the dialog stays;
// nothing typed keeps the size.
TEST(FontStyleDialogs, ATypedSizeIsTakenAsTypedAndOneOutOfRangeIsRefused)
{
    struct Case
    {
        const char *typed;
        int points; // 0: refused
    };
    // An empty entry keeps the initial 12. Out-of-range values get 0, which marks a refusal.
    const Case cases[] = { { "7", 7 }, { "1", 1 }, { "3", 3 }, { "1638", 1638 }, { "", 12 }, { "99999", 0 },
        { "0", 0 }, { "1639", 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        MessageRecorder rec;
        CDlgFontStyleKiji dlg;
        dlg.setLogPixelsY(96);
        dlg.setInitialFont(kGothic, 128, 12);
        bool stayed = false;
        QTimer::singleShot(0, &dlg, [&] {
            QLineEdit *edit = dlg.sizeList()->lineEdit();
            edit->setFocus();
            // Select all so the typed digits replace the initial "12" instead of joining it;
            // Delete clears it for the empty case.
            edit->selectAll();
            if (*c.typed)
                QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            else
                QTest::keyClick(edit, Qt::Key_Delete);
            dlg.accept();
            // A refused accept leaves the dialog visible, so reject is needed to end DoModal's
            // loop.
            stayed = dlg.isVisible();
            if (stayed)
                dlg.reject();
        });
        const int result = dlg.DoModal();
        if (c.points == 0) {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(result, CDlgFontStyleKiji::IDCANCEL);
            EXPECT_EQ(rec.texts(),
                QStringList { QStringLiteral(u"サイズは 1 から 1638 までの数値で指定してください。") });
        } else {
            EXPECT_EQ(result, CDlgFontStyleKiji::IDOK);
            EXPECT_EQ(dlg.chosenPointSize(), c.points);
            EXPECT_TRUE(rec.boxes.empty());
        }
    }
}

TEST(FontStyleDialogs, CaptionFollowsTheMode)
{
    // Mode 0 is the article caption and mode 1 the memo caption; 7, any other value, gets the
    // generic caption.
    const struct
    {
        int mode;
        const char16_t *caption;
    } cases[] = {
        { 0, u"記事のフォントと文字サイズ" },
        { 1, u"メモ欄のフォントと文字サイズ" },
        { 7, u"フォントのキャプション" },
    };
    for (const auto &c : cases) {
        CDlgFontStyleKiji dlg;
        dlg.m_mode = c.mode;
        dlg.setInitialFont(kGothic, 128, 12);
        // The caption is checked after show(), once the dialog has set it from the mode.
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf16(c.caption));
        dlg.hide();
    }
}

TEST(FontStyleDialogs, FaceRecordHoldsThirtyOneBytesCutAtACharacter)
{
    // Sixteen double-byte characters are 32 bytes: the sixteenth does not fit whole.
    const std::string longFace = cp932::encode(u"あいうえおかきくけこさしすせそた");
    CDlgFontStyleKiji dlg;
    dlg.setInitialFont(longFace, 128, 12);
    ASSERT_EQ(runWith(dlg, [] {}), CDlgFontStyleKiji::IDOK);
    // 31 bytes would split the sixteenth character, so only the first fifteen whole characters, 30
    // bytes, are kept.
    EXPECT_EQ(dlg.chosenFace(), longFace.substr(0, 30));
}

TEST(FontStyleDialogs, TitleFontDialogOffersFaceAndCharSetOnly)
{
    CDlgFontStyleNengetsu dlg;
    dlg.setInitialFont(kGothic, 1); // a character set the list does not name survives
    ASSERT_EQ(runWith(dlg,
                  [&] {
                      EXPECT_EQ(dlg.windowTitle(), QStringLiteral(u"年月・曜日のフォント"));
                      EXPECT_FALSE(dlg.sizeList()->isVisible());
                      EXPECT_TRUE(dlg.faceList()->isVisible());
                      // The list's current item carries the unlisted value 1 as its data.
                      EXPECT_EQ(dlg.charSetList()->currentData().toInt(), 1);
                  }),
        CDlgFontStyleNengetsu::IDOK);
    EXPECT_EQ(dlg.chosenFace(), kGothic);
    EXPECT_EQ(dlg.chosenCharSet(), 1);

    CDlgFontStyleNengetsu changed;
    changed.setInitialFont(kGothic, 128);
    // Changing only the face keeps charset 128.
    ASSERT_EQ(runWith(changed, [&] { changed.faceList()->setEditText(QStringLiteral("Arial")); }),
        CDlgFontStyleNengetsu::IDOK);
    EXPECT_EQ(changed.chosenFace(), "Arial");
    EXPECT_EQ(changed.chosenCharSet(), 128);
}
