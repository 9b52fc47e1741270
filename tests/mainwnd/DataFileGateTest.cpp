// Another program rewrites the data file while the window is open, in ways a load would refuse or would
// have to ask about: the next save takes in only what a load would take, asks before a row goes, and never
// writes over what it could not read.
#include "tests/mainwnd/MainWindowFixture.h"

#include "platform/Cp932.h"
#include "records/DataFileFormat.h"
#include "records/OutsideChanges.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>

namespace {

const QString kNotSaved = QStringLiteral(u"保存しませんでした");

bool tells(const MessageRecorder &rec, const QString &part)
{
    for (const msgbox::Request &b : rec.boxes)
        if (b.text.contains(part))
            return true;
    return false;
}

QString textOf(const MessageRecorder &rec, const QString &part)
{
    for (const msgbox::Request &b : rec.boxes)
        if (b.text.contains(part))
            return b.text;
    return {};
}

std::string utf8File(const char *lines)
{
    std::string s = "年,月,日,プレーン記事,画像パス\r\n";
    for (const char *p = lines; *p; ++p) {
        if (*p == '\n')
            s += '\r';
        s += *p;
    }
    return s;
}

std::string richLine(const std::string &date, const std::string &text)
{
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs18 ";
    return date + "," + text + ",," + datafile::crLfToMarkers(rtf + text + "\\par\r\n}") + "\r\n";
}

class DataFileGateTest : public MainWindowTest
{
protected:
    // Opens the window in the given mode on a file of these rows (2026年4月10日 and 12日).
    void openIn(bool rich)
    {
        if (rich) {
            writeIni("[Settings]\nRichMode=1\n");
            dir.writeBytes("Hiyomi.hyrc",
                std::string(words::kRichHeader) + "0\r\n" + richLine("2026,04,10", "morning")
                    + richLine("2026,04,12", "noon"));
        } else {
            dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,10,朝\n2026,04,12,昼\n")));
        }
        open();
    }
    // A month step whose question (a day both sides changed) comes before the write starts beside the next
    // page's fill; another program writes while it is up, so the write must find the file changed and go
    // round again.
    void stepWhileTheFileChangesUnderTheQuestion()
    {
        open(sjis("2026,04,13,元\n"));
        dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,13,ファイル側\n")));
        typeAtEnd(dayCell(13), QStringLiteral("+more"));
        auto once = std::make_shared<bool>(false);
        rec.whileUp = [this, once](const msgbox::Request &r) {
            if (r.buttons != msgbox::Buttons::Choices || std::exchange(*once, true))
                return;
            dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,13,ファイル側\n2026,05,02,連休\n")));
        };
        rec.answers = { int(outsidechanges::Keep::Ours) };
        dlg->StepMonthForward();
    }
    QString fileName() const
    {
        return dlg->m_RichMode == 1 ? QStringLiteral("Hiyomi.hyrc") : QStringLiteral("Hiyomi.CSV");
    }
    // Typed as the user types: ASCII on the keys, Japanese through the input method.
    void typeAndSave(int day, const QString &text)
    {
        QTextEdit *c = dayCell(day);
        bool ascii = true;
        for (const QChar ch : text)
            ascii = ascii && ch.unicode() < 0x80;
        if (ascii) {
            typeAtEnd(c, text);
        } else {
            c->setFocus();
            c->moveCursor(QTextCursor::End);
            QInputMethodEvent e;
            e.setCommitString(text);
            QApplication::sendEvent(c, &e);
            QCoreApplication::processEvents();
        }
        QTest::keyClick(c, Qt::Key_F5);
    }
};

} // namespace

