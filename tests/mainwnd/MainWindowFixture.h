#pragma once

#include "mainwnd/CHiyomiDlg.h"
#include "platform/ProgramInfo.h"
#include "records/PendingWrite.h"
#include "records/Words.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The main window on a data file in a temporary program folder, on a fixed day: Wednesday 15 April 2026.
const QString kNotHere = QStringLiteral(u"ここには記入できません");
const QString kProtected
    = QStringLiteral(u"この行は編集できません\n（特定日の記事は「特定日登録」で編集してください）");

// The questions the window asks when a data file's format is not the current mode's.
const QString kToRichQuestion
    = QStringLiteral(u"現在プレーンモードですが\nhyrc ファイルが選択されたのでリッチモードで開きます\n\n"
                     u"その後、プレーンモードを続けるには\n「スタイル設定」でプレーンモードに戻してください\n"
                     u"その場合、この hyrc ファイルの文字装飾情報はなくなります");
const QString kToPlainQuestion
    = QStringLiteral(u"現在リッチモードですが\nCSV ファイルが選択されたのでプレーンモードで開きます\n\n"
                     u"その後、リッチモードを続けるには\n「スタイル設定」でリッチモードに切り替えてください");

// Makes the whole text of a cell bold and underlined and leaves the caret at its start, as the decoration
// command does.
inline void decorate(QTextEdit *c)
{
    QTextCursor cur(c->document());
    cur.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    f.setFontUnderline(true);
    cur.mergeCharFormat(f);
    QTextCursor start = c->textCursor();
    start.setPosition(0);
    c->setTextCursor(start);
}

inline std::string plainFile(const std::string &lines)
{
    return std::string(words::kPlainHeader) + "\r\n" + lines;
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldCurrent = QDir::currentPath();
        programinfo::overrideProgramFolder(dir.path());
        // Rescue copies of an end whose save failed go to the test's own folder, never the user's.
        m_oldStateHome = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.file("state")));
        // Today: Wednesday 15 April 2026. April 2026 starts on a Wednesday (slot 3) and has 30 days.
        CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 4, 15), QTime(10, 0, 0)));
    }
    void TearDown() override
    {
        dlg.reset();
        CHiyomiDlg::overrideNow(QDateTime());
        programinfo::overrideProgramFolder(QString());
        QDir::setCurrent(m_oldCurrent);
        if (m_oldStateHome.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", m_oldStateHome);
    }

    void writeIni(const std::string &utf8) { dir.writeText("Hiyomi.INI", utf8); }
    std::string dataPath() const { return dir.modelPath("Hiyomi.CSV"); }

    // Opens the main window on a data file with these record lines and lets typing begin.
    CHiyomiDlg &open(const std::string &recordLines = {})
    {
        if (!QFile::exists(dir.file("Hiyomi.CSV")))
            dir.writeBytes("Hiyomi.CSV", plainFile(recordLines));
        dlg = std::make_unique<CHiyomiDlg>();
        dlg->show();
        ready();
        return *dlg;
    }
    void ready()
    {
        dlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
        dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_ARROWS);
        dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
    }
    QTextEdit *dayCell(int day) { return dlg->cell(dlg->m_page.m_firstColumn + day - 1); }
    void typeAtEnd(QTextEdit *c, const QString &text)
    {
        c->setFocus();
        c->moveCursor(QTextCursor::End);
        QTest::keyClicks(c, text);
    }
    // A month step's write ends behind the step: the event loop ends it once its worker is done.
    void letTheWriteEnd()
    {
        for (int i = 0; i < 500 && pendingwrite::held(); ++i)
            QTest::qWait(10);
        ASSERT_FALSE(pendingwrite::held());
    }
    int shown() const { return dlg->m_page.m_shownYear * 100 + dlg->m_page.m_shownMonth + 1; }

    TempDir dir;
    MessageRecorder rec;
    std::unique_ptr<CHiyomiDlg> dlg;
    QString m_oldCurrent;
    QByteArray m_oldStateHome;
};
