#include "platform/Colorref.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBox.h"
#include "platform/ProgramInfo.h"

#include "tests/common/MessageRecorder.h"

#include <gtest/gtest.h>

namespace {

TEST(Colorref, ConvertsBothWays)
{
    EXPECT_EQ(toQColor(16711680), QColor(0, 0, 255));
    EXPECT_EQ(toQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(fromQColor(QColor(0, 64, 0)), 0x004000u);
    EXPECT_EQ(colorrefText(rgbColor(0, 0, 255)), "16711680");
}

TEST(MessageBox, RecorderCapturesAndAnswersWithProgramNameAsDefaultCaption)
{
    programinfo::overrideProgramName(QStringLiteral("Hiyomi"));
    MessageRecorder rec;
    rec.answers = {msgbox::IdNo};
    EXPECT_EQ(msgbox::show(QStringLiteral(u"保存しますか？"), {}, msgbox::Buttons::YesNo), msgbox::IdNo);
    EXPECT_EQ(msgbox::showApp(QStringLiteral("x"), QStringLiteral(u"ファイルエラー")), msgbox::IdOk);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("Hiyomi"));
    EXPECT_EQ(rec.boxes[1].caption, QStringLiteral(u"ファイルエラー"));
    EXPECT_EQ(rec.boxes[1].icon, msgbox::Icon::Warning); // the application box adds the exclamation
    programinfo::overrideProgramName({});
}

TEST(ProgramInfo, SettingsFileLivesInTheProgramFolder)
{
    programinfo::overrideProgramFolder(QStringLiteral("/opt/hiyomi"));
    EXPECT_EQ(programinfo::settingsFilePath(), QStringLiteral("/opt/hiyomi/Hiyomi.INI"));
    programinfo::overrideProgramFolder({});
    EXPECT_FALSE(programinfo::programFolder().isEmpty());
}

TEST(DialogUnits, ScaleWithTheFont)
{
    QFont small(QStringLiteral("IPAGothic"));
    small.setPixelSize(12);
    QFont big = small;
    big.setPixelSize(24);
    const DialogUnits a(small), b(big);
    EXPECT_GT(b.x(100), a.x(100));
    EXPECT_GT(b.y(100), a.y(100));
    EXPECT_EQ(a.rect(0, 0, 4, 8).width(), a.baseX());
}

} // namespace
