/*
 * Drives the period and exclusion dialog through its combo boxes, buttons and list, with message
 * boxes recorded instead of shown. It checks what the dialog leaves in m_period, m_jogaibi and
 * m_jogaiTsuki, and in the settings file of a temporary folder. The PeriodDialog fixture gives
 * each test a fresh dialog aimed at a monthly 15th. A test sets the stored fields before show(),
 * which fills the boxes from them, and then clicks control 1 to accept or control 2 to cancel. One
 * test builds its own dialog with an owner window to check which window each message box stands
 * over.
 */
#include "tokuteibi/CDlgTekiyoJogai.h"

#include "platform/ProfileFile.h"
#include "records/Words.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tests/platform/HeaderArrow.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so the
// signal is emitted by hand to run the dialog's handlers.
void pick(QComboBox *list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class PeriodDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dlg.m_appFolder = dir.path();
        dlg.m_FilePath = dir.modelPath("Hiyomi.CSV");
        // The label and the two indexes describe the same day: m_monthIndex -1 is 毎月 and
        // m_dayIndex 14 is the 15th, just as 05月 03日 uses 4 and 2 further down.
        dlg.m_targetLabel = sjisRaw("毎年 毎月 15日");
        dlg.m_monthIndex = -1;
        dlg.m_dayIndex = 14;
    }
    void TearDown() override { dlg.hide(); }

    QComboBox *box(int id) const { return dlg.combo(id); }
    void click(int id) { QTest::mouseClick(dlg.control(id), Qt::LeftButton); }
    // Opens Hiyomi.INI in the temporary folder, the file in which the dialog stores JogaibiUpward
    // and the days' keys.
    ProfileFile settings() const { return ProfileFile(dir.file("Hiyomi.INI")); }
    QStringList listed(int column) const
    {
        QStringList out;
        for (int i = 0; i < dlg.jogaiList()->topLevelItemCount(); ++i)
            out << dlg.jogaiList()->topLevelItem(i)->text(column);
        return out;
    }
    // The exclusion boxes are indexed from 2012, January and the 1st. For example, 2025-05-05
    // picks year index 13, month index 4 and day index 4.
    void showExclusion(int year, int month, int day)
    {
        pick(box(CDlgTekiyoJogai::IDC_JOGAI_YEAR), year - 2012);
        pick(box(CDlgTekiyoJogai::IDC_JOGAI_MONTH), month - 1);
        pick(box(CDlgTekiyoJogai::IDC_JOGAI_DAY), day - 1);
    }

    TempDir dir;
    MessageRecorder boxes;
    CDlgTekiyoJogai dlg;
};

} // namespace

TEST_F(PeriodDialog, AStoredPeriodToTheOpenEndComesBackUnchanged)
{
    dlg.m_hasPeriod = 1;
    // A stored period is # followed by two eight-digit dates joined by a dash. The end 21181231
    // appears as 最後 with 12 and 31, and the end month box is disabled for it.
    dlg.m_period = "#20240301-21181231";
    dlg.show();
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_START_YEAR)->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_START_MONTH)->currentText(), QStringLiteral("03"));
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_END_YEAR)->currentText(), QStringLiteral(u"最後"));
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_END_MONTH)->currentText(), QStringLiteral("12"));
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_END_DAY)->currentText(), QStringLiteral("31"));
    EXPECT_FALSE(box(CDlgTekiyoJogai::IDC_END_MONTH)->isEnabled());
    EXPECT_TRUE(dlg.control(CDlgTekiyoJogai::IDC_REMOVE_PERIOD)->isEnabled());
    // Control 1 accepts; an untouched period must come back character for character.
    click(1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_period, "#20240301-21181231");
}

