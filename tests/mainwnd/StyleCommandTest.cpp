/*
 * Drives the main window's style command end to end. Each test opens the main window on a fixture
 * data file, runs the style dialog through runStyle or a key press, and checks what reached the
 * settings file, the data file, the page cells and the window. runStyle queues the dialog work on
 * a zero-delay timer before calling OnStyle, because OnStyle blocks in the modal dialog and the
 * queued step only runs once that dialog's event loop is spinning. The recorder rec collects the
 * message boxes shown and holds answers queued for questions, so a test can count boxes and
 * pre-answer a confirmation.
 */
#include "dialogs/CDlgStyle.h"
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/MainSettings.h"
#include "page/ColourKeys.h"
#include "platform/ArticleSizes.h"
#include "platform/Choosers.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

namespace {

class StyleCommandTest : public MainWindowTest
{
protected:
    // A reader is built anew at each call, so a test reads the file as it stands after the command
    // has run.
    ProfileFile ini() const { return ProfileFile(dir.file("Hiyomi.INI")); }

    // Runs the style command; the step acts on the open dialog, which then closes with OK (or Cancel).
    void runStyle(const std::function<void(CDlgStyle &)> &step, bool ok = true)
    {
        // Set only inside the queued step: if the dialog never opened, the step never ran and the
        // check after OnStyle fails.
        bool ran = false;
        // With zero delay the callback runs once OnStyle has entered the dialog's event loop, so
        // it finds the dialog visible. ran is captured by reference, which holds because OnStyle
        // returns only after the button below has closed the dialog.
        QTimer::singleShot(0, dlg.get(), [this, step, ok, &ran] {
            CDlgStyle &s = dlg->styleDialog();
            ASSERT_TRUE(s.isVisible());
            step(s);
            ran = true;
            // The dialog is closed through its own OK or Cancel button, so its normal accept or
            // reject path runs.
            QAbstractButton *b = s.control<QAbstractButton>(ok ? CDlgStyle::IDOK : CDlgStyle::IDCANCEL);
            b->click();
        });
        dlg->OnStyle();
        EXPECT_TRUE(ran);
        ready();
    }
    // Clicks the control with that id: a check box toggles and a radio button becomes the selected
    // choice.
    void check(CDlgStyle &s, int id) { s.control<QAbstractButton>(id)->click(); }
};

} // namespace

// Ctrl+S in a day cell opens the style dialog, and the page typed so far is saved first. Accepting
// with no changes still writes the full set of display keys with their defaults. Color-d is absent
// because dark colours are off, and no message box appears.
TEST_F(StyleCommandTest, CtrlSSavesTheTypedPageThenOkWithoutChangesWritesEveryKey)
{
    open();
    typeAtEnd(dayCell(20), QStringLiteral("hello"));
    bool seen = false;
    // The check runs while the dialog is open, so it proves the data file was written before the
    // dialog and not after it closed.
    QTimer::singleShot(0, dlg.get(), [this, &seen] {
        // The page was written before the dialog opened.
        seen = dir.readBytes("Hiyomi.CSV").find("2026,04,20,hello") != std::string::npos;
        dlg->styleDialog().control<QAbstractButton>(CDlgStyle::IDOK)->click();
    });
    QTest::keyClick(dayCell(20), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(seen);
    // A dirty count of zero means the save before the dialog left nothing pending.
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("hello"));

    const ProfileFile f = ini();
    EXPECT_EQ(f.readString("Hyouji", "Nengetsu"), "0");
    EXPECT_EQ(f.readString("Hyouji", "Honjitsu"), "2");
    EXPECT_EQ(f.readString("Hyouji", "Font"), cp932::encode(u"ＭＳ Ｐゴシック"));
    EXPECT_EQ(f.readString("Hyouji", "Color"), "4259584");
    EXPECT_EQ(f.readString("Hyouji", "KijiCSaraigetsu"), "8388608");
    EXPECT_EQ(f.readString("Popup", "MojiSize"), "16");
    EXPECT_EQ(f.readString("Settings", "FileBackup"), "0");
    EXPECT_EQ(f.readString("Settings", "RichMode"), "0");
    EXPECT_FALSE(f.hasKey("Hyouji", "Color-d"));
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
}

