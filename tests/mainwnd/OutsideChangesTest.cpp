#include "tests/mainwnd/MainWindowFixture.h"

#include "mainwnd/CDlgYokugetsu.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/OutsideChanges.h"

#include <QFile>

#include <optional>

// Another program rewrites the data file while the window is open; what the window writes next keeps it.

namespace {

bool tells(const MessageRecorder &rec, const QString &part)
{
    for (const msgbox::Request &b : rec.boxes)
        if (b.text.contains(part))
            return true;
    return false;
}

} // namespace

TEST_F(MainWindowTest, APageSaveKeepsAnotherProgramsRowsAndThePageShowsThem)
{
    open(sjis("2026,04,10,朝\n2026,04,12,昼\n"));
    dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,10,朝\n2026,04,12,昼から雨\n2026,04,25,会議\n")));
    typeAtEnd(dayCell(20), QStringLiteral("night"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);

    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
        plainFile(sjis("2026,04,10,朝\n2026,04,12,昼から雨\n2026,04,20,night\n2026,04,25,会議\n")));
    EXPECT_EQ(dayCell(12)->toPlainText(), QStringLiteral(u"昼から雨"));
    EXPECT_EQ(dayCell(25)->toPlainText(), QStringLiteral(u"会議"));
    EXPECT_EQ(dayCell(20)->toPlainText(), QStringLiteral("night"));
    EXPECT_TRUE(tells(rec, QStringLiteral(u"ほかのプログラムで変更されていました")));

    // The next save builds on what was written: nothing is merged or told again.
    rec.boxes.clear();
    typeAtEnd(dayCell(21), QStringLiteral(u"x"));
    QTest::keyClick(dayCell(21), Qt::Key_F5);
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(MainWindowTest, AMonthStepAsksAboutADayBothSidesChanged)
{
    open(sjis("2026,04,13,元\n"));
    dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,13,ファイル側\n")));
    typeAtEnd(dayCell(13), QStringLiteral("+more"));
    rec.answers = { int(outsidechanges::Keep::Theirs) };
    dlg->StepMonthForward();

    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_EQ(rec.boxes[0].buttons, msgbox::Buttons::Choices);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"2026年4月13日")));
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile(sjis("2026,04,13,ファイル側\n")));
}

// An end nobody watches keeps both texts of a date both sides changed, in the date's one row, the user's text
// first: the next start shows both in the day's cell, and a save after it keeps the row where the date is.
TEST_F(MainWindowTest, AnEndSignalKeepsBothTextsOfADayInItsCellWithoutABox)
{
    open(sjis("2026,04,01,一\n2026,04,13,元\n2026,04,20,二十\n"));
    dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,01,一\n2026,04,13,ファイル側\n2026,04,20,二十\n")));
    typeAtEnd(dayCell(13), QStringLiteral("+more"));
    dlg->EndUnattended();

    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
        plainFile(sjis("2026,04,01,一\n2026,04,13,元+more:::ファイル側\n2026,04,20,二十\n")));
    EXPECT_TRUE(rec.boxes.empty());

    dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    ready();
    EXPECT_EQ(dayCell(13)->toPlainText(), QStringLiteral(u"元+more\nファイル側"));
    typeAtEnd(dayCell(13), QStringLiteral("!"));
    QTest::keyClick(dayCell(13), Qt::Key_F5);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"),
        plainFile(sjis("2026,04,01,一\n2026,04,13,元+more:::ファイル側!\n2026,04,20,二十\n")));
}

// The session ends while the question about a date both sides changed is up: whatever the box then returns
// (the session closing it returns "no"), nobody answered it, and both texts are kept.
TEST_F(MainWindowTest, TheSessionsEndWhileTheBothChangedQuestionIsUpKeepsBothTexts)
{
    open(sjis("2026,04,13,元\n"));
    dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,13,ファイル側\n")));
    typeAtEnd(dayCell(13), QStringLiteral("+more"));
    rec.answers = { int(outsidechanges::Keep::Theirs) };
    rec.whileUp = [this](const msgbox::Request &r) {
        if (r.buttons == msgbox::Buttons::Choices)
            dlg->OnEndSession();
    };
    QTest::keyClick(dayCell(13), Qt::Key_F5);
    rec.whileUp = nullptr;
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile(sjis("2026,04,13,元+more:::ファイル側\n")));
}

