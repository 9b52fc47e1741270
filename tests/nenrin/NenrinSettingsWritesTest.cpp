// The annual calendar puts the keys it writes together into the settings file in one replace.
#include "nenrin/CNenrinDlg.h"
#include "tests/common/ReplaceCounter.h"
#include "tests/nenrin/NenrinFixture.h"

#include <QLineEdit>
#include <QTest>

TEST_F(NenrinFixture, NenrinWritesItsPlaceAndItsEndsKeysInOneReplaceEach)
{
    m_dir.writeBytes("Hiyomi.INI", "[YearCalPos]\r\nYearCalLeft=6\r\nYearCalTop=6\r\nYearCalSize=0\r\n");
    auto dlg = std::make_unique<CNenrinDlg>();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    {
        // A move by the window manager, once it has settled: left and top.
        ReplaceCounter replaces(m_dir.file("Hiyomi.INI"));
        dlg->move(30, 40);
        EXPECT_TRUE(QTest::qWaitFor([this] { return value("YearCalPos", "YearCalTop") == "40"; }, 3000));
        EXPECT_EQ(value("YearCalPos", "YearCalLeft"), "30");
        EXPECT_EQ(replaces.count(), 1);
    }
    {
        // The end: place, size step and both options.
        dlg->move(50, 60);
        dlg->OnBigger();
        QTest::keyClick(dlg.get(), Qt::Key_Control);
        QTest::keyClick(dlg.get(), Qt::Key_Z);
        ReplaceCounter replaces(m_dir.file("Hiyomi.INI"));
        QTest::keyClick(dlg->m_yearEdit, Qt::Key_Escape);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(replaces.count(), 1);
    }
    EXPECT_EQ(value("YearCalPos", "YearCalLeft"), "50");
    EXPECT_EQ(value("YearCalPos", "YearCalTop"), "60");
    EXPECT_EQ(value("YearCalPos", "YearCalSize"), "1");
    EXPECT_EQ(value("YearCalOption", "YearCalZenmen"), "1");
    EXPECT_EQ(value("YearCalOption", "YearCalWareki"), "1");
}