TEST_F(StyleCommandTest, CancelChangesNothing)
{
    // Nengetsu=1 is written first, so the test can show that cancelling keeps a value other than
    // the default.
    writeIni("[Hyouji]\nNengetsu=1\n");
    open();
    const std::string before = dir.readBytes("Hiyomi.INI");
    runStyle(
        [this](CDlgStyle &s) {
            // The choices are changed on the dialog and then dropped by Cancel. The settings file
            // keeps its exact bytes and the window keeps its values.
            check(s, CDlgStyle::IDC_NENGETSU_FIRST + 4);
            check(s, CDlgStyle::IDC_TITLEBAR);
        },
        false);
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), before);
    EXPECT_EQ(dlg->m_settings.Nengetsu, 1);
    EXPECT_EQ(dlg->m_TitleBar, 0);
}

TEST_F(StyleCommandTest, ChoicesReachThePageTheWindowAndTheFile)
{
    open("2026,04,10,a,\r\n");
    // The scale is set to something other than 1 before the command, so the popup size kept in
    // memory and the size stored in the file can be told apart below.
    dlg->m_scale = 1.25;
    runStyle([this](CDlgStyle &s) {
        check(s, CDlgStyle::IDC_NENGETSU_FIRST + 4); // Jan. 2022
        check(s, CDlgStyle::IDC_TITLEBAR);
        check(s, CDlgStyle::IDC_MONDAY);
        // The slider holds a transparency percentage. At 40, 40% of 255 is 102, so the alpha is
        // 255 − 102 = 153 and the window opacity is about 0.6.
        s.control<QSlider>(CDlgStyle::IDC_TOUMEIDO)->setValue(40);
        s.m_values.KijiFontSize = 20; // as the font dialog hands it back
    });
    EXPECT_EQ(dlg->m_settings.Nengetsu, 4);
    EXPECT_EQ(dlg->m_settings.Monday, 1);
    // With Monday first, 1 April 2026 is a Wednesday and lands in column 2: Monday is 0, Tuesday
    // 1, Wednesday 2.
    EXPECT_EQ(dlg->m_page.m_firstColumn, 2); // April 2026 from Monday
    // Turning on the title-bar choice removes the frame, and the window must stay shown after its
    // flags change.
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NEAR(dlg->windowOpacity(), (255 - 102) / 255.0, 0.01);
    EXPECT_DOUBLE_EQ(dayCell(10)->font().pointSizeF(), articlesizes::cellPointSize(20));
    EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral("a"));
    // The popups use the size at the display scale until the next start; the file keeps the size chosen.
    EXPECT_EQ(dlg->m_settings.MojiSize, 20);
    EXPECT_EQ(ini().readInt("Popup", "MojiSize", 0), 16);
    EXPECT_EQ(ini().readInt("Settings", "TitleBar", 0), 1);
    EXPECT_EQ(ini().readInt("Hyouji", "KijiFontSize", 0), 20);

    // Read again at the next start, everything is as chosen.
    MainSettings restart;
    // A fresh MainSettings read from the file checks the round trip of the stored values,
    // including the whole colour set.
    restart.read(ini(), dir.modelPath(QString()));
    EXPECT_EQ(restart.Nengetsu, 4);
    EXPECT_EQ(restart.Toumeido, 40);
    EXPECT_EQ(restart.colours, dlg->m_settings.colours);
}

TEST_F(StyleCommandTest, DarkColoursWriteOnlyTheDarkKeysWithThePagesDefaults)
{
    // A stored light background of 123 must survive the switch to dark colours.
    writeIni("[Hyouji]\nBGCKongetsu=123\n");
    open();
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_DARK); });
    const ProfileFile f = ini();
    // Only dark keys, those with the -d suffix, are written. Light keys keep what the file held,
    // and light keys that were absent stay absent.
    EXPECT_EQ(f.readString("Hyouji", "BGCKongetsu"), "123");
    EXPECT_FALSE(f.hasKey("Hyouji", "MojiCKongetsu"));
    EXPECT_FALSE(f.hasKey("Hyouji", "Color"));
    EXPECT_EQ(f.readString("Hyouji", "DarkColors"), "1");
    // The default the page draws with is the one written: nothing the user never chose changes colour.
    EXPECT_EQ(f.readString("Hyouji", "TokuteibiCKongetsu-d"), "16744703");
    EXPECT_EQ(f.readString("Hyouji", "Color-d"), "8454016");
    EXPECT_EQ(dlg->m_settings.colours, ColourSettings::defaults(true));

    // Back to light: the light set is as it was.
    runStyle([this](CDlgStyle &s) {
        // Inside the dialog the swatch shows the dark set's value before the switch and the stored
        // 123 after it. So the light set is read back from the file rather than rebuilt from
        // defaults.
        EXPECT_EQ(s.swatchColour(colourkeys::Background, ColourSets::Kongetsu), 5308416u);
        check(s, CDlgStyle::IDC_DARK);
        EXPECT_EQ(s.swatchColour(colourkeys::Background, ColourSets::Kongetsu), 123u);
    });
    EXPECT_EQ(dlg->m_settings.colours.months[ColourSets::Kongetsu].background, 123u);
    // The light text colour was never written, so it comes back as its default.
    EXPECT_EQ(dlg->m_settings.colours.months[ColourSets::Kongetsu].text, 16384u);
}