// Nothing typed, and the file lost a row the page shows (an older copy put back, a row deleted in a
// spreadsheet): the tick leaves that to a save, and the end makes the save, which asks about the row. With
// nobody to ask (an end signal) the row is kept, as for a page with typed text.
TEST_F(MainWindowTest, TheEndAsksAboutARowTheFileLostWhenNothingWasTyped)
{
    struct Case
    {
        const char *name;
        std::optional<int> answer; // none: an end signal
        const char *expected;
        bool removed = false; // the file is removed rather than a row of it
        bool logOut = false; // a log-out's save request, without an end
    };
    const char *const both = "2026,04,10,朝\n2026,04,12,昼\n";
    const char *const lost = "2026,04,12,昼\n";
    for (const Case &c : { Case { "kept", msgbox::IdYes, both }, Case { "given up", msgbox::IdNo, lost },
             Case { "Escape", msgbox::IdClosed, both }, Case { "an end signal", std::nullopt, both },
             // A removed file is written anew, as a save with typed text writes it: nothing to ask.
             Case { "file removed", msgbox::IdYes, both, true },
             Case { "file removed, an end signal", std::nullopt, both, true },
             // A log-out asks first: the save comes then, as it would for typed text.
             Case { "a log-out's save request", std::nullopt, both, false, true },
             Case { "file removed, a log-out's save request", std::nullopt, both, true, true } }) {
        SCOPED_TRACE(c.name);
        dir.writeBytes("Hiyomi.CSV", plainFile(sjis(both)));
        open();
        if (c.removed)
            ASSERT_TRUE(QFile::remove(dir.file("Hiyomi.CSV")));
        else
            dir.writeBytes("Hiyomi.CSV", plainFile(sjis(lost)));
        dlg->TickClock();
        ASSERT_EQ(dlg->m_dirty, 0);
        rec.boxes.clear();
        rec.answers = { c.answer.value_or(msgbox::IdOk) };
        if (c.logOut)
            dlg->OnEndSession();
        else if (c.answer)
            dlg->reject();
        else
            dlg->EndUnattended();
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile(sjis(c.expected)));
        if (c.answer && !c.removed) {
            ASSERT_EQ(rec.boxes.size(), 1u) << rec.texts().join('|').toStdString();
            EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"消されています")));
            EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral(u"2026年4月10日")));
        } else {
            EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join('|').toStdString();
        }
        EXPECT_EQ(dlg->isHidden(), !c.logOut) << "the end went on, or a log-out's request ended the program";
        dlg.reset();
    }
}

TEST_F(MainWindowTest, ARichPageSaveKeepsAnotherProgramsRowsAndTheUntouchedRowsBytes)
{
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs18 ";
    const auto line = [&](const char *date, const char *text) {
        return std::string(date) + "," + text + ",," + datafile::crLfToMarkers(rtf + text + "\\par\r\n}")
            + "\r\n";
    };
    writeIni("[Settings]\nRichMode=1\n");
    dir.writeBytes("Hiyomi.hyrc", std::string(words::kRichHeader) + "0\r\n" + line("2026,04,10", "morning"));
    dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    ready();
    // The other program appends a row to the file as it now stands.
    const std::string read = dir.readBytes("Hiyomi.hyrc");
    dir.writeBytes("Hiyomi.hyrc", read + line("2026,04,25", "meeting"));
    typeAtEnd(dayCell(20), QStringLiteral("night"));
    QTest::keyClick(dayCell(20), Qt::Key_F5);

    const std::string saved = dir.readBytes("Hiyomi.hyrc");
    EXPECT_NE(saved.find(line("2026,04,10", "morning")), std::string::npos) << saved;
    EXPECT_NE(saved.find(line("2026,04,25", "meeting")), std::string::npos) << saved;
    EXPECT_NE(saved.find("2026,04,20,night,,"), std::string::npos) << saved;
    EXPECT_EQ(dayCell(25)->toPlainText(), QStringLiteral("meeting"));
}

