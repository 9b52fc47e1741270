/*
 * Drives the style dialog through Qt Test in a fixture that points the program folder at a
 * temporary directory holding the settings file, then finds its controls by numeric id and clicks
 * them. Each test writes keys into that file before open(), and the dialog shows them. The tests
 * then check control states, the values m_values holds after OK, swatch colours, nested font
 * dialogs, help, fitting on a small screen and focus on reopening. ColourScript replaces the
 * colour chooser with a scripted one for its lifetime. MessageRecorder collects and answers every
 * message box.
 */
#include "dialogs/CDlgStyle.h"

#include "dialogs/CDlgFontStyleKiji.h"
#include "page/ColourKeys.h"
#include "platform/Choosers.h"
#include "platform/Cp932.h"
#include "platform/HelpViewer.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Answers the colour chooser from a script (nothing = cancelled) and records each initial colour.
class ColourScript
{
public:
    // Installs the scripted handler. Each call records the initial colour and pops the next answer
    // from the front. An empty queue yields an empty optional, which the dialog takes as a cancel.
    ColourScript()
    {
        // The previous handler is kept so the destructor can put it back. Otherwise later tests
        // would still call a lambda whose captured this is gone.
        m_previous = choosers::setColourHandler([this](QWidget *, const QColor &initial) {
            asked.push_back(initial);
            std::optional<QColor> a;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            return a;
        });
    }
    ~ColourScript() { choosers::setColourHandler(std::move(m_previous)); }

    // Initial colours the dialog passed in, in call order; tests read back() for the latest one.
    std::vector<QColor> asked;
    // Answers are consumed front first; a std::nullopt entry scripts a cancelled chooser.
    std::deque<std::optional<QColor>> answers;

private:
    choosers::ColourHandler m_previous;
};

// Members are built in declaration order. dir must exist before ini takes its file path from it,
// and dlg is built last and destroyed first.
class StyleDialog : public ::testing::Test
{
protected:
    // Redirects the program folder to the temporary directory so that the dialog and help lookups
    // use it rather than the real install.
    void SetUp() override { programinfo::overrideProgramFolder(dir.path()); }
    void TearDown() override
    {
        dlg.hide();
        // An empty path clears the override so the next test starts without it.
        programinfo::overrideProgramFolder({});
    }

    void open()
    {
        // The folder is set before show() because the dialog reads the settings file when it is
        // shown.
        dlg.m_appFolder = dir.path();
        dlg.show();
    }
    template <typename T> T *at(int id)
    {
        // The failure message carries the id, because most controls here are looked up by bare
        // numbers.
        T *w = dlg.template control<T>(id);
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // On the indicator end, where a check box or radio that its layout stretched still takes the click.
    void click(int id)
    {
        QAbstractButton *b = at<QAbstractButton>(id);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    }

    TempDir dir;
    // The file the dialog reads. Tests write keys here before open() to set what the controls
    // start with.
    ProfileFile ini { dir.file(QStringLiteral("Hiyomi.INI")) };
    // Records every message box shown and answers them in turn from its answers list.
    MessageRecorder boxes;
    CDlgStyle dlg;
};

} // namespace