TEST_F(StyleCommandTest, ModeChangesConvertTheDataFileBothWaysAndKeepEveryNote)
{
    // sjisRaw puts the note in the plain file's byte encoding, so the conversion must decode it to
    // show the characters.
    open("2026,04,10," + sjisRaw("花見") + ",\r\n");
    typeAtEnd(dayCell(11), QStringLiteral("typed"));
    // The switch from plain to rich asks no question. The note typed in cell 11 but not yet saved
    // must still reach the new .hyrc file.
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_MODE_BUTTON); });
    EXPECT_EQ(dlg->m_RichMode, 1);
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("Hiyomi.hyrc"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral(u"ヒヨミ！ - ") + dir.file("Hiyomi.hyrc"));
    EXPECT_EQ(ini().readString("Settings", "RichMode"), "1");
    EXPECT_EQ(ini().readString("Settings", "FilePath"), dir.modelPath("Hiyomi.hyrc"));
    EXPECT_TRUE(dayCell(10)->toPlainText().startsWith(QStringLiteral(u"花見")));
    EXPECT_EQ(dayCell(11)->toPlainText(), QStringLiteral("typed"));
    EXPECT_NE(dir.readBytes("Hiyomi.hyrc").find("2026,04,11,typed"), std::string::npos);

    // The way back from rich to plain asks exactly one question, and the queued Yes lets it go
    // ahead.
    rec.answers = { msgbox::IdYes };
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_MODE_BUTTON); });
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(dlg->m_RichMode, 0);
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("Hiyomi.CSV"));
    EXPECT_EQ(ini().readString("Settings", "RichMode"), "0");
    // After the switch the plain cell holds exactly the note; the rich cell above only had to
    // start with it.
    EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral(u"花見"));
    EXPECT_EQ(dayCell(11)->toPlainText(), QStringLiteral("typed"));
}

// The settings file cannot be written: the conversion is made and the user hears that the next start may
// not find the new file.
TEST_F(StyleCommandTest, AConversionTheSettingsFileCannotRememberIsTold)
{
    open("2026,04,10,a,\r\n");
    // A directory with the settings file's name makes every write to that file fail, while the
    // data file can still be converted.
    QFile::remove(dir.file("Hiyomi.INI"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Hiyomi.INI")));
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_MODE_BUTTON); });
    EXPECT_EQ(dlg->m_FilePath, dir.modelPath("Hiyomi.hyrc"));
    ASSERT_EQ(rec.boxes.size(), 1u) << rec.texts().join("|").toStdString();
    EXPECT_TRUE(
        rec.boxes[0].text.startsWith(QStringLiteral(u"設定ファイル（Hiyomi.INI）に書き込めませんでした。")));
    // The message names the new data file, so the user can find it again.
    EXPECT_TRUE(rec.boxes[0].text.contains(dir.file("Hiyomi.hyrc")));
    EXPECT_NE(dir.readBytes("Hiyomi.hyrc").find("2026,04,10,a"), std::string::npos);
}

TEST_F(StyleCommandTest, RefusedConversionKeepsTheModeTheFileAndThePage)
{
    open("2026,04,10,a,\r\n");
    // An existing file at the target path stops the switch to rich mode, and that file's bytes
    // must stay untouched.
    dir.writeBytes("Hiyomi.hyrc", "someone else's file"); // the conversion's target exists
    typeAtEnd(dayCell(12), QStringLiteral("kept"));
    runStyle([this](CDlgStyle &s) {
        check(s, CDlgStyle::IDC_MODE_BUTTON);
        // A second choice is made in the same dialog, to show it is still saved when the
        // conversion is refused.
        check(s, CDlgStyle::IDC_HATABI);
    });
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"リッチモードへの切り替えを中止しました。")));
    EXPECT_EQ(dlg->m_RichMode, 0);
    EXPECT_EQ(dlg->m_FilePath, dataPath());
    EXPECT_EQ(ini().readString("Settings", "RichMode"), "0");
    EXPECT_EQ(ini().readString("Settings", "Hatabi"), "1"); // the other choices still count
    EXPECT_EQ(dir.readBytes("Hiyomi.hyrc"), "someone else's file");
    // The page typed before the command is saved to the plain data file, and the dirty count
    // returns to zero.
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,12,kept"), std::string::npos);
    EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral("a"));
    EXPECT_EQ(dayCell(12)->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(dlg->m_dirty, 0);
}

