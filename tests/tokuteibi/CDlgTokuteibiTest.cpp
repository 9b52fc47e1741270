/*
 * Tests the specific-day dialog, whose date panel and weekday panel share one window, by driving
 * its lists, fields and buttons as a user would. It checks the keys written to the settings
 * section, the rows written to the data file and its mirror, and what the lists and swatches show.
 * The TokuteibiDialog fixture gives each test a temporary folder, a header-only data file, a
 * message box recorder and a fresh dialog, and setSection seeds registered days before open(). The
 * period dialog opens modally, so a test queues its answer with onNextModal before the click that
 * opens it. Colour answers come from a ColourScript that lives for the whole test.
 */
#include "tokuteibi/CDlgTokuteibi.h"

#include "dialogs/CDlgFontRichEdit.h"
#include "platform/Choosers.h"
#include "platform/HelpViewer.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "records/DataFileGuard.h"
#include "records/Words.h"
#include "tests/common/DarkPalette.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tests/platform/HeaderArrow.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>

using E = TokuteibiEntry;

namespace {

// Answers the colour chooser from a script (nothing = cancelled).
class ColourScript
{
public:
    // Installs a handler for every colour chooser call and keeps the previous one, which the
    // destructor puts back. Each call adds one to asked and takes the next scripted answer. Once
    // the script is empty the answer is std::nullopt, which the dialog treats as a cancel.
    ColourScript()
    {
        m_previous = choosers::setColourHandler([this](QWidget *, const QColor &) {
            ++asked;
            std::optional<QColor> a;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            return a;
        });
    }
    ~ColourScript() { choosers::setColourHandler(std::move(m_previous)); }
    std::deque<std::optional<QColor>> answers;
    int asked = 0;

private:
    choosers::ColourHandler m_previous;
};

// Typing text, Japanese included (QTest's key clicks know only ASCII keys).
void typeText(QWidget *w, const QString &text)
{
    // Each character is sent as its own press and release with key code 0 and the character as
    // text, so the widget inserts it as typed input.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// A user's choice in a drop-down list: the item becomes current and the list reports it.
void pick(QComboBox *list, int index)
{
    // activated is emitted by hand because setCurrentIndex does not send it, and the dialog reacts
    // to activated.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Runs fn on the next modal dialog that opens (it must close it).
template <typename Fn> void onNextModal(Fn fn)
{
    // The timer fires inside the event loop of the modal dialog opened by the next click, so fn
    // finds that dialog as the active modal widget. A failing ASSERT here leaves only the lambda.
    QTimer::singleShot(0, [fn] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        fn(w);
    });
}

class TokuteibiDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before every test, so that what an earlier test left in it does not apply to
        // this folder.
        datafileguard::clearAll();
        // The data file starts with its header line alone, so every record in it comes from the
        // test.
        dir.writeText("Hiyomi.CSV", "年,月,日,プレーン記事,画像パス\n");
        dlg.m_appFolder = dir.path();
        dlg.m_FilePath = dir.modelPath("Hiyomi.CSV");
        // Registration tests compare mirror with m_records after a write.
        dlg.m_recordsMirror = &mirror;
    }
    void TearDown() override { dlg.hide(); }

    void open() { dlg.show(); }

    // Writes each value under its key name in order, 00 first, and reads the section back into the
    // dialog's tables. Each entry then gets the article 記事 plus its index, so a test can tell from
    // the field which entry is shown.
    void setSection(std::initializer_list<const char *> values)
    {
        ProfileFile ini = dlg.m_model.settings();
        int i = 0;
        for (const char *v : values)
            ini.writeString(tokuteibi::sectionName(dlg.m_FilePath), tokuteibi::keyName(i++), sjisRaw(v));
        tokuteibi::readSection(ini, dlg.m_FilePath, dlg.m_tokuteibiTable, dlg.m_jogaiTable);
        for (int k = 0; k < dlg.m_tokuteibiTable.count(); ++k)
            dlg.m_tokuteibiTable[k][E::Plain] = sjisRaw("記事") + std::to_string(k);
    }

    void typeDate(const QString &article) { typeText(dlg.dateArticle(), article); }

    QStringList column(QTreeWidget *list, int c) const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }

    bool enabled(int id) const { return dlg.control(id)->isEnabled(); }

    TempDir dir;
    MessageRecorder boxes;
    RecordTable mirror;
    CDlgTokuteibi dlg;
};

} // namespace

TEST_F(TokuteibiDialog, OpensEmptyAndTypingEnablesRegistrationButNotRelease)
{
    open();
    EXPECT_EQ(dlg.dateList()->topLevelItemCount(), 0);
    EXPECT_EQ(dlg.weekdayList2()->topLevelItemCount(), 0);
    for (int id :
        { CDlgTokuteibi::IDC_DATE_PERIOD, CDlgTokuteibi::IDC_WEEKDAY_PERIOD, CDlgTokuteibi::IDC_DATE_REGISTER,
            CDlgTokuteibi::IDC_WEEKDAY_REGISTER, CDlgTokuteibi::IDC_DATE_RELEASE,
            CDlgTokuteibi::IDC_WEEKDAY_RELEASE, CDlgTokuteibi::IDC_DATE_SWATCH })
        EXPECT_FALSE(enabled(id)) << id;
    // A day without a colour shows the mark ! in its swatch.
    EXPECT_EQ(dlg.dateSwatch()->text(), QStringLiteral("!"));
    EXPECT_EQ(dlg.yearList()->currentText(), QStringLiteral(u"毎年"));
    EXPECT_EQ(dlg.monthList()->currentText(), QStringLiteral(u"毎月"));
    // 毎月 offers 32 days, the 32nd being 月末.
    EXPECT_EQ(dlg.dayList()->count(), 32);

    // Typing an article enables registration, the period command and the shift radios; release
    // still needs a registered day.
    typeDate(QStringLiteral(u"給料日"));
    EXPECT_TRUE(enabled(CDlgTokuteibi::IDC_DATE_REGISTER));
    EXPECT_TRUE(enabled(CDlgTokuteibi::IDC_DATE_PERIOD));
    EXPECT_TRUE(enabled(CDlgTokuteibi::IDC_SHIFT_UP));
    EXPECT_FALSE(enabled(CDlgTokuteibi::IDC_DATE_RELEASE)); // nothing registered to release yet

    typeText(dlg.weekdayArticle(), QStringLiteral("x"));
    EXPECT_TRUE(enabled(CDlgTokuteibi::IDC_WEEKDAY_REGISTER));
    EXPECT_TRUE(enabled(CDlgTokuteibi::IDC_WEEKDAY_PERIOD));
    EXPECT_FALSE(enabled(CDlgTokuteibi::IDC_WEEKDAY_RELEASE));
}