TEST_F(StyleDialog, OpensOnTheDefaultsOfAnEmptySettingsFile)
{
    open();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral(u"スタイル設定"));
    // Bare ids of the radios that an empty file leaves checked.
    for (int id : { 4360, 4390, 4346, 4385, 4368 })
        EXPECT_TRUE(at<QRadioButton>(id)->isChecked()) << id;
    EXPECT_TRUE(at<QPushButton>(CDlgStyle::IDC_TAB_KONGETSU)->isChecked());
    EXPECT_TRUE(at<QCheckBox>(CDlgStyle::IDC_RAISED)->isChecked());
    EXPECT_TRUE(at<QCheckBox>(CDlgStyle::IDC_POPUP)->isChecked());
    EXPECT_FALSE(at<QCheckBox>(CDlgStyle::IDC_DARK)->isChecked());
    EXPECT_FALSE(at<QCheckBox>(CDlgStyle::IDC_YOKUGETSU)->isChecked());
    EXPECT_EQ(at<QSpinBox>(CDlgStyle::IDC_MOJISIZE)->value(), 16);
    EXPECT_EQ(at<QSlider>(CDlgStyle::IDC_TOUMEIDO)->value(), 0);
    EXPECT_FALSE(at<QPushButton>(CDlgStyle::IDC_TODAY_COLOUR)->isEnabled()); // 反転 has no colour
    EXPECT_FALSE(at<QCheckBox>(CDlgStyle::IDC_NENKAN_MIN)->isEnabled());
    // Row -1 is the today swatch; it holds kNoColour while the today style has no colour.
    EXPECT_EQ(dlg.swatchColour(-1, 0), CDlgStyle::kNoColour);
    EXPECT_EQ(dlg.swatchColour(0, 0), 15724527u);
    EXPECT_EQ(dlg.swatchColour(5, 3), 8388608u);
    // Face names are held as CP932 bytes, so the expected value is encoded the same way.
    EXPECT_EQ(dlg.m_values.Font, cp932::encode(u"ＭＳ Ｐゴシック"));
    EXPECT_EQ(at<QLabel>(CDlgStyle::IDC_MODE_LABEL)->text(), QStringLiteral(u"現在はプレーンモードです"));
    EXPECT_EQ(
        at<QPushButton>(CDlgStyle::IDC_MODE_BUTTON)->text(), QStringLiteral(u"リッチモードに切り替える"));
    // Any weight above QFont::Bold counts, so the button text is set heavier than plain bold.
    EXPECT_TRUE(at<QPushButton>(CDlgStyle::IDC_MODE_BUTTON)->font().weight() > QFont::Bold);
    // The pending label and its cancel button stay hidden until the mode is switched.
    EXPECT_FALSE(at<QLabel>(CDlgStyle::IDC_PENDING_LABEL)->isVisible());
    EXPECT_FALSE(at<QPushButton>(CDlgStyle::IDC_PENDING_CANCEL)->isVisible());
}