TEST_F(DataFileGateTest, ARewriteNoLoadWouldTakeIsLeftAsItIsAndThePageKeepsItsText)
{
    struct Case
    {
        const char *name;
        bool rich;
        std::string theirs;
        int answer; // for the box the write asks, if any
        const char *told;
    };
    const Case cases[] = {
        { "plain page, file now rich", false,
            std::string(words::kRichHeader) + "0\r\n" + richLine("2026,04,10", "morning"), 0,
            "もう一方のモードの形式" },
        { "rich page, file now plain", true, plainFile("2026,04,10,morning\r\n"), 0,
            "もう一方のモードの形式" },
        { "no data file", false, "hello\r\nworld\r\n", 0, "データファイルの形式ではないファイル" },
        { "UTF-8, conversion declined", false, utf8File("2026,04,10,朝\n2026,04,16,変更\n"), msgbox::IdCancel,
            "UTF-8 で保存し直されていて" },
        { "half written", false, plainFile(sjis("2026,04,10,朝\n")) + "2026,04,1", 0, "書き込んでいる途中のよう" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.CSV"));
        QFile::remove(dir.file("Hiyomi.hyrc"));
        QFile::remove(dir.file("Hiyomi.INI"));
        rec.boxes.clear();
        openIn(c.rich);
        dir.writeBytes(fileName(), c.theirs);
        if (c.answer)
            rec.answers = { c.answer };
        typeAndSave(20, QStringLiteral("night"));

        EXPECT_EQ(dir.readBytes(fileName()), c.theirs);
        EXPECT_TRUE(tells(rec, QString::fromUtf8(c.told))) << rec.texts().join("|").toStdString();
        EXPECT_TRUE(tells(rec, kNotSaved));
        EXPECT_EQ(dlg->m_dirty, 1);
        EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("night"));
        EXPECT_EQ(dayCell(10)->toPlainText(), c.rich ? QStringLiteral("morning") : QStringLiteral(u"朝"));
    }
}

TEST_F(DataFileGateTest, AUtf8RewriteIsConvertedWithItsOriginalKeptAndMergedAsShiftJis)
{
    openIn(false);
    const std::string theirs = utf8File("2026,04,10,朝\n2026,04,12,昼\n2026,04,16,変更\n2026,04,17,追加\n");
    dir.writeBytes("Hiyomi.CSV", theirs);
    rec.answers = { msgbox::IdOk };
    typeAndSave(9, QStringLiteral(u"の"));

    const std::string expected = plainFile(sjis("2026,04,09,の\n2026,04,10,朝\n2026,04,12,昼\n"
                                                "2026,04,16,変更\n2026,04,17,追加\n"));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), expected) << rec.texts().join("|").toStdString();
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV.utf8"), theirs);
    EXPECT_TRUE(tells(rec, QStringLiteral(u"文字コードが UTF-8")));
    EXPECT_EQ(dayCell(16)->toPlainText(), QStringLiteral(u"変更"));
    EXPECT_EQ(dlg->m_dirty, 0);
    // The box names what came in.
    const QString told = textOf(rec, QStringLiteral(u"その変更を取り込みました"));
    EXPECT_TRUE(told.contains(QStringLiteral(u"追加：2026年4月16日、2026年4月17日"))) << told.toStdString();

    // The next start reads the file as it is, without a question.
    dlg.reset();
    rec.boxes.clear();
    open();
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(dayCell(9)->toPlainText(), QStringLiteral(u"の"));
    EXPECT_EQ(dayCell(17)->toPlainText(), QStringLiteral(u"追加"));
}

TEST_F(DataFileGateTest, TheMergeBoxNamesTheDatesAddedChangedAndRemovedAFewThenACount)
{
    open(sjis("2026,04,10,朝\n2026,04,12,昼\n2026,04,13,消す\n"));
    std::string theirs = "2026,04,10,朝\n2026,04,12,昼から雨\n";
    for (int d = 21; d <= 28; ++d)
        theirs += "2026,04," + std::to_string(d) + ",x\n";
    dir.writeBytes("Hiyomi.CSV", plainFile(sjis(theirs)));
    rec.answers = { msgbox::IdNo }; // the 13th goes, as the other program wanted
    typeAndSave(20, QStringLiteral("night"));

    const QString told = textOf(rec, QStringLiteral(u"その変更を取り込みました"));
    EXPECT_TRUE(told.contains(QStringLiteral(
        u"追加：2026年4月21日、2026年4月22日、2026年4月23日、2026年4月24日、2026年4月25日 ほか 3 件")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral(u"変更：2026年4月12日\n")));
    // The 13th was the user's own answer to the question about days gone: not told again.
    EXPECT_FALSE(told.contains(QStringLiteral(u"2026年4月13日")));
    EXPECT_FALSE(told.contains(QStringLiteral(u"2026年4月20日")));
}

