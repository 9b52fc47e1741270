/*
 * Installs the Japanese Qt translator, reads a message box's button texts and a file-dialog label
 * while it is in place, then removes and deletes it before checking them.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

// The message boxes' standard buttons and Qt's choosers speak Japanese like the rest of the program.
TEST(QtTranslations, StandardButtonsAndChoosersAreJapanese)
{
    QTranslator *t = qttranslations::installJapanese();
    ASSERT_NE(t, nullptr);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const QString yes = box.button(QMessageBox::Yes)->text();
    const QString cancel = box.button(QMessageBox::Cancel)->text();
    const QString fileName = QCoreApplication::translate("QFileDialog", "File &name:");
    // The texts were already copied into QStrings above, so removing the translator here leaves
    // the checks below unchanged.
    QCoreApplication::removeTranslator(t);
    delete t;

    EXPECT_TRUE(yes.contains(QStringLiteral(u"はい"))) << yes.toStdString();
    EXPECT_TRUE(cancel.contains(QStringLiteral(u"キャンセル"))) << cancel.toStdString();
    // The label only has to differ from Qt's English source text, not match one Japanese wording.
    EXPECT_NE(fileName, QStringLiteral("File &name:"));
}