TEST_F(StyleDialog, ControlsTakeTheFileValuesAndOkHandsBackWhatTheUserSet)
{
    ini.writeInt("Hyouji", "Nengetsu", 5);
    ini.writeInt("Hyouji", "Honjitsu", 4);
    ini.writeInt("Hyouji", "Jikoku", 1);
    ini.writeInt("Hyouji", "Toumeido", 30);
    ini.writeInt("Settings", "Nenkan", 1);
    ini.writeInt("Settings", "TsukiUpward", 1);
    ini.writeInt("Popup", "MojiSize", 500); // more than the spin offers
    ini.writeInt("Hyouji", "Youbi", 9); // no radio stands for it
    // Tab index 3 is set before open(); the check on IDC_TAB_SARAIGETSU below shows that it
    // selects that tab.
    dlg.m_tab = 3;
    open();
    // The radio ids step with the value. 4365 is 4360 plus Nengetsu 5, and 4348 is 4344 plus
    // Honjitsu 4, matching the defaults 4360 for Nengetsu 0 and 4346 for Honjitsu 2.
    EXPECT_TRUE(at<QRadioButton>(4365)->isChecked());
    EXPECT_TRUE(at<QRadioButton>(4348)->isChecked());
    EXPECT_TRUE(at<QRadioButton>(CDlgStyle::IDC_JIKOKU_HM)->isChecked());
    EXPECT_TRUE(at<QRadioButton>(CDlgStyle::IDC_TSUKI_PAGEDOWN)->isChecked());
    EXPECT_TRUE(at<QPushButton>(CDlgStyle::IDC_TAB_SARAIGETSU)->isChecked());
    EXPECT_EQ(at<QSlider>(CDlgStyle::IDC_TOUMEIDO)->value(), 30);
    // Honjitsu 4 is a style with a colour, so the today colour button is enabled, unlike under the
    // default.
    EXPECT_TRUE(at<QPushButton>(CDlgStyle::IDC_TODAY_COLOUR)->isEnabled());
    EXPECT_TRUE(at<QCheckBox>(CDlgStyle::IDC_NENKAN_MIN)->isEnabled());
    // The stored 500 is shown clamped to the spin's top of 99.
    EXPECT_EQ(at<QSpinBox>(CDlgStyle::IDC_MOJISIZE)->value(), 99);

    // 4361 is Nengetsu 1, which OK hands back below.
    click(4361);
    click(CDlgStyle::IDC_TITLEBAR);
    click(CDlgStyle::IDC_YOKUGETSU);
    at<QSlider>(CDlgStyle::IDC_TOUMEIDO)->setValue(70);
    QSpinBox *size = at<QSpinBox>(CDlgStyle::IDC_MOJISIZE);
    // Select all first so the typed text replaces the current value rather than extending it.
    size->selectAll();
    QTest::keyClicks(size, "120"); // the edit cannot take more than its spin
    click(CDlgStyle::IDOK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const StyleValues &v = dlg.m_values;
    EXPECT_EQ(v.Nengetsu, 1);
    // No control changed Youbi, so the odd stored 9 passes through OK untouched.
    EXPECT_EQ(v.Youbi, 9);
    EXPECT_EQ(v.Honjitsu, 4);
    EXPECT_EQ(v.Jikoku, 1);
    EXPECT_EQ(v.TsukiUpward, 1);
    EXPECT_EQ(v.TitleBar, 1);
    EXPECT_EQ(v.Yokugetsu, 1);
    EXPECT_EQ(v.Toumeido, 70);
    // The exact size depends on how the spin treats the typed "120", so only the range is checked.
    EXPECT_GE(v.MojiSize, StyleValues::kMojiSizeMin);
    EXPECT_LE(v.MojiSize, StyleValues::kMojiSizeMax);

    // Cancel hands nothing back that the next opening would not read anew.
    CDlgStyle again;
    // A zero timer with the dialog as context runs once DoModal's loop is running. Without it
    // DoModal would block the test forever.
    QTimer::singleShot(0, &again, [&again] { again.reject(); });
    EXPECT_EQ(again.DoModal(), CDlgStyle::IDCANCEL);
}

TEST_F(StyleDialog, CouplingsEnableAndGreyOutAtOnce)
{
    ini.writeInt("Hyouji", "Jikoku", 0);
    // With m_wide at 0 all three clock radios open disabled.
    dlg.m_wide = 0;
    open();
    for (int id : { CDlgStyle::IDC_JIKOKU_HMS, CDlgStyle::IDC_JIKOKU_HM, CDlgStyle::IDC_JIKOKU_NONE })
        EXPECT_FALSE(at<QRadioButton>(id)->isEnabled()) << id;

    // Unticking the popup greys out both the size spin and its label; ticking it again brings the
    // spin back.
    click(CDlgStyle::IDC_POPUP);
    EXPECT_FALSE(at<QSpinBox>(CDlgStyle::IDC_MOJISIZE)->isEnabled());
    EXPECT_FALSE(at<QLabel>(CDlgStyle::IDC_MOJISIZE_LABEL)->isEnabled());
    click(CDlgStyle::IDC_POPUP);
    EXPECT_TRUE(at<QSpinBox>(CDlgStyle::IDC_MOJISIZE)->isEnabled());

    // The minimise option follows the Nenkan box both ways.
    click(CDlgStyle::IDC_NENKAN);
    EXPECT_TRUE(at<QCheckBox>(CDlgStyle::IDC_NENKAN_MIN)->isEnabled());
    click(CDlgStyle::IDC_NENKAN);
    EXPECT_FALSE(at<QCheckBox>(CDlgStyle::IDC_NENKAN_MIN)->isEnabled());

    click(4347); // 文字色: the today colour counts
    EXPECT_TRUE(at<QPushButton>(CDlgStyle::IDC_TODAY_COLOUR)->isEnabled());
    // The swatch now shows the stored today colour, 4259584, the same value StyleValues holds by
    // default for Color.
    EXPECT_EQ(dlg.swatchColour(-1, 0), 4259584u);
    click(4345); // 点滅
    EXPECT_FALSE(at<QPushButton>(CDlgStyle::IDC_TODAY_COLOUR)->isEnabled());
    EXPECT_EQ(dlg.swatchColour(-1, 0), CDlgStyle::kNoColour);

    click(CDlgStyle::IDOK);
    EXPECT_EQ(dlg.m_values.Jikoku, 0); // the disabled clock radios keep their value
}

TEST_F(StyleDialog, ModeButtonsAskBeforeGoingBackToPlainAndCancelRestores)
{
    ini.writeInt("Settings", "RichMode", 1);
    open();
    QLabel *mode = at<QLabel>(CDlgStyle::IDC_MODE_LABEL);
    QLabel *pending = at<QLabel>(CDlgStyle::IDC_PENDING_LABEL);
    EXPECT_EQ(mode->text(), QStringLiteral(u"現在はリッチモードです"));
    EXPECT_GT(mode->font().weight(), QFont::Bold);
    EXPECT_EQ(at<QPushButton>(CDlgStyle::IDC_MODE_BUTTON)->text(), QStringLiteral(u"プレーンモードに戻す"));

    // Answering No leaves RichMode at 1 and the layout unchanged.
    boxes.answers = { msgbox::IdNo };
    click(CDlgStyle::IDC_MODE_BUTTON);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
        QStringLiteral(u"プレーンモードに戻すと、\n文字装飾情報はファイルから消えます\n\n戻しますか？"));
    EXPECT_EQ(boxes.boxes[0].buttons, msgbox::Buttons::YesNo);
    EXPECT_EQ(dlg.m_values.RichMode, 1);
    EXPECT_TRUE(mode->isVisible());
    EXPECT_FALSE(pending->isVisible());

    // Yes only marks the switch as pending: RichMode becomes 0, the mode label and button hide,
    // and the pending label appears.
    boxes.answers = { msgbox::IdYes };
    click(CDlgStyle::IDC_MODE_BUTTON);
    EXPECT_EQ(dlg.m_values.RichMode, 0);
    EXPECT_FALSE(mode->isVisible());
    EXPECT_FALSE(at<QPushButton>(CDlgStyle::IDC_MODE_BUTTON)->isVisible());
    EXPECT_TRUE(pending->isVisible());
    EXPECT_EQ(pending->text(), QStringLiteral(u"ＯＫボタンで閉じると\nプレーンモードに戻ります"));

    // The pending cancel puts RichMode back and restores the original layout.
    click(CDlgStyle::IDC_PENDING_CANCEL);
    EXPECT_EQ(dlg.m_values.RichMode, 1);
    EXPECT_TRUE(mode->isVisible());
    EXPECT_FALSE(pending->isVisible());
    EXPECT_FALSE(at<QPushButton>(CDlgStyle::IDC_PENDING_CANCEL)->isVisible());
    // Hidden so that open() shows it again and reads the rewritten file.
    dlg.hide();

    // From plain the switch asks nothing.
    ini.writeInt("Settings", "RichMode", 0);
    open();
    click(CDlgStyle::IDC_MODE_BUTTON);
    // Still two boxes, the No and the Yes above, so switching from plain asked nothing.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(dlg.m_values.RichMode, 1);
    EXPECT_EQ(pending->text(), QStringLiteral(u"ＯＫボタンで閉じると\nリッチモードに切り替わります"));
}

