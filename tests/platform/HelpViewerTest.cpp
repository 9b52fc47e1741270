/*
 * Tests the help viewer against a page written into a temporary program folder. The fixture writes
 * help/Page.htm with a title and an anchor named far, then points the program folder there. After
 * each test it closes any viewer's window and resets the folder. One test opens the page at its
 * anchor in one reused window; the other shows that a missing page, a relative path or an empty
 * name each raise a box and open no viewer.
 */
#include "platform/HelpViewer.h"

#include "platform/ProgramInfo.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

class HelpViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkdir(QStringLiteral("help"));
        QFile f(dir.file(QStringLiteral("help/Page.htm")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><meta "
                "charset=\"utf-8\"><title>\xe7\x89\xb9\xe5\xae\x9a\xe6\x97\xa5</title></head><body>"
                "<p>top</p><h2 id=\"far\"><a name=\"far\"></a>far</h2></body></html>");
        programinfo::overrideProgramFolder(dir.path());
    }
    void TearDown() override
    {
        // The second test expects no viewer, so a window left open here would make it fail.
        if (QTextBrowser *b = helpviewer::currentViewer())
            delete b->window();
        programinfo::overrideProgramFolder({});
    }

    TempDir dir;
    MessageRecorder boxes;
};

} // namespace

TEST_F(HelpViewer, ShowsThePageOfTheProgramFolderAtTheAnchorInOneWindow)
{
    helpviewer::showHelpTopic(QStringLiteral("Page.htm"), QStringLiteral("far"));
    QTextBrowser *b = helpviewer::currentViewer();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->window()->isVisible());
    EXPECT_EQ(b->source().toLocalFile(), dir.file(QStringLiteral("help/Page.htm")));
    EXPECT_EQ(b->source().fragment(), QStringLiteral("far"));
    EXPECT_TRUE(b->toPlainText().contains(QStringLiteral("far")));
    EXPECT_TRUE(b->window()->windowTitle().startsWith(QStringLiteral(u"特定日")));

    // A second call, even without an anchor, must reuse the open viewer rather than make another.
    helpviewer::showHelpTopic(QStringLiteral("Page.htm"));
    EXPECT_EQ(helpviewer::currentViewer(), b);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HelpViewer, AMissingPageOrAPathIsReportedAndShowsNothing)
{
    for (const QString &page :
        { QStringLiteral("Missing.htm"), QStringLiteral("../help/Page.htm"), QString() })
        helpviewer::showHelpTopic(page);
    // Each of the three names raises its own box.
    EXPECT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(helpviewer::currentViewer(), nullptr);
}