TEST_F(StyleCommandTest, RichArticleColourChangeReloadsAndRewritesTheStoredColour)
{
    open("2026,04,10,a,\r\n");
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_MODE_BUTTON); });
    ASSERT_EQ(dlg->m_RichMode, 1);
    // Switching modes alone does not mark the article colour as changed.
    EXPECT_EQ(dlg->m_kijiColourChanged, 0);

    // The colour chooser installed below returns this blue without showing a dialog. The previous
    // handler is put back afterwards, so later code gets the usual chooser.
    const COLORREF blue = rgbColor(0, 0, 200);
    const auto previous
        = choosers::setColourHandler([](QWidget *, const QColor &) { return QColor(0, 0, 200); });
    runStyle([this](CDlgStyle &s) {
        check(s, CDlgStyle::IDC_TAB_SENGETSU); // in rich mode the article colour is this month's anyway
        check(s, CDlgStyle::IDC_COLOUR_KIJI);
    });
    choosers::setColourHandler(previous);
    // The colour from before the change is kept, and the new colour is written into the .hyrc
    // bytes, while the cell text still reads the same.
    EXPECT_EQ(dlg->m_kijiColourBefore, 16384u);
    EXPECT_EQ(dlg->m_kijiColourChanged, 1);
    EXPECT_EQ(dlg->m_settings.colours.months[ColourSets::Kongetsu].article, blue);
    EXPECT_EQ(ini().readInt("Hyouji", "KijiCKongetsu", 0), static_cast<int>(blue));
    EXPECT_NE(dir.readBytes("Hiyomi.hyrc").find(std::to_string(blue)), std::string::npos);
    EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral("a"));
}

TEST_F(StyleCommandTest, NextMonthWindowAndAnnualCalendarFollowTheirSwitches)
{
    open();
    // No next-month window exists before its switch is turned on. Turning it on creates one and
    // writes the key; turning it off destroys it.
    ASSERT_EQ(dlg->m_pYokugetsu, nullptr);
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_YOKUGETSU); });
    EXPECT_NE(dlg->m_pYokugetsu, nullptr);
    EXPECT_EQ(ini().readString("Settings", "Yokugetsu"), "1");
    ready();

    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_YOKUGETSU); });
    EXPECT_EQ(dlg->m_pYokugetsu, nullptr);

    // No annual calendar runs and none is beside the program: its start says so and the follow-up is armed.
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_NENKAN); });
    EXPECT_EQ(
        rec.texts(), QStringList { QStringLiteral(u"devididの実行ファイル Nenrin.exe が見つかりません。") });
    EXPECT_TRUE(dlg->isTimerActive(CHiyomiDlg::TIMER_START_NENRIN));
}

TEST_F(StyleCommandTest, TrayIconWithoutANotificationAreaHidesNothing)
{
    open();
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_TRAYICON); });
    EXPECT_EQ(dlg->m_TrayIcon, 1);
    EXPECT_EQ(ini().readString("Settings", "TrayIcon"), "1");
    // The setting is stored and the window stays shown whatever the desktop offers; an icon counts
    // as added only where a notification area exists.
    EXPECT_EQ(dlg->m_trayIconAdded, QSystemTrayIcon::isSystemTrayAvailable() ? 1 : 0);
    EXPECT_TRUE(dlg->isVisible());
}

// A cell decorated in rich mode shows its text undecorated once the page is plain, and typing there adds
// plain text.
TEST_F(StyleCommandTest, ASwitchToPlainModeLeavesNoDecorationOnTheCells)
{
    open();
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_MODE_BUTTON); });
    ASSERT_EQ(dlg->m_RichMode, 1);
    QTextEdit *c = dayCell(11);
    typeAtEnd(c, QStringLiteral("deco"));
    decorate(c);

    rec.answers = { msgbox::IdYes };
    runStyle([this](CDlgStyle &s) { check(s, CDlgStyle::IDC_MODE_BUTTON); });
    ASSERT_EQ(dlg->m_RichMode, 0);
    typeAtEnd(c, QStringLiteral("x"));
    ASSERT_EQ(c->toPlainText(), QStringLiteral("decox"));
    // Position 1 probes a character of the decorated "deco". Position 5, at the end, takes the
    // format of the "x" typed after the switch. Neither may be bold or underlined.
    for (int at : { 1, 5 }) {
        QTextCursor probe(c->document());
        probe.setPosition(at);
        EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold) << at;
        EXPECT_FALSE(probe.charFormat().fontUnderline()) << at;
    }
}