TEST_F(StyleDialog, ColourButtonsEditTheChosenTabAndInRichModeTheCurrentArticleColour)
{
    ColourScript colours;
    open();
    click(CDlgStyle::IDC_TAB_RAIGETSU);
    // Two answers, in order: red for the background, then a cancel for the Sunday colour.
    colours.answers = { QColor(255, 0, 0), std::nullopt };
    click(CDlgStyle::IDC_COLOUR_BG);
    // The chooser starts from the selected tab's stored background, not from another tab's.
    EXPECT_EQ(colours.asked.back(), toQColor(15724543));
    EXPECT_EQ(dlg.m_values.colours[ColourSets::Raigetsu].background, rgbColor(255, 0, 0));
    click(CDlgStyle::IDC_COLOUR_SUNDAY); // cancelled: unchanged
    // The cancel leaves the stored Sunday value at 255u.
    EXPECT_EQ(dlg.m_values.colours[ColourSets::Raigetsu].sunday, 255u);

    // 4347 selects a today style with a colour, which enables its button.
    click(4347);
    colours.answers = { QColor(1, 2, 3) };
    click(CDlgStyle::IDC_TODAY_COLOUR);
    EXPECT_EQ(dlg.m_values.Color, rgbColor(1, 2, 3));

    // Pending rich: the article row is one swatch and its button edits this month's article colour.
    click(CDlgStyle::IDC_MODE_BUTTON);
    // The Sengetsu tab is selected, yet the article button still edits the Kongetsu article
    // colour, as the next two checks show.
    click(CDlgStyle::IDC_TAB_SENGETSU);
    colours.answers = { QColor(0, 0, 200) };
    click(CDlgStyle::IDC_COLOUR_KIJI);
    EXPECT_EQ(dlg.m_values.colours[ColourSets::Kongetsu].article, rgbColor(0, 0, 200));
    EXPECT_EQ(dlg.m_values.colours[ColourSets::Sengetsu].article, 0u);
    const QImage shot = dlg.swatchArea()->grab().toImage();
    const int y = shot.height() * 11 / 12; // middle of the last row
    // Three points across the width all show the article colour, because the row is a single
    // swatch.
    for (int x : { shot.width() / 8, shot.width() / 2, shot.width() * 7 / 8 })
        EXPECT_EQ(shot.pixelColor(x, y), QColor(0, 0, 200)) << x;
}