TEST_F(PeriodDialog, TheFullRangeStoresNoPeriodAndAnEndBeforeTheStartIsRefused)
{
    dlg.m_hasPeriod = 1;
    dlg.m_period = "#20240301-20250101";
    dlg.show();
    // Removing the period sets the full range, and OK then stores no period at all.
    click(CDlgTekiyoJogai::IDC_REMOVE_PERIOD);
    click(1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.m_period.empty());

    // Reopened with no period, the removal command has nothing to remove.
    dlg.m_hasPeriod = 0;
    dlg.m_period.clear();
    dlg.show();
    EXPECT_FALSE(dlg.control(CDlgTekiyoJogai::IDC_REMOVE_PERIOD)->isEnabled());
    pick(box(CDlgTekiyoJogai::IDC_START_YEAR), 12); // 2024-01-01
    pick(box(CDlgTekiyoJogai::IDC_END_YEAR), 10); // 2023
    pick(box(CDlgTekiyoJogai::IDC_END_MONTH), 11);
    pick(box(CDlgTekiyoJogai::IDC_END_DAY), 30); // 2023-12-31
    click(1);
    // An end of 2023-12-31 before a start of 2024-01-01 raises exactly one warning box, and the
    // dialog stays open.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
        QStringLiteral(u"適用期間の終わりが始めより若い年月日になっています。\n修正してください。"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral(u"ご注意"));
    EXPECT_TRUE(dlg.isVisible());

    pick(box(CDlgTekiyoJogai::IDC_END_YEAR), 11); // 2024-12-31, then equal bounds
    pick(box(CDlgTekiyoJogai::IDC_END_MONTH), 0);
    pick(box(CDlgTekiyoJogai::IDC_END_DAY), 0);
    click(1);
    // Equal bounds are accepted: the dialog closes and both dates are 20240101.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_period, "#20240101-20240101");
}

TEST_F(PeriodDialog, DayBoxesFitTheirMonth)
{
    dlg.show();
    pick(box(CDlgTekiyoJogai::IDC_END_YEAR), 10); // 2023
    pick(box(CDlgTekiyoJogai::IDC_END_MONTH), 1); // February: the 31st becomes the 28th
    // The end day was the 31st, and February 2023 has 28 days, so both the count and the current
    // day become 28.
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_END_DAY)->count(), 28);
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_END_DAY)->currentText(), QStringLiteral("28"));
    pick(box(CDlgTekiyoJogai::IDC_END_YEAR), 11); // 2024: a leap year
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_END_DAY)->count(), 29);
    pick(box(CDlgTekiyoJogai::IDC_END_MONTH), 2); // March brings 29 to 31 back
    EXPECT_EQ(items(box(CDlgTekiyoJogai::IDC_END_DAY)).mid(28), (QStringList { "29", "30", "31" }));
    pick(box(CDlgTekiyoJogai::IDC_END_MONTH), 1);
    pick(box(CDlgTekiyoJogai::IDC_END_YEAR), 23); // 最後 shows 12 and 31 again
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_END_DAY)->currentText(), QStringLiteral("31"));
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_END_MONTH)->currentText(), QStringLiteral("12"));

    // Before any fitting a day box holds 31 days: the 31st chosen for April becomes the 30th.
    dlg.hide();
    dlg.m_hasPeriod = 1;
    dlg.m_period = "#20240415-21181231";
    dlg.show();
    // A stored April start still leaves 31 start days when shown, because the month's limit
    // applies only once a day is picked.
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_START_DAY)->count(), 31);
    // Index 30 is the 31st, which April lacks, so the start day is stored and shown as 30.
    pick(box(CDlgTekiyoJogai::IDC_START_DAY), 30);
    EXPECT_EQ(dlg.m_startDay, 30);
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_START_DAY)->currentText(), QStringLiteral("30"));
}

TEST_F(PeriodDialog, ExclusionDaysStayInDateOrderUpToTwenty)
{
    dlg.show();
    // With no exclusion days the year box shows なし, and DELETE has nothing to act on.
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_JOGAI_YEAR)->currentText(), QStringLiteral(u"なし"));
    EXPECT_FALSE(dlg.control(CDlgTekiyoJogai::IDC_DELETE)->isEnabled());
    showExclusion(2025, 5, 5);
    click(CDlgTekiyoJogai::IDC_ADD);
    showExclusion(2024, 5, 5);
    click(CDlgTekiyoJogai::IDC_ADD);
    showExclusion(2024, 12, 1);
    click(CDlgTekiyoJogai::IDC_ADD);
    // Added in the order 2025, 2024-05, 2024-12, yet stored in ascending date order, each entry
    // being ';' and eight digits.
    EXPECT_EQ(dlg.m_jogaibi, ";20240505;20241201;20250505");
    EXPECT_EQ(listed(1), (QStringList { "05", "12", "05" })); // newest first
    EXPECT_EQ(listed(0), (QStringList { "2025", "2024", "2024" }));

    click(CDlgTekiyoJogai::IDC_ADD); // the same day again
    // The boxes still show 2024-12-01, which is already stored, so the add is refused with a
    // message.
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral(u"この年月日はすでに設定されています") });

    // Removing the middle day keeps the others, and the boxes show the latest remaining one.
    QTreeWidget *list = dlg.jogaiList();
    // Row 1 of the newest-first list is 2024-12-01; selecting it loads it into the boxes for
    // DELETE.
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_JOGAI_MONTH)->currentText(), QStringLiteral("12"));
    click(CDlgTekiyoJogai::IDC_DELETE);
    EXPECT_EQ(dlg.m_jogaibi, ";20240505;20250505");
    EXPECT_EQ(dlg.m_jogaibiCount, 2);
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_JOGAI_YEAR)->currentText(), QStringLiteral("2025"));

    // Two days remain, so 18 more reach the limit of 20. The last add raises the limit message and
    // disables ADD.
    for (int d = 1; d <= 18; ++d) {
        showExclusion(2030, 1, d);
        click(CDlgTekiyoJogai::IDC_ADD);
    }
    EXPECT_EQ(dlg.m_jogaibiCount, 20);
    EXPECT_EQ(boxes.texts().last(), QStringLiteral(u"除外日の設定数上限２０個に達しました"));
    EXPECT_FALSE(dlg.control(CDlgTekiyoJogai::IDC_ADD)->isEnabled());
    click(CDlgTekiyoJogai::IDC_DELETE);
    EXPECT_TRUE(dlg.control(CDlgTekiyoJogai::IDC_ADD)->isEnabled());
    EXPECT_EQ(dlg.m_jogaibiCount, 19);
    click(1);
    // Each stored day takes nine characters, ';' plus YYYYMMDD, so 19 days give 171.
    EXPECT_EQ(dlg.m_jogaibi.size(), 19u * 9);
}