TEST_F(TokuteibiDialog, TheDayListFollowsYearAndMonthAndNeverKeepsAMissingDay)
{
    open();
    struct Step
    {
        int year; // index, -1 = leave
        int month; // index, -1 = leave
        int days;
    };
    // Indexes are list positions: in the month list 0 is 毎月 and 2 is February.
    const Step steps[] = {
        { -1, 2, 28 }, // 毎年 02
        { 12, -1, 29 }, // 2024 02 (2012 + 12)
        { 13, -1, 28 }, // 2025 02
        { -1, 4, 30 }, // 2025 04
        { -1, 1, 31 }, // 2025 01
        { -1, 0, 32 }, // 毎月: 月末 is offered, and the year went back to 毎年
    };
    // Leap year 2024 gives February 29 days and 2025 gives 28; April gives 30 and January 31.
    for (const Step &s : steps) {
        if (s.year >= 0)
            pick(dlg.yearList(), s.year);
        if (s.month >= 0)
            pick(dlg.monthList(), s.month);
        EXPECT_EQ(dlg.dayList()->count(), s.days) << dlg.yearList()->currentText().toStdString() << " "
                                                  << dlg.monthList()->currentText().toStdString();
    }
    EXPECT_EQ(dlg.yearList()->currentIndex(), 0);
    EXPECT_EQ(dlg.dayList()->itemText(31), QStringLiteral(u"月末"));

    // A concrete year while 毎月 is selected turns the month to 01.
    pick(dlg.yearList(), 5);
    EXPECT_EQ(dlg.monthList()->currentText(), QStringLiteral("01"));
    // m_monthIndex counts January as 0, one below its month list index, since index 0 there is 毎月.
    EXPECT_EQ(dlg.m_monthIndex, 0);

    // The 31st chosen in January does not survive a move to April: it becomes the 30th.
    pick(dlg.dayList(), 30);
    pick(dlg.monthList(), 4);
    EXPECT_EQ(dlg.m_dayIndex, 29);
    EXPECT_EQ(dlg.dayList()->currentText(), QStringLiteral("30"));
}

TEST_F(TokuteibiDialog, EnterClosesAndCtrlEnterBreaksTheLine)
{
    open();
    typeDate(QStringLiteral("a"));
    // Ctrl+Return inserts a line break instead of closing the dialog.
    QTest::keyClick(dlg.dateArticle(), Qt::Key_Return, Qt::ControlModifier);
    typeDate(QStringLiteral("b"));
    EXPECT_EQ(dlg.dateArticle()->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(dlg.isVisible());
    // Return in either field accepts the dialog.
    QTest::keyClick(dlg.weekdayArticle(), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(TokuteibiDialog, RegisteringThroughThePanelWritesTheDayAndListsIt)
{
    ColourScript colours;
    // The only scripted answer, pure red, is taken by the colour button below.
    colours.answers.push_back(QColor(255, 0, 0));
    open();
    // Index 31 is 月末, stored in the key and the data file as day 32.
    pick(dlg.dayList(), 31); // 月末
    typeDate(QStringLiteral(u"給料日"));
    QTest::keyClick(dlg.dateArticle(), Qt::Key_Return, Qt::ControlModifier);
    typeDate(QStringLiteral(u"振込"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_COLOUR), Qt::LeftButton);
    EXPECT_EQ(dlg.dateSwatch()->text(), QString());
    // The down shift appears as d after the day in the key.
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_SHIFT_DOWN), Qt::LeftButton);
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER), Qt::LeftButton);

    const auto keys = dlg.m_model.settings().readSection(tokuteibi::sectionName(dlg.m_FilePath));
    ASSERT_EQ(keys.size(), 1u);
    // The key reads year/month/day and shift/colour. Colours are stored with red in the low byte,
    // so pure red is 255, while pure blue is 16711680 in the colour test below.
    EXPECT_EQ(keys[0].second, sjisRaw("毎年/毎月/32d/255"));
    EXPECT_EQ(
        dir.readBytes("Hiyomi.CSV"), sjis("年,月,日,プレーン記事,画像パス\n毎年,毎月,32,給料日:::振込\n"));
    EXPECT_EQ(mirror, dlg.m_records);
    ASSERT_EQ(dlg.dateList()->topLevelItemCount(), 1);
    EXPECT_EQ(column(dlg.dateList(), 3), QStringList { QStringLiteral(u"月末d") });
    EXPECT_EQ(column(dlg.dateList(), 4), QStringList { QStringLiteral(u"給料日:::振込") });
    // Column 0 carries no text; the day's colour is its background.
    EXPECT_EQ(column(dlg.dateList(), 0), QStringList { QString() });
    EXPECT_EQ(dlg.dateList()->topLevelItem(0)->background(0).color(), QColor(255, 0, 0));
    EXPECT_TRUE(enabled(CDlgTokuteibi::IDC_DATE_RELEASE));

    // Registering again without touching the radios keeps the shift the panel shows.
    typeDate(QStringLiteral("!"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER), Qt::LeftButton);
    EXPECT_EQ(dlg.m_model.settings().readSection(tokuteibi::sectionName(dlg.m_FilePath))[0].second,
        sjisRaw("毎年/毎月/32d/255"));

    // Releasing sets the panel back to 毎年 毎月 01, which is not registered: empty and disabled.
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_RELEASE), Qt::LeftButton);
    EXPECT_EQ(dlg.dateList()->topLevelItemCount(), 0);
    EXPECT_EQ(dlg.dayList()->currentText(), QStringLiteral("01"));
    EXPECT_TRUE(dlg.dateArticle()->toPlainText().isEmpty());
    EXPECT_FALSE(enabled(CDlgTokuteibi::IDC_DATE_REGISTER));
    // The release deletes the only key and raises no message box.
    EXPECT_TRUE(dlg.m_model.settings().readSection(tokuteibi::sectionName(dlg.m_FilePath)).empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TokuteibiDialog, ReleasingADateShowsTheRegisteredMonthlyFirstWithItsShiftColourAndPeriod)
{
    // Two keys: a plain yearly 05/05, and a monthly 1st with shift u, colour 255 and a period.
    setSection({ "毎年/05/05/", "毎年/毎月/01u/255#20240101-20251231" });
    open();
    // Month index 5 is May and day index 4 the 5th, the registered yearly day, whose article 記事0
    // is shown.
    pick(dlg.monthList(), 5);
    pick(dlg.dayList(), 4);
    ASSERT_EQ(dlg.dateArticle()->toPlainText(), QStringLiteral(u"記事0"));

    // Release jumps to 毎年 毎月 01, which is registered, so the panel loads its shift, colour and
    // waiting period and keeps its commands enabled.
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_RELEASE), Qt::LeftButton);
    EXPECT_EQ(dlg.monthList()->currentIndex(), 0);
    EXPECT_EQ(dlg.dayList()->currentText(), QStringLiteral("01"));
    EXPECT_EQ(dlg.dateArticle()->toPlainText(), QStringLiteral(u"記事1"));
    EXPECT_TRUE(static_cast<QRadioButton *>(dlg.control(CDlgTokuteibi::IDC_SHIFT_UP))->isChecked());
    EXPECT_EQ(dlg.m_shift, "u");
    EXPECT_EQ(dlg.m_dateColour, "255");
    EXPECT_EQ(dlg.m_dateSwatchColour, 255u);
    EXPECT_EQ(dlg.m_pendingDatePeriod, "#20240101-20251231");
    EXPECT_EQ(dlg.m_hasDatePeriod, 1);
    for (int id : { CDlgTokuteibi::IDC_DATE_REGISTER, CDlgTokuteibi::IDC_DATE_RELEASE,
             CDlgTokuteibi::IDC_DATE_PERIOD, CDlgTokuteibi::IDC_SHIFT_NONE })
        EXPECT_TRUE(enabled(id)) << id;
    ASSERT_EQ(dlg.dateList()->topLevelItemCount(), 1);
}

