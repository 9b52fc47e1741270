#include "platform/DataFileDialog.h"

#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// A name typed with a double quote was read by the dialog as a list of quoted names: my"file.CSV gave
// file.CSV, another file than the one typed, without a word. Such a name is refused in the dialog, which
// stays for another; a plain name is taken as typed.
TEST(DataFileDialog, ANameWithADoubleQuoteIsRefusedWhereItIsTyped)
{
    TempDir dir;
    MessageRecorder rec;
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("my\"file.CSV"));
        QTest::keyClick(name, Qt::Key_Return);
        stayed = dialog->isVisible();
        name->setText(QStringLiteral("myfile.CSV"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    datafiledialog::Request request;
    request.mode = datafiledialog::Mode::Save;
    request.initialPath = dir.path() + QStringLiteral("/Hiyomi.CSV");
    request.filters = QStringList { QStringLiteral("CSV (*.CSV *.csv)") };
    request.defaultSuffix = QStringLiteral("CSV");
    const QString chosen = datafiledialog::choose(request);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(rec.texts(), QStringList { QStringLiteral(u"ファイル名に「\"」は使えません。") });
    EXPECT_EQ(chosen, dir.path() + QStringLiteral("/myfile.CSV"));
}