// The box raised as the dialog opens stands over the window it opens from (the opening one has no place on
// the screen yet); once the dialog shows, its boxes stand over it.
TEST(PeriodDialogBoxes, TheBoxRaisedAsItOpensStandsOverTheWindowItOpensFrom)
{
    TempDir dir;
    QDialog owner;
    owner.resize(400, 300);
    owner.show();
    // The owner must be on screen first, so that it has a place for the opening box to stand over.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    CDlgTekiyoJogai period(&owner);
    period.m_appFolder = dir.path();
    period.m_FilePath = dir.modelPath("Hiyomi.CSV");
    period.m_targetLabel = sjisRaw("毎年 毎月 15日");
    period.m_monthIndex = -1;
    period.m_dayIndex = 14;
    // Twenty stored days already reach the limit, so show() raises a box before the period dialog
    // itself is exposed.
    for (int d = 1; d <= 20; ++d)
        period.m_jogaibi += ";202401" + std::string(d < 10 ? "0" : "") + std::to_string(d);
    MessageRecorder boxes;
    period.show();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].parent, &owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&period));
    // After a delete, ADD with the boxes as they stand raises a second box, which must belong to
    // the period dialog.
    QTest::mouseClick(period.control(CDlgTekiyoJogai::IDC_DELETE), Qt::LeftButton);
    QTest::mouseClick(period.control(CDlgTekiyoJogai::IDC_ADD), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].parent, &period);
    period.hide();
}

TEST_F(PeriodDialog, TwentyStoredDaysAreAnnouncedAndTheHeaderFlipsTheStoredOrder)
{
    // Builds ;20240101 through ;20240120 with a two-digit day: 20 entries, the limit.
    for (int d = 1; d <= 20; ++d)
        dlg.m_jogaibi += ";202401" + std::string(d < 10 ? "0" : "") + std::to_string(d);
    dlg.show();
    EXPECT_EQ(boxes.texts(), QStringList { QStringLiteral(u"除外日の数が上限に達しました") });
    EXPECT_FALSE(dlg.control(CDlgTekiyoJogai::IDC_ADD)->isEnabled());
    // The boxes show the newest stored day, the 20th, which also heads the list in the default
    // newest-first order.
    EXPECT_EQ(box(CDlgTekiyoJogai::IDC_JOGAI_DAY)->currentText(), QStringLiteral("20"));
    EXPECT_EQ(dlg.jogaiList()->topLevelItem(0)->text(2), QStringLiteral("20"));

    EXPECT_EQ(drawnSortArrow(dlg.jogaiList()->header()), 1); // down for 0: newest first
    // A header click flips the order. JogaibiUpward becomes 1, the arrow points up and the 1st
    // comes first.
    dlg.jogaiList()->header()->sectionClicked(2);
    EXPECT_EQ(settings().readString("Settings", "JogaibiUpward"), "1");
    EXPECT_EQ(drawnSortArrow(dlg.jogaiList()->header()), -1);
    EXPECT_EQ(dlg.jogaiList()->topLevelItem(0)->text(2), QStringLiteral("01"));
    click(2); // cancelling keeps the order setting
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(settings().readString("Settings", "JogaibiUpward"), "1");
}