TEST_F(TokuteibiDialog, ColourCancelShowsTheNoColourMark)
{
    ColourScript colours;
    // The first click gets pure blue, the second a cancel.
    colours.answers = { QColor(0, 0, 255), std::nullopt };
    open();
    typeText(dlg.weekdayArticle(), QStringLiteral("x"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_COLOUR), Qt::LeftButton);
    // Blue is stored as 0xFF0000, with red in the lowest byte.
    EXPECT_EQ(dlg.m_weekdayColour, std::to_string(0xFF0000));
    EXPECT_EQ(dlg.weekdaySwatch()->text(), QString());
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_COLOUR), Qt::LeftButton);
    EXPECT_EQ(colours.asked, 2);
    // The cancel clears the colour, shows ! on white 0xFFFFFF and disables the swatch.
    EXPECT_TRUE(dlg.m_weekdayColour.empty());
    EXPECT_EQ(dlg.weekdaySwatch()->text(), QStringLiteral("!"));
    EXPECT_EQ(dlg.m_weekdaySwatchColour, 0xFFFFFFu);
    EXPECT_FALSE(dlg.weekdaySwatch()->isEnabled());
}

// The fields and the swatches keep their white (or the page's) background under a dark desktop theme, and so
// keep dark text: typed into an emptied field, and the "!" of a day without a colour.
TEST_F(TokuteibiDialog, UnderADarkDesktopThemeTheTextOnTheFixedBackgroundsIsSeen)
{
    const DarkPalette dark;
    open();
    typeDate(QStringLiteral("toku text"));
    typeText(dlg.weekdayArticle(), QStringLiteral("week text"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER), Qt::LeftButton);
    ASSERT_EQ(dlg.dateList()->topLevelItemCount(), 1);
    ASSERT_TRUE(dlg.dateSwatch()->isEnabled());
    ASSERT_EQ(dlg.dateSwatch()->text(), QStringLiteral("!"));
    EXPECT_GT(darkPixels(dlg.dateSwatch()), 5);
    // Emptied by the release, then typed into again.
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_RELEASE), Qt::LeftButton);
    ASSERT_TRUE(dlg.dateArticle()->toPlainText().isEmpty());
    typeDate(QStringLiteral("again"));
    EXPECT_GT(darkPixels(dlg.dateArticle()->viewport()), 20);
    EXPECT_GT(darkPixels(dlg.weekdayArticle()->viewport()), 20);
}

TEST_F(TokuteibiDialog, HeaderClicksReverseTheListAndStoreTheOrder)
{
    // Three keys in order: a one-off 2024 date, a yearly February day and a monthly day.
    setSection({ "2024/05/05/", "毎年/02/03/", "毎年/毎月/15/" });
    open();
    // With TokuteibiUpward 0 the list shows the keys in reverse, the last one first.
    EXPECT_EQ(dlg.m_TokuteibiUpward, 0);
    EXPECT_EQ(column(dlg.dateList(), 1),
        (QStringList { QStringLiteral(u"毎年"), QStringLiteral(u"毎年"), QStringLiteral("2024") }));
    dlg.dateList()->header()->sectionClicked(6); // any header, also 適用期間
    EXPECT_EQ(column(dlg.dateList(), 1),
        (QStringList { QStringLiteral("2024"), QStringLiteral(u"毎年"), QStringLiteral(u"毎年") }));
    EXPECT_EQ(dlg.m_model.settings().readString("Settings", "TokuteibiUpward"), "1");
    EXPECT_EQ(drawnSortArrow(dlg.dateList()->header()), -1); // up for 1
    dlg.dateList()->header()->sectionClicked(1);
    EXPECT_EQ(dlg.m_model.settings().readString("Settings", "TokuteibiUpward"), "0");
    EXPECT_EQ(drawnSortArrow(dlg.dateList()->header()), 1); // down for 0
}

