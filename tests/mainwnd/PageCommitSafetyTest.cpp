#include "tests/mainwnd/MainWindowFixture.h"

#include "mainwnd/CBtnSave.h"
#include "mainwnd/CBtnSaveNow.h"
#include "platform/DataFileDialog.h"
#include "records/DataFileFormat.h"

// What a save writes of the page, on real files: nothing the file cannot hold, no stored row lost unseen,
// untouched rich rows as they were, and typed text the limit kept out still counted as unsaved.

namespace {

std::string richFile(const std::string &lines)
{
    return std::string(words::kRichHeader) + "0\r\n" + lines;
}

bool holds(const std::string &bytes, const std::string &part)
{
    return bytes.find(part) != std::string::npos;
}

} // namespace

TEST_F(MainWindowTest, PastedControlCharactersNeverReachTheDataFile)
{
    struct Case
    {
        const char *name;
        bool rich;
    };
    for (const Case &c : { Case { "plain", false }, Case { "rich", true } }) {
        SCOPED_TRACE(c.name);
        const QString file = c.rich ? QStringLiteral("Hiyomi.hyrc") : QStringLiteral("Hiyomi.CSV");
        const std::string rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs18 "
                                "later\\par\r\n}";
        const std::string later
            = c.rich ? "2026,04,25,later,," + datafile::crLfToMarkers(rtf) + "\r\n" : "2026,04,25,later\r\n";
        writeIni(c.rich ? "[Settings]\nRichMode=1\n" : "[Settings]\nRichMode=0\n");
        dir.writeBytes(file, c.rich ? richFile(later) : plainFile(later));
        dlg = std::make_unique<CHiyomiDlg>();
        dlg->show();
        ready();

        // Text pasted from elsewhere with a NUL and other control characters in it.
        QTextEdit *cell = dayCell(20);
        cell->setFocus();
        cell->insertPlainText(QStringLiteral("before") + QChar(0) + QStringLiteral("after\t") + QChar(2)
            + QStringLiteral("end"));
        QTest::keyClick(cell, Qt::Key_F5);
        EXPECT_EQ(dlg->m_dirty, 0);
        const std::string bytes = dir.readBytes(file);
        EXPECT_EQ(bytes.find('\0'), std::string::npos);
        EXPECT_EQ(bytes.find('\x02'), std::string::npos);
        EXPECT_TRUE(holds(bytes, "2026,04,20,beforeafter\tend"));

        // The next start reads every row, and a save is not refused.
        dlg.reset();
        rec.boxes.clear();
        dlg = std::make_unique<CHiyomiDlg>();
        dlg->show();
        ready();
        EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("beforeafter\tend"));
        EXPECT_EQ(dayCell(25)->toPlainText(), QStringLiteral("later"));
        EXPECT_TRUE(rec.boxes.empty());
        typeAtEnd(dayCell(21), QStringLiteral("more"));
        QTest::keyClick(dayCell(21), Qt::Key_F5);
        EXPECT_EQ(dlg->m_dirty, 0);
        EXPECT_TRUE(holds(dir.readBytes(file), "2026,04,25,later"));
        dlg.reset();
    }
}

TEST_F(MainWindowTest, UntouchedRichRowsKeepTheirBytesWhenAnotherCellIsSaved)
{
    // Decorations the cells do not edit: a highlight and a superscript.
    const std::string decorated
        = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 Arial;}}"
          "{\\colortbl ;\\red255\\green255\\blue0;}\\f0\\fs24 a \\highlight1 mark"
          "\\highlight0  x\\super 2\\nosupersub\\par:::}";
    const std::string line5 = "2026,04,05,a mark x2,," + decorated + "\r\n";
    const std::string memo = "2026,04," + std::string(words::kMemoDay) + ",memo,," + decorated + "\r\n";
    writeIni("[Settings]\nRichMode=1\n");
    dir.writeBytes("Hiyomi.hyrc", richFile(line5 + memo));
    dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    ready();
    ASSERT_EQ(dayCell(5)->toPlainText(), QStringLiteral("a mark x2"));

    typeAtEnd(dayCell(6), QStringLiteral("typed"));
    QTest::keyClick(dayCell(6), Qt::Key_F5);
    std::string bytes = dir.readBytes("Hiyomi.hyrc");
    EXPECT_TRUE(holds(bytes, line5)) << bytes;
    EXPECT_TRUE(holds(bytes, memo)) << bytes;
    EXPECT_TRUE(holds(bytes, "2026,04,06,typed,,{\\rtf1"));

    // A month away and back fills the cells again: still untouched, still as stored.
    dlg->StepMonthByKey(1);
    dlg->StepMonthByKey(-1);
    ready();
    typeAtEnd(dayCell(7), QStringLiteral("more"));
    QTest::keyClick(dayCell(7), Qt::Key_F5);
    bytes = dir.readBytes("Hiyomi.hyrc");
    EXPECT_TRUE(holds(bytes, line5)) << bytes;
    EXPECT_TRUE(holds(bytes, memo)) << bytes;
}