TEST_F(DataFileGateTest, RowsTheFileLostAreNamedAndKeptUnlessTheUserLetsThemGo)
{
    struct Case
    {
        const char *name;
        std::string theirs;
        int answer; // 0: nobody to ask (an end signal)
        const char *expected;
    };
    const std::string older = plainFile(sjis("2026,04,10,朝\n"));
    const std::string emptied = plainFile("");
    const Case cases[] = {
        { "older copy, kept", older, msgbox::IdYes, "2026,04,10,朝\n2026,04,12,昼です\n2026,04,20,night\n" },
        { "older copy, let go", older, msgbox::IdNo, "2026,04,10,朝\n2026,04,20,night\n" },
        { "emptied, kept", emptied, msgbox::IdYes, "2026,04,10,朝\n2026,04,12,昼です\n2026,04,20,night\n" },
        { "emptied, nobody to ask", emptied, 0, "2026,04,10,朝\n2026,04,12,昼です\n2026,04,20,night\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.CSV"));
        open(sjis("2026,04,10,朝\n2026,04,12,昼\n"));
        // The user types a day and saves it; then a sync tool brings back an older copy (or empties it).
        typeAndSave(12, QStringLiteral(u"です"));
        dir.writeBytes("Hiyomi.CSV", c.theirs);
        rec.boxes.clear();
        typeAtEnd(dayCell(20), QStringLiteral("night"));
        if (c.answer) {
            rec.answers = { c.answer };
            QTest::keyClick(dayCell(20), Qt::Key_F5);
            ASSERT_FALSE(rec.boxes.empty());
            EXPECT_EQ(rec.boxes[0].buttons, msgbox::Buttons::YesNo);
            EXPECT_EQ(rec.boxes[0].defaultAnswer, msgbox::IdYes);
            EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"2026年4月12日")));
        } else {
            dlg->EndUnattended();
            EXPECT_TRUE(rec.boxes.empty());
        }
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile(sjis(c.expected)));
    }
}

TEST_F(DataFileGateTest, AChangeMadeWhileABoxIsUpIsTakenInBeforeTheWrite)
{
    open(sjis("2026,04,10,朝\n2026,04,13,元\n"));
    dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,10,朝\n2026,04,13,ファイル側\n")));
    typeAtEnd(dayCell(13), QStringLiteral("+more"));
    // While the question is up, the other program adds a day.
    bool once = false;
    rec.whileUp = [&](const msgbox::Request &) {
        if (std::exchange(once, true))
            return;
        dir.writeBytes(
            "Hiyomi.CSV", plainFile(sjis("2026,04,10,朝\n2026,04,13,ファイル側\n2026,04,25,会議\n")));
    };
    rec.answers = { int(outsidechanges::Keep::Ours) };
    QTest::keyClick(dayCell(13), Qt::Key_F5);

    EXPECT_EQ(
        dir.readBytes("Hiyomi.CSV"), plainFile(sjis("2026,04,10,朝\n2026,04,13,元+more\n2026,04,25,会議\n")));
    EXPECT_EQ(dayCell(25)->toPlainText(), QStringLiteral(u"会議"));
    EXPECT_EQ(dlg->m_dirty, 0);
}

TEST_F(DataFileGateTest, AFileThatChangesAtEveryLookIsProtectedAfterAFewRounds)
{
    open(sjis("2026,04,13,元\n"));
    dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,13,ファイル側0\n")));
    typeAtEnd(dayCell(13), QStringLiteral("+more"));
    int n = 0;
    std::string last;
    rec.whileUp = [&](const msgbox::Request &r) {
        if (r.buttons != msgbox::Buttons::Choices)
            return;
        last = plainFile(sjis("2026,04,13,ファイル側" + std::to_string(++n) + "\n"));
        dir.writeBytes("Hiyomi.CSV", last);
    };
    const int mine = int(outsidechanges::Keep::Ours);
    rec.answers = { mine, mine, mine, mine, mine };
    QTest::keyClick(dayCell(13), Qt::Key_F5);

    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), last);
    EXPECT_TRUE(tells(rec, QStringLiteral(u"保存しようとするたびに")));
    EXPECT_EQ(dlg->m_dirty, 1);
    EXPECT_EQ(dayCell(13)->toPlainText(), QStringLiteral(u"元+more"));
}