TEST_F(TokuteibiDialog, SelectingAListedDayShowsItWithItsMonthsDays)
{
    // A one-off date, a yearly January 30th with shift u and colour 16711680, and a weekday entry
    // for 第２ 水曜日, which goes to the weekday list alone.
    setSection({ "2024/05/05/", "毎年/01/30u/16711680", "毎年/第２/03/" });
    open();
    // February is picked first, so the 31 days after the click show the day list was refitted to
    // January.
    pick(dlg.monthList(), 2); // February: 28 days offered
    ASSERT_EQ(dlg.dayList()->count(), 28);

    // Reverse table order: the yearly day is listed first.
    QTreeWidget *list = dlg.dateList();
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    EXPECT_EQ(dlg.monthList()->currentText(), QStringLiteral("01"));
    EXPECT_EQ(dlg.dayList()->count(), 31);
    EXPECT_EQ(dlg.dayList()->currentText(), QStringLiteral("30"));
    EXPECT_EQ(dlg.dateArticle()->toPlainText(), QStringLiteral(u"記事1"));
    EXPECT_TRUE(static_cast<QRadioButton *>(dlg.control(CDlgTokuteibi::IDC_SHIFT_UP))->isChecked());
    EXPECT_EQ(dlg.m_shift, "u");
    EXPECT_EQ(dlg.m_dateColour, "16711680");
    EXPECT_EQ(dlg.dateSwatch()->text(), QString());
    EXPECT_TRUE(enabled(CDlgTokuteibi::IDC_DATE_PERIOD));
    EXPECT_TRUE(enabled(CDlgTokuteibi::IDC_DATE_RELEASE));

    // A one-off day after it: its year is selected, the shift goes back to none, no period command.
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
    // Year index 12 is 2024. One-off days take no shift and no period, so those controls turn off.
    EXPECT_EQ(dlg.yearList()->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(dlg.m_yearIndex, 12);
    EXPECT_TRUE(static_cast<QRadioButton *>(dlg.control(CDlgTokuteibi::IDC_SHIFT_NONE))->isChecked());
    EXPECT_TRUE(dlg.m_shift.empty());
    EXPECT_FALSE(enabled(CDlgTokuteibi::IDC_DATE_PERIOD));
    EXPECT_FALSE(enabled(CDlgTokuteibi::IDC_SHIFT_UP));

    QTreeWidget *weekdays = dlg.weekdayList2();
    ASSERT_EQ(weekdays->topLevelItemCount(), 1);
    EXPECT_EQ(weekdays->topLevelItem(0)->text(2), QStringLiteral(u"水曜日"));
    QTest::mouseClick(weekdays->viewport(), Qt::LeftButton, {},
        weekdays->visualItemRect(weekdays->topLevelItem(0)).center());
    EXPECT_EQ(dlg.weekList()->currentText(), QStringLiteral(u"第２"));
    // Weekday index 3 is 水曜日, stored as 03.
    EXPECT_EQ(dlg.m_weekdayIndex, 3);
    EXPECT_EQ(dlg.weekdayArticle()->toPlainText(), QStringLiteral(u"記事2"));

    // A double click closes the dialog and leaves the month of a one-off day for the main page.
    QTest::mouseDClick(
        list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_yearIndex, 12);
    EXPECT_EQ(dlg.m_monthIndex, 4);
}

TEST_F(TokuteibiDialog, PeriodForADayNotYetRegisteredWaitsForItsRegistration)
{
    open();
    pick(dlg.monthList(), 5); // 毎年 05
    pick(dlg.dayList(), 2); // 03
    typeDate(QStringLiteral(u"憲法記念日"));
    // The day has no key, so m_keyIndex is -1, and the target label names the panel's day.
    onNextModal([](QWidget *w) {
        auto *p = qobject_cast<CDlgTekiyoJogai *>(w);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_keyIndex, -1);
        EXPECT_EQ(p->control(CDlgTekiyoJogai::IDC_TARGET)->property("text").toString(),
            QStringLiteral(u"毎年 05月 03日"));
        // Start year index 12 is 2024, with January 1st and the open end; one exclusion day,
        // 2025-05-03, is added before OK.
        pick(p->combo(CDlgTekiyoJogai::IDC_START_YEAR), 12); // 2024
        pick(p->combo(CDlgTekiyoJogai::IDC_JOGAI_YEAR), 13); // 2025
        pick(p->combo(CDlgTekiyoJogai::IDC_JOGAI_MONTH), 4);
        pick(p->combo(CDlgTekiyoJogai::IDC_JOGAI_DAY), 2);
        QTest::mouseClick(p->control(CDlgTekiyoJogai::IDC_ADD), Qt::LeftButton);
        QTest::mouseClick(p->control(1), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_PERIOD), Qt::LeftButton);
    // The panel says the limits wait for registration, with the day as caption, and writes no key
    // yet.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
        QStringLiteral(u"只今の適用期間・除外日の設定は\nこのあと特定日に登録したとき適用されます"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral(u"毎年 05月 03日"));
    EXPECT_EQ(dlg.m_pendingDatePeriod, "#20240101-21181231");
    EXPECT_EQ(dlg.m_pendingJogaibi, ";20250503");
    EXPECT_TRUE(dlg.m_model.settings().readSection(tokuteibi::sectionName(dlg.m_FilePath)).empty());

    // Registering applies the waiting period and exclusion day to the new key.
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER), Qt::LeftButton);
    const auto keys = dlg.m_model.settings().readSection(tokuteibi::sectionName(dlg.m_FilePath));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].second, sjisRaw("毎年/05/03/#20240101-21181231;20250503"));
    EXPECT_EQ(column(dlg.dateList(), 5), QStringList { QStringLiteral(u"有") });
    // 有 marks a day with limits, and the period is shown as slashed dates.
    EXPECT_EQ(column(dlg.dateList(), 6), QStringList { QStringLiteral("2024/01/01-2118/12/31") });
    // The exclusion days went into that day; they do not wait for the next one.
    EXPECT_TRUE(dlg.m_pendingJogaibi.empty());
    // The day's exclusion index row holds its month, its day and its exclusion string.
    EXPECT_EQ(dlg.m_jogaiTable[0], (JogaiRow { "05", "03", ";20250503" }));
}

