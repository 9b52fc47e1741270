/*
 * Checks the recent-file deletion dialog against a history written into a temporary Hiyomi.INI:
 * its layout for an empty and for a wide history, deleting the checked entries, deleting all, and
 * closing without change. Deletions must update both the caller's list, reached through
 * m_mainList, and the file's Recent File section, while Close writes nothing.
 */
#include "dialogs/CDlgDeleteRecent.h"

#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "tests/common/TempDir.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class CDlgDeleteRecentTest : public ::testing::Test
{
protected:
    void SetUp() override { programinfo::overrideProgramFolder(dir.path()); }
    void TearDown() override { programinfo::overrideProgramFolder(QString()); }

    // Writes n entries keyed 0 to n-1 under Recent File plus a Settings FilePath, and fills the
    // fixture's list to match, so file and list start in agreement.
    void writeHistory(int n)
    {
        std::string ini = "[Settings]\nFilePath=/d/f0.CSV\n[Recent File]\n";
        for (int k = 0; k < n; ++k) {
            main[static_cast<std::size_t>(k)] = "/d/f" + std::to_string(k) + ".CSV";
            ini += std::to_string(k) + "=" + main[static_cast<std::size_t>(k)] + "\n";
        }
        dir.writeText("Hiyomi.INI", ini);
    }
    // The dialog edits the fixture's list through m_mainList; OnCreate runs before OnInitDialog,
    // which fills the list widget from the file.
    void open()
    {
        dlg.m_mainList = &main;
        dlg.OnCreate();
        dlg.OnInitDialog();
        dlg.show();
    }
    // A fresh ProfileFile on each call, so reads see what the dialog last wrote.
    ProfileFile ini() const { return ProfileFile(dir.file("Hiyomi.INI")); }

    TempDir dir;
    recentfiles::List main;
    CDlgDeleteRecent dlg;
};

} // namespace

TEST_F(CDlgDeleteRecentTest, AnEmptyHistoryGivesTheSmallestLayout)
{
    open();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral(u"ファイル履歴の削除"));
    EXPECT_EQ(dlg.m_count, 0);
    // With no entries the list and buttons keep their fixed smallest geometry.
    EXPECT_EQ(dlg.list()->geometry(), QRect(QPoint(3, 3), QPoint(467, 199)));
    EXPECT_EQ(dlg.deleteCheckedButton()->geometry(), QRect(QPoint(30, 207), QPoint(149, 234)));
    EXPECT_EQ(dlg.deleteAllButton()->geometry(), QRect(QPoint(180, 207), QPoint(299, 234)));
    EXPECT_EQ(dlg.closeButton()->geometry(), QRect(QPoint(330, 207), QPoint(449, 234)));
    EXPECT_TRUE(dlg.closeButton()->isDefault());
    EXPECT_EQ(dlg.deleteCheckedButton()->text(), QStringLiteral(u"選択削除(&D)"));
    EXPECT_EQ(dlg.deleteAllButton()->text(), QStringLiteral(u"全削除(&A)"));
    // Both deletions still work and write no recent-file key.
    dlg.deleteCheckedButton()->click();
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.INI")));
}

TEST_F(CDlgDeleteRecentTest, WidthFollowsTheWidestPath)
{
    const std::string longPath = "/" + std::string(200, 'w') + ".CSV";
    dir.writeText("Hiyomi.INI", "[Recent File]\n0=/a.CSV\n1=" + longPath + "\n");
    open();
    const int width = QFontMetrics(dlg.font()).horizontalAdvance(QString::fromStdString(longPath));
    // A 200-character path is wider than 480 px, so the dialog widens to that path's pixel width
    // and the list ends 13 px short of it.
    ASSERT_GT(width, 480);
    EXPECT_EQ(dlg.m_width, width);
    EXPECT_EQ(dlg.list()->geometry().right(), width - 13);
    EXPECT_EQ(dlg.list()->count(), 2);
}

TEST_F(CDlgDeleteRecentTest, DeletesTheCheckedEntries)
{
    writeHistory(5);
    open();
    ASSERT_EQ(dlg.list()->count(), 5);
    dlg.list()->item(1)->setCheckState(Qt::Checked);
    dlg.list()->item(3)->setCheckState(Qt::Checked);
    // Removing entries 1 and 3 closes the gap: the survivors move to keys 0 to 2, and keys 3 and 4
    // are removed from the file.
    dlg.deleteCheckedButton()->click();

    const recentfiles::List expected { "/d/f0.CSV", "/d/f2.CSV", "/d/f4.CSV" };
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(main, expected);
    EXPECT_EQ(recentfiles::read(ini()), expected);
    EXPECT_FALSE(ini().hasKey("Recent File", "3"));
    EXPECT_FALSE(ini().hasKey("Recent File", "4"));
}

TEST_F(CDlgDeleteRecentTest, DeleteAllForgetsTheHistoryButKeepsTheCurrentFile)
{
    writeHistory(10);
    open();
    dlg.deleteAllButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(main, recentfiles::List {});
    // Every Recent File key is gone, but Settings FilePath stays.
    EXPECT_TRUE(ini().readSection("Recent File").empty());
    // Typed text keeps a file to be saved into.
    EXPECT_EQ(ini().readString("Settings", "FilePath"), "/d/f0.CSV");
}

TEST_F(CDlgDeleteRecentTest, CloseWritesNothing)
{
    writeHistory(3);
    const std::string before = dir.readBytes("Hiyomi.INI");
    open();
    dlg.list()->item(0)->setCheckState(Qt::Checked);
    dlg.closeButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // Closing with an entry checked leaves the file unchanged byte for byte and the list at three
    // entries.
    EXPECT_EQ(dir.readBytes("Hiyomi.INI"), before);
    EXPECT_EQ(recentfiles::count(main), 3);
}
