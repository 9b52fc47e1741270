/*
 * Drives the one-off date dialog over a data file that holds only a header, sending input-method
 * events to its date article field and checking when the register button turns on.
 */
#include "tokuteibi/CDlgTokuteibi.h"

#include "records/DataFileGuard.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// The article fields while an input method composes: the buttons follow the committed text only.
TEST(TokuteibiArticleComposition, RegistrationWaitsForTheCommitAndTakesItOnce)
{
    datafileguard::clearAll();
    TempDir dir;
    MessageRecorder boxes;
    RecordTable mirror;
    dir.writeText("Hiyomi.CSV", "年,月,日,プレーン記事,画像パス\n");
    CDlgTokuteibi dlg;
    dlg.m_appFolder = dir.path();
    dlg.m_FilePath = dir.modelPath("Hiyomi.CSV");
    dlg.m_recordsMirror = &mirror;
    dlg.show();

    QTextEdit *field = dlg.dateArticle();
    field->setFocus();
    // Two preedit events with no commit string leave the field without committed text, so the
    // register button stays off.
    for (const QString &p : { QStringLiteral(u"k"), QStringLiteral(u"きゅうりょう") }) {
        QInputMethodEvent e(p, {});
        QApplication::sendEvent(field, &e);
    }
    EXPECT_FALSE(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER)->isEnabled());
    // The commit puts the text into the field once and only then enables registering, and no
    // message box appears.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral(u"給料日"));
    QApplication::sendEvent(field, &commit);
    EXPECT_EQ(field->toPlainText(), QStringLiteral(u"給料日"));
    EXPECT_TRUE(dlg.control(CDlgTokuteibi::IDC_DATE_REGISTER)->isEnabled());
    EXPECT_TRUE(boxes.boxes.empty());
    dlg.hide();
}

} // namespace