TEST_F(TokuteibiDialog, PeriodOfARegisteredDayRewritesItsKeyWithTheStoredColour)
{
    ColourScript colours;
    colours.answers.push_back(QColor(0, 0, 255));
    // Key 00 is a monthly 15th with shift u, colour 255 and excluded February; key 01, a weekly
    // Sunday, is written straight to the file.
    setSection({ "毎年/毎月/15u/255*02" });
    dlg.m_model.settings().writeString(
        tokuteibi::sectionName(dlg.m_FilePath), "01", sjisRaw("毎年/毎週/00/"));
    open();
    pick(dlg.dayList(), 14);
    ASSERT_EQ(dlg.dateArticle()->toPlainText(), QStringLiteral(u"記事0"));
    // A colour and shift shown in the panel but not registered must not reach the key.
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_COLOUR), Qt::LeftButton);
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_SHIFT_NONE), Qt::LeftButton);
    onNextModal([](QWidget *w) {
        auto *p = qobject_cast<CDlgTekiyoJogai *>(w);
        ASSERT_NE(p, nullptr);
        // The day has a key, so the dialog edits it in place: m_keyIndex is 0 and the stored
        // February is ticked and changeable.
        EXPECT_EQ(p->m_keyIndex, 0);
        EXPECT_TRUE(p->monthBox(2)->isChecked());
        EXPECT_TRUE(p->monthBox(2)->isEnabled());
        p->monthBox(12)->setChecked(true);
        QTest::mouseClick(p->control(1), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_PERIOD), Qt::LeftButton);
    // A registered day gets no waiting message. Its key is rewritten at once as *02*12 with u and
    // 255 kept, and key 01 stays.
    EXPECT_TRUE(boxes.boxes.empty());
    const auto keys = dlg.m_model.settings().readSection(tokuteibi::sectionName(dlg.m_FilePath));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].second, sjisRaw("毎年/毎月/15u/255*02*12"));
    EXPECT_EQ(keys[1].second, sjisRaw("毎年/毎週/00/"));
    EXPECT_EQ(dlg.m_tokuteibiTable[0][E::ExcludedMonths], "*02*12");
    EXPECT_EQ(column(dlg.dateList(), 5), QStringList { QStringLiteral(u"有") });
}

TEST_F(TokuteibiDialog, EditMenusFollowTheModeAndTheFieldTheMouseWasLastOver)
{
    open();
    // Collects the command ids of a menu's actions, skipping separators, and deletes the menu,
    // which the caller owns.
    auto actions = [](QMenu *m) {
        QList<int> ids;
        for (QAction *a : m->actions())
            if (!a->isSeparator())
                ids << a->data().toInt();
        delete m;
        return ids;
    };
    // Rich mode adds two commands to the five of plain mode.
    EXPECT_EQ(actions(dlg.buildEditMenu()), (QList<int> { 1717, 1712, 1711, 1715, 1716 }));
    dlg.m_RichMode = 1;
    EXPECT_EQ(actions(dlg.buildEditMenu()), (QList<int> { 1717, 1712, 1711, 1715, 1716, 1713, 1714 }));
    dlg.m_RichMode = 0;

    typeDate(QStringLiteral("date"));
    typeText(dlg.weekdayArticle(), QStringLiteral("week"));
    dlg.m_editTarget = 0;
    dlg.OnEditCommand(CDlgTokuteibi::ID_EDIT_SELECT_ALL); // no field yet: nothing happens
    EXPECT_FALSE(dlg.dateArticle()->textCursor().hasSelection());
    // Moving over the date field and then the weekday field leaves the weekday field, target 2, as
    // the one commands act on.
    QTest::mouseMove(dlg.dateArticle()->viewport());
    QTest::mouseMove(dlg.weekdayArticle()->viewport());
    EXPECT_EQ(dlg.m_editTarget, 2);
    dlg.OnEditCommand(CDlgTokuteibi::ID_EDIT_SELECT_ALL);
    EXPECT_EQ(dlg.weekdayArticle()->textCursor().selectedText(), QStringLiteral("week"));
    // Cut and undo act on the same field, so the cut text comes back.
    dlg.OnEditCommand(CDlgTokuteibi::ID_EDIT_CUT);
    EXPECT_TRUE(dlg.weekdayArticle()->toPlainText().isEmpty());
    dlg.OnEditCommand(CDlgTokuteibi::ID_EDIT_UNDO);
    EXPECT_EQ(dlg.weekdayArticle()->toPlainText(), QStringLiteral("week"));
}

