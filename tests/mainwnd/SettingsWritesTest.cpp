// The commands that change several settings put them into the settings file in one replace, so that a crash
// on the way leaves the file with all of them old or all of them new.
#include "dialogs/CDlgAlbumStyle.h"
#include "dialogs/CDlgStyle.h"
#include "platform/ProfileFile.h"
#include "tests/common/ReplaceCounter.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <functional>

namespace {

class SettingsWritesTest : public MainWindowTest
{
protected:
    ProfileFile ini() const { return ProfileFile(dir.file("Hiyomi.INI")); }

    // The replaces of the settings file while `command` runs.
    int replacesDuring(const std::function<void()> &command)
    {
        ReplaceCounter replaces(dir.file("Hiyomi.INI"));
        EXPECT_TRUE(replaces.watching());
        command();
        return replaces.count();
    }
};

} // namespace

TEST_F(SettingsWritesTest, TheStyleDialogsOkWritesEveryKeyInOneReplace)
{
    // Every key the dialog offers is already there, so the counts below see changes, not new keys.
    writeIni("[Settings]\nRichMode=0\nTitleBar=0\n[Hyouji]\nNengetsu=0\nToumeido=0\nColor=4259584\n"
             "[Monday]\nMonday=0\n[Popup]\nPopup=1\n");
    open();
    const int replaces = replacesDuring([this] {
        QTimer::singleShot(0, dlg.get(), [this] {
            CDlgStyle &s = dlg->m_dlgStyle;
            s.control<QAbstractButton>(CDlgStyle::IDC_NENGETSU_FIRST + 4)->click();
            s.control<QAbstractButton>(CDlgStyle::IDC_TITLEBAR)->click();
            s.control<QAbstractButton>(CDlgStyle::IDC_MONDAY)->click();
            s.control<QSlider>(CDlgStyle::IDC_TOUMEIDO)->setValue(40);
            s.control<QAbstractButton>(CDlgStyle::IDOK)->click();
        });
        dlg->OnStyle();
    });
    EXPECT_EQ(replaces, 1);
    const ProfileFile f = ini();
    EXPECT_EQ(f.readInt("Hyouji", "Nengetsu", -1), 4);
    EXPECT_EQ(f.readInt("Settings", "TitleBar", -1), 1);
    EXPECT_EQ(f.readInt("Monday", "Monday", -1), 1);
    EXPECT_EQ(f.readInt("Hyouji", "Toumeido", -1), 40);
    EXPECT_EQ(f.readInt("Settings", "RichMode", -1), 0);
    EXPECT_TRUE(f.hasKey("Hyouji", "KijiCSaraigetsu"));
    EXPECT_TRUE(f.hasKey("Settings", "FileBackup"));
}

TEST_F(SettingsWritesTest, TheAlbumStylesOkWritesItsThreeKeysInOneReplace)
{
    open();
    const int replaces = replacesDuring([this] {
        QTimer::singleShot(0, [] {
            auto *style = qobject_cast<CDlgAlbumStyle *>(QApplication::activeModalWidget());
            ASSERT_TRUE(style);
            style->titleBarBox()->setChecked(true);
            style->heightEdit()->setText(QStringLiteral("120"));
            style->slider()->setValue(30);
            style->okButton()->click();
        });
        dlg->OnAlbumStyle();
    });
    EXPECT_EQ(replaces, 1);
    const ProfileFile f = ini();
    EXPECT_EQ(f.readInt("Settings", "AlbumTitleBar", -1), 1);
    EXPECT_EQ(f.readInt("Settings", "ThumbnailHeight", -1), 120);
    EXPECT_EQ(f.readInt("Settings", "AlbumToumeido", -1), 30);
}

// The placement, the tray switch, the print settings and a transparency write-back still due.
TEST_F(SettingsWritesTest, TheEndWritesItsKeysInOneReplace)
{
    writeIni("[Hyouji]\nToumeido=30\n[Insatsu]\nHaishokuBango=0\n");
    open();
    dlg->m_settings.HaishokuBango = 2;
    ProfileFile(dir.file("Hiyomi.INI")).writeString("Hyouji", "Toumeido", "0");
    dlg->SetTimer(CHiyomiDlg::TIMER_RESTORE_TOUMEIDO, 900);
    EXPECT_EQ(replacesDuring([this] { dlg->reject(); }), 1);
    const ProfileFile f = ini();
    EXPECT_TRUE(f.hasKey("Settings", "WindowLeft"));
    EXPECT_TRUE(f.hasKey("Settings", "WindowHeight"));
    EXPECT_TRUE(f.hasKey("Settings", "TrayIcon"));
    EXPECT_EQ(f.readInt("Insatsu", "HaishokuBango", -1), 2);
    EXPECT_TRUE(f.hasKey("Insatsu", "CharSet"));
    EXPECT_EQ(f.readInt("Hyouji", "Toumeido", -1), 30);
}
