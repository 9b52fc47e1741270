/*
 * Runs the same check in plain mode and then in rich mode. A NUL and a 0x1F are typed into both
 * article fields and both days are registered. The stored plain text must lose those two
 * characters but keep the tab. The rich RTF must carry no escape for them, and the data file's
 * bytes must hold neither.
 */
#include "tokuteibi/CDlgTokuteibi.h"

#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QComboBox>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

// A specific day's article pasted with a NUL or another control character in it: the registration stores
// the text without them, in both modes, and the data file stays readable.
TEST(TokuteibiArticle, ControlCharactersNeverReachTheRecordsOrTheFile)
{
    for (const bool rich : { false, true }) {
        SCOPED_TRACE(rich ? "rich" : "plain");
        // Cleared on each pass, so whatever the plain pass left in the guard cannot carry into the
        // rich pass.
        datafileguard::clearAll();
        TempDir dir;
        MessageRecorder boxes;
        RecordTable mirror;
        CDlgTokuteibi dlg;
        const char *name = rich ? "Hiyomi.hyrc" : "Hiyomi.CSV";
        dir.writeText(name,
            rich ? "年,月,日,プレーン記事,画像パス,リッチ記事16384\n" : "年,月,日,プレーン記事,画像パス\n");
        dlg.m_appFolder = dir.path();
        dlg.m_FilePath = dir.modelPath(name);
        dlg.m_recordsMirror = &mirror;
        dlg.m_RichMode = rich ? 1 : 0;
        dlg.show();

        for (QTextEdit *field : { dlg.dateArticle(), dlg.weekdayArticle() }) {
            field->setFocus();
            // 0x1F stands for a control character other than NUL; the tab in the same text is
            // ordinary content and must survive.
            field->insertPlainText(QStringLiteral("before") + QChar(0) + QStringLiteral("after\t")
                + QChar(0x1F) + QStringLiteral("end"));
        }
        QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER), Qt::LeftButton);
        QTest::mouseClick(dlg.control(CDlgTokuteibi::IDC_WEEKDAY_REGISTER), Qt::LeftButton);

        ASSERT_EQ(dlg.m_records.count(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(dlg.m_records[i][DayRecord::Plain], "beforeafter\tend");
            if (rich) {
                const std::string rtfText = datafile::markersToCrLf(dlg.m_records[i][DayRecord::Rich]);
                // RTF escapes for code points 0 and 31 would keep the characters in the rich field
                // even when the plain field is free of them.
                EXPECT_EQ(rtfText.find("\\u0?"), std::string::npos);
                EXPECT_EQ(rtfText.find("\\u31?"), std::string::npos);
                QTextDocument doc;
                rtf::readInto(doc, rtfText);
                EXPECT_EQ(doc.toPlainText(), QStringLiteral("beforeafter\tend"));
            }
        }
        // The file on disk is checked too, since records and the written bytes come from separate
        // steps.
        const std::string bytes = dir.readBytes(name);
        EXPECT_EQ(bytes.find('\0'), std::string::npos);
        EXPECT_EQ(bytes.find('\x1F'), std::string::npos);
        dlg.hide();
    }
}