TEST_F(TokuteibiDialog, DecoratingInRichModeCanTakeTheStyleColourAndIsStoredAsRtf)
{
    dlg.m_RichMode = 1;
    // The style colour is a dark green that the check in the font dialog must apply in place of
    // the red chosen there.
    dlg.m_kijiColour = rgbColor(0, 0x40, 0);
    dlg.m_KijiFontSize = 12;
    dlg.m_FilePath = dir.modelPath("Hiyomi.hyrc");
    dir.writeText("Hiyomi.hyrc", "年,月,日,プレーン記事,画像パス,リッチ記事16384\n");
    open();
    typeDate(QStringLiteral(u"祝"));
    // The field takes the article size as the page's cells do: 12 is 181 twips.
    EXPECT_DOUBLE_EQ(dlg.dateArticle()->document()->defaultFont().pointSizeF(), 181 / 20.0);
    QTest::mouseMove(dlg.dateArticle()->viewport());
    // The mouse was last over the date field, so DECORATE_ALL opens the font dialog for it; the
    // dialog is answered with size 20 and the style colour.
    onNextModal([](QWidget *w) {
        auto *f = qobject_cast<CDlgFontRichEdit *>(w);
        ASSERT_NE(f, nullptr);
        f->sizeList()->setCurrentText(QStringLiteral("20"));
        f->colourList()->setCurrentIndex(9); // red, overridden by the check below
        f->useStyleColourBox()->setChecked(true);
        f->accept();
    });
    dlg.OnEditCommand(CDlgTokuteibi::ID_EDIT_DECORATE_ALL);
    // Decorating the whole text leaves no selection behind.
    EXPECT_FALSE(dlg.dateArticle()->textCursor().hasSelection());
    // A chosen size becomes twips as the main window's decoration makes them: 20 is 300 twips.
    QTextCursor c(dlg.dateArticle()->document());
    // One step from the start puts the cursor after the first character, so the format read is
    // that character's.
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().fontPointSize(), 15.0);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0x40, 0));

    // Cancelling leaves the text as it was.
    onNextModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    dlg.OnEditCommand(CDlgTokuteibi::ID_EDIT_DECORATE_ALL);
    c = QTextCursor(dlg.dateArticle()->document());
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().fontPointSize(), 15.0);

    // Registering stores the plain text in field 3 and the RTF in field 5. The RTF starts with the
    // RTF header, holds no CR LF and equals the entry's Rich field.
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER), Qt::LeftButton);
    ASSERT_EQ(dlg.m_records.count(), 1);
    EXPECT_EQ(dlg.m_records[0][3], sjisRaw("祝"));
    EXPECT_EQ(dlg.m_records[0][5].rfind("{\\rtf", 0), 0u);
    EXPECT_EQ(dlg.m_records[0][5].find("\r\n"), std::string::npos);
    EXPECT_EQ(dlg.m_tokuteibiTable[0][E::Rich], dlg.m_records[0][5]);
}

TEST_F(TokuteibiDialog, F1AndTheHelpButtonsShowTheirPages)
{
    // The help pages sit in a help folder of the temporary folder, which stands as the program
    // folder for this test.
    QDir(dir.path()).mkdir(QStringLiteral("help"));
    for (const char *page : { "Tokuteibi.htm", "Tekiyokikan.htm" })
        dir.writeBytes(QStringLiteral("help/") + QLatin1String(page), "<html><body>help</body></html>");
    programinfo::overrideProgramFolder(dir.path());
    open();
    // F1 opens the dialog's page in the help viewer and leaves the dialog open.
    QTest::keyClick(dlg.dateArticle(), Qt::Key_F1);
    ASSERT_NE(helpviewer::currentViewer(), nullptr);
    EXPECT_TRUE(
        helpviewer::currentViewer()->source().toLocalFile().endsWith(QStringLiteral("/help/Tokuteibi.htm")));
    EXPECT_TRUE(dlg.isVisible());

    // The period dialog member is shown on its own, and its help button opens its own page in the
    // same viewer.
    dlg.m_dlgTekiyoJogai.show();
    QTest::mouseClick(dlg.m_dlgTekiyoJogai.control(CDlgTekiyoJogai::IDC_HELP), Qt::LeftButton);
    EXPECT_TRUE(helpviewer::currentViewer()->source().toLocalFile().endsWith(
        QStringLiteral("/help/Tekiyokikan.htm")));
    dlg.m_dlgTekiyoJogai.hide();
    // Closing the viewer and clearing the override keep later tests away from this folder.
    delete helpviewer::currentViewer()->window();
    programinfo::overrideProgramFolder({});
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TokuteibiDialog, WeekdayPanelTakesPendingMonthsAndReleasesBackToWeeklySunday)
{
    // A registered weekly Sunday with the article 記事0.
    setSection({ "毎年/毎週/00/" });
    open();
    EXPECT_EQ(dlg.weekdayArticle()->toPlainText(), QStringLiteral(u"記事0"));
    // Week index 2 is 第２ and weekday 3 is 水曜日; that day is not registered, so the article field
    // empties.
    pick(dlg.weekList(), 2);
    pick(dlg.weekdayList(), 3);
    EXPECT_TRUE(dlg.weekdayArticle()->toPlainText().isEmpty());
    typeText(dlg.weekdayArticle(), QStringLiteral(u"会議"));
    onNextModal([](QWidget *w) {
        auto *p = qobject_cast<CDlgTekiyoJogai *>(w);
        ASSERT_NE(p, nullptr);
        // The dialog knows it serves a weekday and enables the month boxes; August is ticked.
        EXPECT_EQ(p->m_isWeekdayEntry, 1);
        EXPECT_TRUE(p->monthBox(8)->isEnabled());
        p->monthBox(8)->setChecked(true);
        QTest::mouseClick(p->control(1), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_PERIOD), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral(u"第２ 水曜日"));
    // The ticked month waits as *08 until the weekday is registered.
    EXPECT_EQ(dlg.m_pendingJogaiTsuki, "*08");

    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_REGISTER), Qt::LeftButton);
    const std::string section = tokuteibi::sectionName(dlg.m_FilePath);
    // The new key follows the weekly Sunday: 第２ with 03 for Wednesday and excluded August.
    EXPECT_EQ(dlg.m_model.settings().readString(section, "01"), sjisRaw("毎年/第２/03/*08"));
    EXPECT_TRUE(dlg.m_pendingJogaiTsuki.empty());
    EXPECT_EQ(
        column(dlg.weekdayList2(), 1), (QStringList { QStringLiteral(u"毎週"), QStringLiteral(u"第２") }));
    EXPECT_EQ(column(dlg.weekdayList2(), 4), (QStringList { QString(), QStringLiteral(u"有") }));

    // Release deletes key 01 and jumps back to 毎週 日曜日, which is still registered, so its article
    // and the release command return. The record added by the registration is gone again.
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_RELEASE), Qt::LeftButton);
    EXPECT_EQ(dlg.m_model.settings().readSection(section).size(), 1u);
    EXPECT_EQ(dlg.weekList()->currentText(), QStringLiteral(u"毎週"));
    EXPECT_EQ(dlg.weekdayList()->currentText(), QStringLiteral(u"日曜日"));
    EXPECT_EQ(dlg.weekdayArticle()->toPlainText(), QStringLiteral(u"記事0"));
    EXPECT_TRUE(enabled(CDlgTokuteibi::IDC_WEEKDAY_RELEASE));
    EXPECT_EQ(dlg.weekdayList2()->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.m_records.count(), 0);
}