TEST_F(DataFileGateTest, RowsPastTheLimitAfterAMergeAreNeverDropped)
{
    std::string rows;
    int n = 0;
    for (int y = 2001; y <= 2020 && n < 2999; ++y)
        for (int m = 1; m <= 12 && n < 2999; ++m)
            for (int d = 1; d <= 28 && n < 2999; ++d, ++n)
                rows += std::to_string(y) + "," + (m < 10 ? "0" : "") + std::to_string(m) + ","
                    + (d < 10 ? "0" : "") + std::to_string(d) + ",r\r\n";
    open(rows);
    const std::string theirs = plainFile(rows + "2026,04,25,x\r\n");
    dir.writeBytes("Hiyomi.CSV", theirs);
    rec.boxes.clear();
    typeAndSave(20, QStringLiteral("night"));

    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), theirs);
    EXPECT_TRUE(tells(rec, QStringLiteral(u"3000件を超える")));
    EXPECT_EQ(dlg->m_dirty, 1);
    EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("night"));
}

TEST_F(DataFileGateTest, AHalfWrittenFileIsReadAgainAtTheNextSaveAndTheProtectionEnds)
{
    open(sjis("2026,04,10,朝\n"));
    const std::string whole = plainFile(sjis("2026,04,10,朝\n2026,04,25,会議\n"));
    dir.writeBytes("Hiyomi.CSV", whole.substr(0, whole.size() - 5));
    typeAndSave(20, QStringLiteral("night"));
    ASSERT_EQ(dlg->m_dirty, 1);

    // The sync tool finishes; the next save reads the file whole and takes it in.
    dir.writeBytes("Hiyomi.CSV", whole);
    rec.boxes.clear();
    typeAndSave(21, QStringLiteral("late"));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
        plainFile(sjis("2026,04,10,朝\n2026,04,20,night\n2026,04,21,late\n2026,04,25,会議\n")));
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_FALSE(tells(rec, kNotSaved));
}

TEST_F(DataFileGateTest, AMonthStepWritesOnlyAfterLookingAgainAtTheFileItsQuestionLeftOpen)
{
    stepWhileTheFileChangesUnderTheQuestion();
    letTheWriteEnd();

    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile(sjis("2026,04,13,元+more\n2026,05,02,連休\n")));
    EXPECT_EQ(shown(), 202605);
    EXPECT_EQ(dayCell(2)->toPlainText(), QStringLiteral(u"連休"));
    EXPECT_EQ(dlg->m_dirty, 0);
}

// The step's write found the file changed and took the change in after the next page was shown; text typed
// on that page meanwhile is neither lost to the refill nor taken as saved.
TEST_F(DataFileGateTest, TextTypedBeforeAStepsWriteEndsOutlivesWhatTheWriteTakesInLate)
{
    stepWhileTheFileChangesUnderTheQuestion();
    ASSERT_TRUE(pendingwrite::held());
    dlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
    typeAtEnd(dayCell(7), QStringLiteral("typed"));
    letTheWriteEnd();

    EXPECT_EQ(dayCell(2)->toPlainText(), QStringLiteral(u"連休"));
    EXPECT_EQ(dayCell(7)->toPlainText(), QStringLiteral("typed"));
    EXPECT_EQ(dlg->m_dirty, 1);
    QTest::keyClick(dlg.get(), Qt::Key_F5);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
        plainFile(sjis("2026,04,13,元+more\n2026,05,02,連休\n2026,05,07,typed\n")));
}

// Whatever touches the file or the table before the event loop has ended a step's write ends it first:
// the step's text is in the file, and nothing is written twice over the other.
TEST_F(DataFileGateTest, WhatComesBeforeAStepsWriteHasEndedLetsItEndFirst)
{
    const std::vector<std::pair<const char *, std::function<void()>>> next {
        { "another step", [&] { dlg->StepMonthBack(); } },
        { "F5", [&] { QTest::keyClick(dlg.get(), Qt::Key_F5); } },
        { "a reload", [&] { dlg->FillMonthPage(1); } },
        { "the end", [&] { dlg->reject(); } },
    };
    for (const auto &[what, action] : next) {
        SCOPED_TRACE(what);
        dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,10,朝\n")));
        open();
        typeAtEnd(dayCell(14), QStringLiteral("step"));
        dlg->StepMonthForward();
        ASSERT_TRUE(pendingwrite::held());
        action();
        EXPECT_FALSE(pendingwrite::held());
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile(sjis("2026,04,10,朝\n2026,04,14,step\n")));
        EXPECT_EQ(dlg->m_dirty, 0);
        EXPECT_TRUE(rec.boxes.empty());
        dlg.reset();
    }
}
