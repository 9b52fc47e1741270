// How two small dialogs look when drawn: the month jump's closed month list and the specific-day swatch.
#include "mainwnd/CDlgTsukiJump.h"
#include "platform/ProfileFile.h"
#include "records/DataFileGuard.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tokuteibi/CDlgTokuteibi.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Pixels of a widget's drawing that are close to a colour.
int pixelsNear(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue())
                < 60;
        }
    return n;
}

// The month list is a drop-down list: closed, it is one line high, stays clear of the buttons below it
// and shows the month it holds.
TEST(TsukiJumpLook, MonthListIsOneLineHighAndShowsTheMonth)
{
    CDlgTsukiJump dlg;
    dlg.m_month = 9;
    dlg.m_year = 2026;
    dlg.OnInitDialog(nullptr);
    dlg.show();
    QComboBox *list = dlg.monthList();
    EXPECT_EQ(list->height(), list->sizeHint().height());
    EXPECT_LT(list->height(), 2 * list->fontMetrics().height() + 8);
    EXPECT_LE(list->geometry().bottom(), dlg.backButton()->geometry().top());
    EXPECT_LE(list->geometry().bottom(), dlg.height());
    EXPECT_EQ(list->currentText(), QStringLiteral("10"));
    // The dropped list still offers several months at once.
    EXPECT_GE(list->maxVisibleItems(), 3);

    // The month is drawn: dark text on the list's face.
    const QImage img = list->grab().toImage();
    EXPECT_GT(pixelsNear(img, list->palette().color(QPalette::Text)), 5);
    dlg.hide();
}

class SwatchLook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        datafileguard::clearAll();
        dir.writeText("Hiyomi.CSV", "年,月,日,プレーン記事,画像パス\n");
        dlg.m_appFolder = dir.path();
        dlg.m_FilePath = dir.modelPath("Hiyomi.CSV");
        dlg.m_recordsMirror = &mirror;
        // The 1st of every month in red (COLORREF 255).
        ProfileFile ini = dlg.m_model.settings();
        ini.writeString(
            tokuteibi::sectionName(dlg.m_FilePath), tokuteibi::keyName(0), sjisRaw("毎年/毎月/01/255"));
        tokuteibi::readSection(ini, dlg.m_FilePath, dlg.m_tokuteibiTable, dlg.m_jogaiTable);
        dlg.m_tokuteibiTable[0][TokuteibiEntry::Plain] = sjisRaw("給料日");
    }
    void TearDown() override { dlg.hide(); }

    TempDir dir;
    MessageRecorder boxes;
    RecordTable mirror;
    CDlgTokuteibi dlg;
};

// A day with a colour shows a plain swatch of it; a day without one shows the "no colour" mark on a
// disabled field, never over the colour the panel showed last.
TEST_F(SwatchLook, PlainSwatchOfTheColourAndNoColourUnderTheMark)
{
    const QColor red(255, 0, 0);
    dlg.show();
    QLineEdit *swatch = dlg.dateSwatch();
    ASSERT_EQ(dlg.dayList()->currentIndex(), 0);
    EXPECT_TRUE(swatch->isEnabled());
    EXPECT_TRUE(swatch->text().isEmpty());
    const QImage coloured = swatch->grab().toImage();
    EXPECT_GT(pixelsNear(coloured, red), coloured.width() * coloured.height() / 2);

    dlg.dayList()->setCurrentIndex(1);
    emit dlg.dayList()->activated(1);
    EXPECT_FALSE(swatch->isEnabled());
    EXPECT_EQ(swatch->text(), QStringLiteral("!"));
    EXPECT_EQ(pixelsNear(swatch->grab().toImage(), red), 0);

    dlg.dayList()->setCurrentIndex(0);
    emit dlg.dayList()->activated(0);
    EXPECT_TRUE(swatch->text().isEmpty());
    EXPECT_GT(pixelsNear(swatch->grab().toImage(), red), coloured.width() * coloured.height() / 2);
}

} // namespace