namespace {

// Runs the period dialog of a panel and adds one exclusion day (and ticks excluded months) before OK.
void runPeriodAdding(CDlgTokuteibi &dlg, int periodButton, int year, int month, int day,
    std::initializer_list<int> months = {})
{
    // The months are copied into a vector that the lambda captures by value.
    std::vector<int> ticks(months);
    onNextModal([=](QWidget *w) {
        auto *p = qobject_cast<CDlgTekiyoJogai *>(w);
        ASSERT_NE(p, nullptr);
        // Indexes count from 2012, January and the 1st, as in the period dialog tests.
        pick(p->combo(CDlgTekiyoJogai::IDC_JOGAI_YEAR), year - 2012);
        pick(p->combo(CDlgTekiyoJogai::IDC_JOGAI_MONTH), month - 1);
        pick(p->combo(CDlgTekiyoJogai::IDC_JOGAI_DAY), day - 1);
        QTest::mouseClick(p->control(CDlgTekiyoJogai::IDC_ADD), Qt::LeftButton);
        for (int m : ticks)
            p->monthBox(m)->setChecked(true);
        QTest::mouseClick(p->control(1), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.control(periodButton), Qt::LeftButton);
}

} // namespace

TEST_F(TokuteibiDialog, LimitsSetForOneDayNeverReachAnother)
{
    setSection({ "毎年/毎月/15/" });
    const std::string section = tokuteibi::sectionName(dlg.m_FilePath);
    open();

    // OK for a registered day: its key takes the limits, and nothing waits for the next registration.
    pick(dlg.dayList(), 14);
    // The 15th has a key, so exclusion 2026-12-15 and months 02 and 08 go straight into key 00.
    runPeriodAdding(dlg, CDlgTokuteibi::IDC_DATE_PERIOD, 2026, 12, 15, { 2, 8 });
    EXPECT_EQ(dlg.m_model.settings().readString(section, "00"), sjisRaw("毎年/毎月/15/;20261215*02*08"));
    EXPECT_TRUE(dlg.m_pendingJogaibi.empty());
    EXPECT_TRUE(dlg.m_pendingJogaiTsuki.empty());
    // A new day in the other panel, whose lists did not move, gets none of them.
    typeText(dlg.weekdayArticle(), QStringLiteral(u"日曜"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_REGISTER), Qt::LeftButton);
    // The new weekly Sunday key carries none of the 15th's limits.
    EXPECT_EQ(dlg.m_model.settings().readString(section, "01"), sjisRaw("毎年/毎週/00/"));

    // Limits for a weekday not yet registered wait for that day only: a new date day registered meanwhile
    // gets none, and a release in the date panel leaves them waiting.
    pick(dlg.weekdayList(), 6);
    typeText(dlg.weekdayArticle(), QStringLiteral(u"土曜"));
    // Saturday, weekday 6, is not registered, so exclusion 2027-01-02 and March wait for it.
    runPeriodAdding(dlg, CDlgTokuteibi::IDC_WEEKDAY_PERIOD, 2027, 1, 2, { 3 });
    ASSERT_EQ(dlg.m_pendingJogaibi, ";20270102");
    pick(dlg.dayList(), 19);
    typeDate(QStringLiteral(u"二十日"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER), Qt::LeftButton);
    // The 20th, registered meanwhile, takes key 01 and none of Saturday's limits; Saturday then
    // lands at key 03 with them.
    EXPECT_EQ(dlg.m_model.settings().readString(section, "01"), sjisRaw("毎年/毎月/20/"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_REGISTER), Qt::LeftButton);
    EXPECT_EQ(dlg.m_model.settings().readString(section, "03"), sjisRaw("毎年/毎週/06/;20270102*03"));
    EXPECT_TRUE(dlg.m_pendingJogaibi.empty());

    pick(dlg.weekdayList(), 5);
    typeText(dlg.weekdayArticle(), QStringLiteral(u"金曜"));
    // Friday's limits wait while the 20th is released, and Friday then lands at key 02 with them.
    runPeriodAdding(dlg, CDlgTokuteibi::IDC_WEEKDAY_PERIOD, 2027, 1, 1, { 4 });
    pick(dlg.dayList(), 19);
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_RELEASE), Qt::LeftButton);
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_REGISTER), Qt::LeftButton);
    EXPECT_EQ(dlg.m_model.settings().readString(section, "02"), sjisRaw("毎年/毎週/05/;20270101*04"));
}

TEST_F(TokuteibiDialog, AReleaseKeepsTheLimitsWaitingForADayOfTheOtherPanel)
{
    const std::string section = tokuteibi::sectionName(dlg.m_FilePath);
    // A weekday waits for its registration while the registered month end is released.
    setSection({ "毎年/毎月/32/" });
    open();
    pick(dlg.weekList(), 2); // 第２
    pick(dlg.weekdayList(), 3); // 水曜日
    typeText(dlg.weekdayArticle(), QStringLiteral(u"会議"));
    // The second Wednesday's limits wait while the month end, the only key, is released.
    runPeriodAdding(dlg, CDlgTokuteibi::IDC_WEEKDAY_PERIOD, 2024, 5, 8, { 3 });
    pick(dlg.dayList(), 31); // 月末
    ASSERT_TRUE(enabled(CDlgTokuteibi::IDC_DATE_RELEASE));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_RELEASE), Qt::LeftButton);
    ASSERT_TRUE(dlg.m_model.settings().readSection(section).empty());
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_REGISTER), Qt::LeftButton);
    // The weekday then becomes key 00, with exclusion 2024-05-08 and March.
    EXPECT_EQ(dlg.m_model.settings().readString(section, "00"), sjisRaw("毎年/第２/03/;20240508*03"));

    // A date day waits while the registered weekly Sunday is released.
    pick(dlg.weekList(), 0);
    pick(dlg.weekdayList(), 0);
    typeText(dlg.weekdayArticle(), QStringLiteral(u"日曜"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_REGISTER), Qt::LeftButton);
    pick(dlg.monthList(), 5); // 05
    pick(dlg.dayList(), 2); // 03
    typeDate(QStringLiteral(u"憲法記念日"));
    // Limits now wait for the unregistered 05/03 while the just-registered weekly Sunday is
    // released.
    runPeriodAdding(dlg, CDlgTokuteibi::IDC_DATE_PERIOD, 2025, 5, 3, { 4 });
    pick(dlg.weekList(), 0);
    pick(dlg.weekdayList(), 0);
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_RELEASE), Qt::LeftButton);
    EXPECT_EQ(dlg.m_model.settings().readString(section, "00"), sjisRaw("毎年/第２/03/;20240508*03"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER), Qt::LeftButton);
    // The date registers at key 00 with its waiting exclusion day and April.
    EXPECT_EQ(dlg.m_model.settings().readString(section, "00"), sjisRaw("毎年/05/03/;20250503*04"));
}

