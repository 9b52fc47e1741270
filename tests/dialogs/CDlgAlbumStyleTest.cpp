/*
 * Checks the album style dialog: the values it opens with, taken from Hiyomi.INI or from defaults,
 * the height arrows and typed heights, stepping from a height still being composed through an
 * input method, and what OK and Help do. The dialog is a fixture member whose m_appFolder and the
 * program folder both point at a temporary directory, and each test calls OnInitDialog itself
 * before touching the controls.
 */
#include "dialogs/CDlgAlbumStyle.h"
#include "dialogs/AlbumPlacement.h"
#include "platform/Composition.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramInfo.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class AlbumStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldCurrent = QDir::currentPath();
        programinfo::overrideProgramFolder(dir.path());
        dlg.m_appFolder = dir.path();
    }
    void TearDown() override
    {
        programinfo::overrideProgramFolder(QString());
        QDir::setCurrent(m_oldCurrent);
    }
    TempDir dir;
    MessageRecorder rec;
    CDlgAlbumStyle dlg;
    QString m_oldCurrent;
};

} // namespace

TEST_F(AlbumStyleTest, OpensWithTheStoredValuesOrTheDefaults)
{
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral(u"デイリーアルバムのスタイル設定"));
    EXPECT_FALSE(dlg.titleBarBox()->isChecked());
    EXPECT_EQ(dlg.heightEdit()->text(), QStringLiteral("80"));
    EXPECT_EQ(dlg.slider()->value(), 0);
    EXPECT_EQ(dlg.slider()->tickInterval(), 10);
    EXPECT_EQ(dlg.slider()->singleStep(), 1);

    // Rewriting the file and calling OnInitDialog again reloads all three values.
    dir.writeText("Hiyomi.INI", "[Settings]\nAlbumTitleBar=1\nAlbumToumeido=40\nThumbnailHeight=150\n");
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.titleBarBox()->isChecked());
    EXPECT_EQ(dlg.heightEdit()->text(), QStringLiteral("150"));
    EXPECT_EQ(dlg.slider()->value(), 40);
}

TEST_F(AlbumStyleTest, ArrowsStopAtTheirRangeAndTypedHeightsAreTakenAsTyped)
{
    dlg.OnInitDialog();
    dlg.heightEdit()->setText(QStringLiteral("4"));
    // Two clicks from 4 end at 3, so the down arrow stops there; the up arrow likewise stops at
    // the maximum.
    dlg.downButton()->click();
    dlg.downButton()->click();
    EXPECT_EQ(dlg.heightEdit()->text(), QStringLiteral("3"));
    const int top = albumplacement::maxThumbnailHeight();
    dlg.heightEdit()->setText(QString::number(top));
    QTest::keyClick(dlg.heightEdit(), Qt::Key_Up);
    EXPECT_EQ(dlg.heightEdit()->text(), QString::number(top));

    struct Case
    {
        const char *typed;
        bool accepted;
        int height;
    } cases[] = { { "120", true, 120 }, { " 2 ", true, 2 }, { "99999", true, 99999 }, { "abc", false, 0 },
        { "", false, 0 }, { "１２０", true, 120 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        rec.boxes.clear();
        dlg.heightEdit()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dlg.OnOK(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dlg.m_ThumbnailHeight, c.height);
            EXPECT_TRUE(rec.boxes.empty());
        } else {
            EXPECT_EQ(rec.texts(), QStringList { QStringLiteral(u"整数を入力してください。") });
        }
    }
}

// A height being composed through an input method, then an arrow, which takes no focus: the arrow steps
// from the height typed, not from the stored one.
TEST_F(AlbumStyleTest, AnArrowStepsFromTheHeightBeingComposed)
{
    dlg.OnInitDialog();
    QLineEdit *edit = dlg.heightEdit();
    edit->clear(); // the input method's text replaces the selection
    // The hook, which the up arrow's click invokes, commits full-width 120 into the edit before
    // the step is taken, so the step gives 121.
    composition::setCommitHandler([edit] {
        QInputMethodEvent e;
        e.setCommitString(QStringLiteral(u"１２０"));
        QApplication::sendEvent(edit, &e);
    });
    dlg.upButton()->click();
    composition::setCommitHandler({});
    EXPECT_EQ(edit->text(), QStringLiteral("121"));
}

TEST_F(AlbumStyleTest, OkTakesTheControlsAndHelpOpensTheAlbumStyleSection)
{
    dlg.OnInitDialog();
    dlg.titleBarBox()->setChecked(true);
    dlg.slider()->setValue(75);
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_AlbumTitleBar, 1);
    EXPECT_EQ(dlg.m_AlbumToumeido, 75);
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.INI"))); // the dialog writes nothing itself

    QDir().mkpath(dir.file("help"));
    // The anchor sits far below the top, so only a jump to it would bring it into view. The viewer
    // must open the section's URL and leave the dialog open.
    dir.writeBytes("help/DailyAlbum.htm",
        "<html><body><p>top</p><p style='margin-top:3000px'><a "
        "name=\"AlbumStyle\"></a>style</p></body></html>");
    dlg.show();
    dlg.helpButton()->click();
    QTextBrowser *b = helpviewer::currentViewer();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->source().toString().endsWith(QStringLiteral("DailyAlbum.htm#AlbumStyle")))
        << b->source().toString().toStdString();
    EXPECT_TRUE(dlg.isVisible());
    // Closes the viewer window so it does not linger into later tests.
    b->window()->close();
}
