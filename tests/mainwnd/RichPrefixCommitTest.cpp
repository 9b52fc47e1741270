#include "tests/mainwnd/MainWindowFixture.h"

namespace {

using RichPrefixCommitTest = MainWindowTest;

// A rich day under a yearly specific-day line whose own text starts with an empty paragraph: saved again,
// that paragraph keeps its own face and size, not the format of the line taken off the top nor the default
// face of the document that takes it off.
TEST_F(RichPrefixCommitTest, AnEmptyFirstParagraphUnderAProtectedLineKeepsItsFace)
{
    const std::string everyYear = std::string(words::kEveryYear) + ",04,10,kinen,,\r\n";
    const std::string day
        = "2026,04,10,:::x,,{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 "
          "Arial;}}\\f0\\fs18\\par:::x\\par:::}:::\r\n";
    writeIni("[Settings]\nRichMode=1\n[Tokuteibi@" + dir.file("Hiyomi.hyrc").toStdString()
        + "]\n00=毎年/04/10/\n");
    dir.writeBytes("Hiyomi.hyrc", std::string(words::kRichHeader) + "0\r\n" + everyYear + day);
    open();
    ASSERT_EQ(dayCell(10)->toPlainText(), QStringLiteral(u"kinen\n\nx"));
    typeAtEnd(dayCell(10), "z");
    dlg->StepMonthByKey(1); // saves the page
    letTheWriteEnd();
    const std::string file = dir.readBytes("Hiyomi.hyrc");
    EXPECT_NE(
        file.find(
            "2026,04,10,:::xz,,{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl{"
            "\\f0\\fnil\\fcharset128 Arial;}}:::{\\colortbl ;}:::\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs18"
            "\\par:::xz\\par:::}:::\r\n"),
        std::string::npos)
        << file;
}

} // namespace