TEST_F(PeriodDialog, ExcludedMonthsOnlyForMonthlyAndWeekdayDays)
{
    // Flags 0 to 11 stand for January to December, so ticking 0 and 11 is written as *01*12.
    dlg.m_jogaiTsukiFlags[0] = 1;
    dlg.m_jogaiTsukiFlags[11] = 1;
    dlg.show();
    EXPECT_TRUE(dlg.monthBox(1)->isEnabled());
    click(1);
    EXPECT_EQ(dlg.m_jogaiTsuki, "*01*12");

    // For a yearly date with a fixed month the month boxes are disabled, but a month ticked before
    // stays checked and is written.
    dlg.m_targetLabel = sjisRaw("毎年 05月 03日");
    dlg.m_monthIndex = 4;
    dlg.m_dayIndex = 2;
    // With January's flag cleared, only December remains: *12.
    dlg.m_jogaiTsukiFlags[0] = 0;
    dlg.show();
    EXPECT_FALSE(dlg.monthBox(12)->isEnabled());
    EXPECT_TRUE(dlg.monthBox(12)->isChecked());
    click(1);
    EXPECT_EQ(dlg.m_jogaiTsuki, "*12");
}

TEST_F(PeriodDialog, OkRewritesOnlyTheRegisteredDaysKeyKeepingItsStoredColourAndShift)
{
    // Key 01 is the day being edited, with shift d, colour 255 and one exclusion day; key 00 is
    // another day.
    ProfileFile ini = settings();
    const std::string section = tokuteibi::sectionName(dlg.m_FilePath);
    ini.writeString(section, "00", sjisRaw("毎年/10/01/"));
    ini.writeString(section, "01", sjisRaw("毎年/10/15d/255;20240101"));
    dlg.m_targetLabel = sjisRaw("毎年 10月 15日");
    dlg.m_monthIndex = 9;
    dlg.m_dayIndex = 14;
    dlg.m_keyIndex = 1;
    // The dialog's colour and shift radio differ from the stored ones, and the written key must
    // keep d and 255 from the file.
    dlg.m_colour = "65280"; // chosen in the panel, not registered
    dlg.m_shiftRadio = 0;
    dlg.m_jogaibi = ";20240101";
    dlg.show();
    // A start of 2013-01-01 with the open end goes between the colour and the exclusion days, and
    // key 00 is left alone.
    pick(box(CDlgTekiyoJogai::IDC_START_YEAR), 1); // 2013
    click(1);
    EXPECT_EQ(ini.readString(section, "01"), sjisRaw("毎年/10/15d/255#20130101-21181231;20240101"));
    EXPECT_EQ(ini.readString(section, "00"), sjisRaw("毎年/10/01/"));

    // Not registered: nothing is written, the values come back.
    dlg.m_keyIndex = -1;
    // With m_keyIndex -1, OK empties m_period but writes no key: both keys keep what they held.
    dlg.m_monthIndex = 8;
    dlg.show();
    click(CDlgTekiyoJogai::IDC_REMOVE_PERIOD);
    click(1);
    EXPECT_TRUE(dlg.m_period.empty());
    EXPECT_EQ(ini.readSection(section).size(), 2u);
    EXPECT_EQ(ini.readString(section, "01"), sjisRaw("毎年/10/15d/255#20130101-21181231;20240101"));

    // Another program put a day in front while the dialog was open: the day's own key is written, never
    // the one it had when the dialog opened. One that took the day away leaves nothing to write.
    ini.writeString(section, "00", sjisRaw("毎年/09/30/"));
    // The edited day now stands at key 02 while m_keyIndex still says 1. OK must write it at 02
    // and leave 01, a different day, as it was.
    ini.writeString(section, "01", sjisRaw("毎年/10/01/"));
    ini.writeString(section, "02", sjisRaw("毎年/10/15d/255"));
    dlg.m_keyIndex = 1;
    dlg.m_monthIndex = 9;
    dlg.show();
    pick(box(CDlgTekiyoJogai::IDC_START_YEAR), 2); // 2014
    click(1);
    EXPECT_EQ(ini.readString(section, "01"), sjisRaw("毎年/10/01/"));
    // The ;20240101 comes from the m_jogaibi set at the start of this test.
    EXPECT_EQ(ini.readString(section, "02"), sjisRaw("毎年/10/15d/255#20140101-21181231;20240101"));
    // Once the day's key is gone, OK finds no day to write and adds no key.
    ASSERT_TRUE(ini.deleteKey(section, "02"));
    dlg.m_keyIndex = 2;
    dlg.show();
    click(1);
    EXPECT_EQ(ini.readSection(section).size(), 2u);
}