TEST_F(StyleDialog, DarkColoursReadTheOtherSetFromTheFile)
{
    // One key for the dark set (the -d suffix) and one for the light set.
    ini.writeInt("Hyouji", "BGCKongetsu-d", 5);
    ini.writeInt("Hyouji", "KijiCSengetsu", 7);
    open();
    // Light is in force, so the light key's 7 is shown.
    EXPECT_EQ(dlg.swatchColour(colourkeys::Article, ColourSets::Sengetsu), 7u);
    // Ticking the box reloads from the file's dark keys. BGCKongetsu-d gives 5, unset keys take
    // the dark defaults, and Color switches to its dark default as well.
    click(CDlgStyle::IDC_DARK);
    EXPECT_EQ(dlg.m_values.DarkColors, 1);
    EXPECT_EQ(dlg.swatchColour(colourkeys::Background, ColourSets::Kongetsu), 5u);
    EXPECT_EQ(dlg.swatchColour(colourkeys::SpecificDay, ColourSets::Kongetsu), 16744703u);
    EXPECT_EQ(dlg.m_values.Color, 8454016u);

    // Back to light: the file's keys, and a missing key the same default the page draws with.
    click(CDlgStyle::IDC_DARK);
    EXPECT_EQ(dlg.m_values.DarkColors, 0);
    EXPECT_EQ(dlg.swatchColour(colourkeys::Article, ColourSets::Sengetsu), 7u);
    EXPECT_EQ(dlg.swatchColour(colourkeys::Article, ColourSets::Kongetsu), 16384u);
    // The whole light set equals the light defaults with only the Sengetsu article replaced by 7,
    // so nothing from the dark set stays behind.
    EXPECT_EQ(dlg.m_values.colours, [] {
        ColourSets s = colourkeys::defaultSets(false);
        s[ColourSets::Sengetsu].article = 7;
        return s;
    }());
}

TEST_F(StyleDialog, FontButtonsRunTheFontDialogsAndTakeTheirChoice)
{
    open();
    // Queued before the click; it runs inside the nested modal loop that the font button starts.
    // ASSERT_NE here only returns from the lambda.
    QTimer::singleShot(0, [] {
        auto *font = qobject_cast<CDlgFontStyleKiji *>(QApplication::activeModalWidget());
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->windowTitle(), QStringLiteral(u"メモ欄のフォントと文字サイズ"));
        font->faceList()->setEditText(QStringLiteral("Arial"));
        font->sizeList()->setCurrentText(QStringLiteral("20"));
        font->accept();
    });
    // The click blocks until the queued lambda accepts the font dialog.
    click(CDlgStyle::IDC_FONT_MEMO);
    EXPECT_EQ(dlg.m_values.MemoFont, "Arial");
    EXPECT_EQ(dlg.m_values.MemoFontSize, 20);
    // The memo dialog leaves the article size at its default of 12.
    EXPECT_EQ(dlg.m_values.KijiFontSize, 12);

    QTimer::singleShot(0, [] {
        auto *font = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->windowTitle(), QStringLiteral(u"年月・曜日のフォント"));
        font->reject();
    });
    click(CDlgStyle::IDC_FONT_NENGETSU);
    // A rejected title font dialog leaves Font at its default bytes.
    EXPECT_EQ(dlg.m_values.Font, cp932::encode(u"ＭＳ Ｐゴシック"));
}