TEST_F(MainWindowTest, ASecondRowOfADateSurvivesTheSaveOfItsMonth)
{
    // A hand-edited file holds two rows for the 7th; the page shows the last.
    open("2026,4,7,first\r\n2026,04,07,second\r\n2026,4,31,no such day\r\n");
    ASSERT_EQ(dayCell(7)->toPlainText(), QStringLiteral("second"));
    typeAtEnd(dayCell(7), QStringLiteral(" edited"));
    typeAtEnd(dayCell(8), QStringLiteral("eighth"));
    QTest::keyClick(dayCell(8), Qt::Key_F5);
    const std::string bytes = dir.readBytes("Hiyomi.CSV");
    // The loader reads the digits as dates; the rows themselves are all there.
    EXPECT_TRUE(holds(bytes, "2026,04,07,first\r\n"));
    EXPECT_TRUE(holds(bytes, "2026,04,31,no such day\r\n"));
    EXPECT_TRUE(holds(bytes, "2026,04,07,second edited\r\n"));
    EXPECT_TRUE(holds(bytes, "2026,04,08,eighth\r\n"));

    // The page still shows the row the user edited.
    dlg.reset();
    open();
    EXPECT_EQ(dayCell(7)->toPlainText(), QStringLiteral("second edited"));
}

TEST_F(MainWindowTest, TextTheLimitKeptOutLeavesThePageModified)
{
    std::string lines;
    for (int i = 0; i < 3000; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, "%d,%02d,%02d,old\r\n", 2000 + i / 336, 1 + (i / 28) % 12, 1 + i % 28);
        lines += row;
    }
    open(lines);
    const QString limit = QStringLiteral(u"今回3000件を越えるデータの追加がありました。\n"
                                         u"追加の日付順に、3000件を越えるデータは保存されませんでした。");
    typeAtEnd(dayCell(20), QStringLiteral("no room"));
    rec.boxes.clear();
    QTest::keyClick(dayCell(20), Qt::Key_F5);
    EXPECT_EQ(rec.texts(), QStringList { limit });
    EXPECT_FALSE(holds(dir.readBytes("Hiyomi.CSV"), "no room"));
    // Not shown as saved: the text is on the page only.
    EXPECT_EQ(dlg->m_dirty, 1);
    dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    EXPECT_TRUE(dlg->m_btnSaveNow);
    EXPECT_FALSE(dlg->m_btnSave);

    // Saving as another file leaves it out of that file too, and so the page still modified.
    const datafiledialog::Handler previous = datafiledialog::setHandler(
        [this](const datafiledialog::Request &) { return dir.file("Other.CSV"); });
    rec.boxes.clear();
    dlg->OnFileSaveAs();
    datafiledialog::setHandler(previous);
    EXPECT_EQ(rec.texts(), QStringList { limit });
    EXPECT_FALSE(holds(dir.readBytes("Other.CSV"), "no room"));
    EXPECT_EQ(dlg->m_dirty, 1);

    // Stepping the month says so again before the page leaves.
    rec.boxes.clear();
    dlg->StepMonthByKey(1);
    EXPECT_EQ(rec.texts(), QStringList { limit });
}