TEST_F(TokuteibiDialog, LimitsForASecondUnregisteredDaySayWhoseLimitsTheyReplace)
{
    const std::string section = tokuteibi::sectionName(dlg.m_FilePath);
    open();
    pick(dlg.monthList(), 5);
    pick(dlg.dayList(), 2);
    typeDate(QStringLiteral(u"憲法記念日"));
    // Limits for 05/03 wait, then limits set for 第２ 水曜日 replace them.
    runPeriodAdding(dlg, CDlgTokuteibi::IDC_DATE_PERIOD, 2025, 5, 3);
    pick(dlg.weekList(), 2);
    pick(dlg.weekdayList(), 3);
    typeText(dlg.weekdayArticle(), QStringLiteral(u"会議"));
    runPeriodAdding(dlg, CDlgTokuteibi::IDC_WEEKDAY_PERIOD, 2024, 5, 8);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].caption, QStringLiteral(u"第２ 水曜日"));
    EXPECT_EQ(boxes.boxes[1].text,
        QStringLiteral(u"只今の適用期間・除外日の設定は\nこのあと特定日に登録したとき適用されます\n\n"
                       u"先に 毎年 05月 03日 に設定した適用期間・除外日・除外月は取り消されました"));
    QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER), Qt::LeftButton);
    // So 05/03 registers without any limit.
    EXPECT_EQ(dlg.m_model.settings().readString(section, "00"), sjisRaw("毎年/05/03/"));
}

TEST_F(TokuteibiDialog, ThePeriodDialogShowsTheDaysOwnExclusionDaysForAnyNumberOfDays)
{
    // 21 monthly days with an exclusion day each: the index has room for 20 of them.
    std::vector<std::string> values;
    // 21 monthly days, each excluding the same day of January 2027, are written as keys 00 to 20.
    for (int d = 1; d <= 21; ++d) {
        char v[64];
        std::snprintf(v, sizeof v, "毎年/毎月/%02d/;202701%02d", d, d);
        values.push_back(v);
    }
    ProfileFile ini = dlg.m_model.settings();
    const std::string section = tokuteibi::sectionName(dlg.m_FilePath);
    for (int i = 0; i < 21; ++i)
        ini.writeString(section, tokuteibi::keyName(i), sjisRaw(values[static_cast<std::size_t>(i)].c_str()));
    tokuteibi::readSection(ini, dlg.m_FilePath, dlg.m_tokuteibiTable, dlg.m_jogaiTable);
    for (int k = 0; k < 21; ++k)
        dlg.m_tokuteibiTable[k][E::Plain] = sjisRaw("記事");
    // A row left in the index by a day released earlier (the 25th has no entry).
    dlg.m_jogaiTable[19] = JogaiRow { words::kEveryMonth, "25", ";20270125" };
    open();

    struct Case
    {
        int day;
        std::string shown;
    };
    // The 21st has no row in the index, yet its own exclusion day shows. The 1st shows its own.
    // The unregistered 25th shows none despite the stale row.
    for (const Case &c : { Case { 21, ";20270121" }, Case { 1, ";20270101" }, Case { 25, "" } }) {
        SCOPED_TRACE(c.day);
        pick(dlg.dayList(), c.day - 1);
        // The 25th needs an article before the period command is enabled.
        if (c.day == 25)
            typeDate(QStringLiteral(u"二十五日"));
        std::string shown = "unset";
        onNextModal([&shown](QWidget *w) {
            auto *p = qobject_cast<CDlgTekiyoJogai *>(w);
            ASSERT_NE(p, nullptr);
            shown = p->m_jogaibi;
            QTest::mouseClick(p->control(1), Qt::LeftButton);
        });
        QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_PERIOD), Qt::LeftButton);
        EXPECT_EQ(shown, c.shown);
        // The unregistered 25th raises the waiting message, so clearing the recorder keeps the
        // cases apart.
        boxes.boxes.clear();
    }
    // OK without a change keeps what the 21st day stored.
    EXPECT_EQ(ini.readString(section, "20"), sjisRaw("毎年/毎月/21/;20270121"));
    EXPECT_EQ(dlg.m_tokuteibiTable[20][E::Exclusions], ";20270121");
}

TEST_F(TokuteibiDialog, MovingToADayWithoutAColourShowsTheMarkAlone)
{
    ColourScript colours;
    // The 15th carries colour 255.
    setSection({ "毎年/毎月/15/255" });
    open();
    pick(dlg.dayList(), 14);
    ASSERT_EQ(dlg.m_dateSwatchColour, 255u);
    // Index 15 is the unregistered 16th. Once an article is typed, its swatch is enabled and shows
    // ! on white, not the 15th's colour.
    pick(dlg.dayList(), 15);
    typeDate(QStringLiteral(u"十六日"));
    EXPECT_TRUE(dlg.dateSwatch()->isEnabled());
    EXPECT_EQ(dlg.dateSwatch()->text(), QStringLiteral("!"));
    EXPECT_EQ(dlg.m_dateSwatchColour, 0xFFFFFFu);
    EXPECT_EQ(dlg.dateSwatch()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
}