TEST_F(StyleDialog, HelpButtonAndF1ShowTheStylePage)
{
    // The viewer looks for pages in help/ under the program folder, which is the temporary
    // directory here.
    QDir(dir.path()).mkdir(QStringLiteral("help"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HIYOMI_FIXTURES "/../../res/help/Style.htm"),
        dir.file(QStringLiteral("help/Style.htm"))));
    open();
    click(CDlgStyle::IDC_HELP);
    QTextBrowser *b = helpviewer::currentViewer();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->source().fileName(), QStringLiteral("Style.htm"));
    // Deleting the first viewer means the F1 check below must be met by a viewer that F1 itself
    // opens.
    delete b->window();

    // F1 is sent to a child control, so the key has to reach the dialog from within it.
    QTest::keyClick(at<QCheckBox>(CDlgStyle::IDC_POPUP), Qt::Key_F1);
    b = helpviewer::currentViewer();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->toPlainText().contains(QStringLiteral(u"スタイル設定")));
    delete b->window();
    // Neither route raised a message box, such as one for a missing page.
    EXPECT_TRUE(boxes.boxes.empty());
}

// On a screen too small for the dialog (a high display scale on a small screen; the test screen is smaller
// than the dialog at any scale) its columns scroll, and the window with OK, キャンセル and ヘルプ stays
// within the screen, so it can always be answered.
TEST_F(StyleDialog, OnAScreenTooSmallItsColumnsScrollAndItsButtonsStayInView)
{
    open();
    // Waiting for exposure lets the window take its final geometry before sizes are measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QRect screen = dlg.screen()->availableGeometry();
    auto *scroll = dlg.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The scroll area's content holds every column; its size hint is what the dialog would need
    // without scrolling.
    const QSize whole = scroll->widget()->sizeHint();
    ASSERT_TRUE(whole.width() > screen.width() || whole.height() > screen.height())
        << "the test screen is large enough for the whole dialog";
    EXPECT_LE(dlg.width(), screen.width());
    EXPECT_LE(dlg.height(), screen.height());
    for (const int id : { int(CDlgStyle::IDOK), int(CDlgStyle::IDCANCEL), int(CDlgStyle::IDC_HELP) }) {
        QWidget *b = at<QWidget>(id);
        // Each button's rectangle is mapped into dialog coordinates and must lie wholly inside the
        // dialog.
        const QRect inDialog(b->mapTo(&dlg, QPoint(0, 0)), b->size());
        EXPECT_TRUE(dlg.rect().contains(inDialog)) << id;
    }
    // At least one scroll bar has a range, so the hidden part can be reached.
    EXPECT_GT(std::max(scroll->verticalScrollBar()->maximum(), scroll->horizontalScrollBar()->maximum()), 0);
}

// The style dialog is kept and opened again: each opening starts on its first field, so keys meant for it
// do not land in the field the last opening was left in (a Space once unticked 本日のマスを浮き出す).
TEST_F(StyleDialog, EachOpeningStartsOnItsFirstField)
{
    // Set directly because DoModal is used here instead of open().
    dlg.m_appFolder = dir.path();
    std::vector<QWidget *> first;
    for (int opening = 0; opening < 2; ++opening) {
        // Runs inside each DoModal loop. It records the focused widget, tabs three times so focus
        // moves away, checks that it moved, then closes the dialog.
        QTimer::singleShot(0, &dlg, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
            first.push_back(QApplication::focusWidget());
            for (int k = 0; k < 3; ++k)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), first.back());
            dlg.reject();
        });
        dlg.DoModal();
    }
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], nullptr);
    // The second opening starts on the same widget as the first, even though the first was left
    // elsewhere.
    EXPECT_EQ(first[1], first[0]);
}