// Another program changes the file while the pages hold nothing unsaved: the clock's tick takes the change
// in as it comes, and both windows show it, without a box. A tick with the file unchanged costs a stat.
TEST_F(MainWindowTest, TheTickShowsAnotherProgramsChangeWhileNothingIsUnsaved)
{
    writeIni("[Settings]\nYokugetsu=1\n");
    open(sjis("2026,04,10,朝\n2026,04,12,昼\n"));
    ASSERT_NE(dlg->m_pYokugetsu, nullptr);
    dlg->TickClock();
    const unsigned long long reads = outsidechanges::readsForTesting();
    dlg->TickClock();
    dlg->TickClock();
    EXPECT_EQ(outsidechanges::readsForTesting(), reads);

    dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,10,朝\n2026,04,12,昼から雨\n2026,05,03,連休\n")));
    dlg->TickClock();
    EXPECT_EQ(dayCell(12)->toPlainText(), QStringLiteral(u"昼から雨"));
    CDlgYokugetsu *next = dlg->m_pYokugetsu;
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->cell(next->m_page.m_firstColumn + 2)->toPlainText(), QStringLiteral(u"連休"));
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(dlg->m_dirty, 0);

    // Typing on the day that came in meets no question: the save builds on it.
    ready();
    typeAtEnd(dayCell(12), QStringLiteral("!"));
    QTest::keyClick(dayCell(12), Qt::Key_F5);
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), plainFile(sjis("2026,04,10,朝\n2026,04,12,昼から雨!\n2026,05,03,連休\n")));
}

// What the tick leaves for the next save: a page with typed text (the save merges and asks), a file that
// cannot be taken in as it stands, or one that no longer has a row of the page (the save asks whether to
// keep it). The tick says nothing and changes nothing, and the file is not protected by it.
TEST_F(MainWindowTest, TheTickLeavesForTheNextSaveWhatItCannotTakeInQuietly)
{
    struct Case
    {
        const char *name;
        std::string file;
        bool typed;
    };
    const std::string changed = plainFile(sjis("2026,04,10,朝\n2026,04,12,昼から雨\n"));
    for (const Case &c : {
             Case { "typed text on the page", changed, true },
             Case { "half written", plainFile(sjis("2026,04,10,朝\n2026,04,12,昼か")), false },
             Case { "saved as UTF-8", "年,月,日,プレーン記事,画像パス\r\n2026,04,10,朝\r\n2026,04,12,雨\r\n", false },
             Case { "a row deleted", plainFile(sjis("2026,04,12,昼から雨\n")), false },
         }) {
        SCOPED_TRACE(c.name);
        dir.writeBytes("Hiyomi.CSV", plainFile(sjis("2026,04,10,朝\n2026,04,12,昼\n")));
        open();
        if (c.typed)
            typeAtEnd(dayCell(20), QStringLiteral("night"));
        ready();
        dir.writeBytes("Hiyomi.CSV", c.file);
        dlg->TickClock();
        dlg->TickClock();
        EXPECT_EQ(dayCell(10)->toPlainText(), QStringLiteral(u"朝"));
        EXPECT_EQ(dayCell(12)->toPlainText(), QStringLiteral(u"昼"));
        EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join('|').toStdString();
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), c.file);
        EXPECT_FALSE(datafileguard::isProtected(dataPath()));
        EXPECT_EQ(dlg->m_dirty, c.typed ? 1 : 0);
        dlg.reset();
    }
}
