#include "tests/mainwnd/MainWindowFixture.h"

#include "mainwnd/CDlgYokugetsu.h"
#include "platform/CellGuard.h"
#include "platform/Cp932.h"
#include "platform/RtfCodec.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// What an input method sends: preedit updates while composing, then the commit of the converted text.
void preedit(QWidget *w, const QString &text)
{
    QInputMethodEvent e(text, { QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, text.size(), 1) });
    QApplication::sendEvent(w, &e);
}
void commit(QWidget *w, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
    // A refusal's box comes once the input method's own event has finished.
    QCoreApplication::processEvents();
}
QString preeditShown(const QTextEdit *c)
{
    const QTextBlock b = c->textCursor().block();
    return b.layout() ? b.layout()->preeditAreaText() : QString();
}
void caretAt(QTextEdit *c, int position)
{
    c->setFocus();
    QTextCursor cur = c->textCursor();
    cur.setPosition(position);
    c->setTextCursor(cur);
}

class CellGuardTest : public MainWindowTest
{
protected:
    // A day with a yearly specific-day line: 10 April shows "記念日" on its protected first line.
    QTextEdit *protectedDay()
    {
        writeIni("[Tokuteibi@" + dir.file("Hiyomi.CSV").toStdString() + "]\n00=" + "毎年/04/10/\n");
        dir.writeBytes(
            "Hiyomi.CSV", plainFile(std::string(words::kEveryYear) + ",04,10," + sjisRaw("記念日") + "\r\n"));
        open();
        return dayCell(10);
    }
};

// Keys that type Japanese text (QTest's own key clicks know only ASCII).
void typeKeys(QTextEdit *c, const QString &text)
{
    c->setFocus();
    c->moveCursor(QTextCursor::End);
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(c, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(c, &release);
    }
}

std::string rtfOf(const QTextEdit *c)
{
    std::string rtf;
    RtfStreamOutCallback(*c->document(), rtf);
    return rtf;
}

TEST_F(CellGuardTest, ComposingInAProtectedPlaceShowsNothingAndTheCommitIsRefusedOnce)
{
    struct Case
    {
        const char *name;
        bool blank;
        QString message;
    };
    for (const Case &c : { Case { "blank cell before day 1", true, kNotHere },
             Case { "start of a specific-day line", false, kProtected } }) {
        SCOPED_TRACE(c.name);
        QTextEdit *cell = c.blank ? (open(), dlg->cell(0)) : protectedDay();
        const QString before = cell->toPlainText();
        caretAt(cell, 0);
        for (const QString &p : { QStringLiteral(u"k"), QStringLiteral(u"か"), QStringLiteral(u"かい") })
            preedit(cell, p);
        EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join('|').toStdString();
        EXPECT_EQ(cell->toPlainText(), before);

        commit(cell, QStringLiteral(u"会議"));
        EXPECT_EQ(rec.texts(), QStringList { c.message });
        EXPECT_EQ(cell->toPlainText(), before);
        EXPECT_TRUE(preeditShown(cell).isEmpty());
        EXPECT_EQ(dlg->m_dirty, 0);
        rec.boxes.clear();
        dlg.reset();
    }
}

TEST_F(CellGuardTest, NothingThatArrivesWhileTheBoxIsUpOpensASecondBoxOrLands)
{
    QTextEdit *cell = protectedDay();
    const QString before = cell->toPlainText();
    caretAt(cell, 0);
    // While the box is up the input method commits what it had, and a key arrives in the cell: both are
    // the refusal's own and vanish.
    int boxes = 0;
    msgbox::setHandler([&](const msgbox::Request &) {
        if (++boxes > 1)
            return int(msgbox::IdOk);
        commit(cell, QStringLiteral(u"k"));
        QTest::keyClicks(cell, QStringLiteral("k"));
        commit(dlg->cell(0), QStringLiteral(u"か"));
        return int(msgbox::IdOk);
    });
    preedit(cell, QStringLiteral(u"k"));
    commit(cell, QStringLiteral(u"か"));
    msgbox::setHandler({});
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(cell->toPlainText(), before);
    EXPECT_TRUE(dlg->cell(0)->toPlainText().isEmpty());
    EXPECT_FALSE(CellGuard::refusing());
    EXPECT_EQ(dlg->m_dirty, 0);
}

TEST_F(CellGuardTest, AfterARefusalTheNextPreeditReachesTheCell)
{
    QTextEdit *cell = protectedDay();
    caretAt(cell, 0);
    preedit(cell, QStringLiteral(u"k"));
    commit(cell, QStringLiteral(u"k"));
    ASSERT_EQ(rec.boxes.size(), 1u);

    // On the article line the next composition shows as a preedit and its commit lands once.
    cell->moveCursor(QTextCursor::End);
    preedit(cell, QStringLiteral(u"k"));
    EXPECT_EQ(preeditShown(cell), QStringLiteral(u"k"));
    EXPECT_EQ(dlg->m_dirty, 0);
    commit(cell, QStringLiteral(u"会議"));
    EXPECT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(cell->toPlainText(), QStringLiteral(u"記念日\n会議"));
    EXPECT_EQ(dlg->m_dirty, 1);
}

TEST_F(CellGuardTest, ComposedTextInAnOrdinaryDayIsSavedExactlyOnce)
{
    open();
    QTextEdit *cell = dayCell(20);
    caretAt(cell, 0);
    for (const QString &p : { QStringLiteral(u"n"), QStringLiteral(u"に"), QStringLiteral(u"にほん") })
        preedit(cell, p);
    EXPECT_EQ(dlg->m_dirty, 0); // composing is not typing yet
    commit(cell, QStringLiteral(u"日本"));
    preedit(cell, QStringLiteral(u"きょう"));
    commit(cell, QStringLiteral(u"今日は会議"));
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(cell->toPlainText(), QStringLiteral(u"日本今日は会議"));
    EXPECT_EQ(dlg->m_dirty, 1);

    QTest::keyClick(cell, Qt::Key_F5);
    const std::string file = dir.readBytes("Hiyomi.CSV");
    const std::string line = "2026,04,20," + sjisRaw("日本今日は会議") + "\r\n";
    EXPECT_NE(file.find(line), std::string::npos);
    EXPECT_EQ(file.find(line), file.rfind(line));
}

TEST_F(CellGuardTest, ARefusalTakesBackOnlyTheRefusedChangeAndKeepsTheUsersTyping)
{
    struct Case
    {
        const char *name;
        bool rich;
    };
    for (const Case &c : { Case { "plain", false }, Case { "rich", true } }) {
        SCOPED_TRACE(c.name);
        const std::string row = std::string(words::kEveryYear) + ",04,10," + sjisRaw("記念日");
        const std::string section = "[Tokuteibi@"
            + dir.file(c.rich ? "Hiyomi.hyrc" : "Hiyomi.CSV").toStdString() + "]\n00=毎年/04/10/\n";
        if (c.rich) {
            writeIni("[Settings]\nRichMode=1\n" + section);
            dir.writeBytes("Hiyomi.hyrc", std::string(words::kRichHeader) + "0\r\n" + row + ",,\r\n");
        } else {
            writeIni(section);
            dir.writeBytes("Hiyomi.CSV", plainFile(row + "\r\n"));
        }
        open();
        QTextEdit *cell = dayCell(10);
        ASSERT_EQ(cell->toPlainText(), QStringLiteral(u"記念日\n"));

        // Typed on the line below the specific day, then Backspace at the start of that line.
        typeKeys(cell, QStringLiteral(u"本文"));
        ASSERT_EQ(cell->toPlainText(), QStringLiteral(u"記念日\n本文"));
        if (c.rich) {
            // Decorated as the user did: the decoration comes back with the text.
            QTextCursor word(cell->document());
            word.setPosition(5);
            word.setPosition(6, QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            word.mergeCharFormat(bold);
            ASSERT_NE(rtfOf(cell).find("\\b"), std::string::npos);
        }
        const std::string typed = rtfOf(cell);
        caretAt(cell, 4);
        QTest::keyClick(cell, Qt::Key_Backspace);
        EXPECT_EQ(rec.texts(), QStringList { kProtected });
        EXPECT_EQ(cell->toPlainText(), QStringLiteral(u"記念日\n本文"));
        EXPECT_EQ(rtfOf(cell), typed);
        // A second refusal, by a paste into the protected line, keeps it too.
        caretAt(cell, 1);
        cell->insertPlainText(QStringLiteral("x"));
        EXPECT_EQ(cell->toPlainText(), QStringLiteral(u"記念日\n本文"));

        // What the user typed is saved.
        QTest::keyClick(cell, Qt::Key_F5);
        EXPECT_NE(dir.readBytes(c.rich ? "Hiyomi.hyrc" : "Hiyomi.CSV").find("2026,04,10," + sjisRaw("本文")),
            std::string::npos);
        rec.boxes.clear();
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.CSV"));
        QFile::remove(dir.file("Hiyomi.hyrc"));
    }
}

// A drop is judged where it would land, before it lands. On a protected line or a blank cell it is not
// taken, so a drag that moves text leaves the text in the cell it came from (judged after landing, the
// drag had already taken it out there); on the article line it is.
TEST_F(CellGuardTest, ADropIsRefusedBeforeItLandsSoAMovedTextStaysWhereItWas)
{
    QTextEdit *day = protectedDay();
    QTextEdit *blank = dlg->cell(0);
    ASSERT_GT(dlg->m_page.m_firstColumn, 0);
    QMimeData text;
    text.setText(QStringLiteral("moved"));
    // Whether the field takes the drop (a drop not taken leaves a moved text where it was).
    const auto takes = [&text](QTextEdit *c, int position) {
        QTextCursor at(c->document());
        at.setPosition(position);
        const QPoint p = c->cursorRect(at).center();
        const Qt::DropActions both = Qt::MoveAction | Qt::CopyAction;
        QDragEnterEvent enter(p, both, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c->viewport(), &enter);
        QDragMoveEvent move(p, both, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c->viewport(), &move);
        QDropEvent drop(p, both, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c->viewport(), &drop);
        return drop.isAccepted();
    };
    EXPECT_FALSE(takes(day, 1)) << "on the protected line";
    EXPECT_EQ(day->toPlainText(), QStringLiteral(u"記念日\n"));
    EXPECT_FALSE(takes(blank, 0)) << "on a blank cell";
    EXPECT_EQ(blank->toPlainText(), QString());
    EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
    EXPECT_TRUE(takes(day, 4)) << "on the article line";
    EXPECT_EQ(day->toPlainText(), QStringLiteral(u"記念日\nmoved"));
}

TEST_F(CellGuardTest, AfterANewPageARefusalPutsBackWhatThatPageShows)
{
    // Monthly days on the 8th and the 10th: 10 April and 8 May share a slot (April starts on a Wednesday,
    // May on a Friday).
    writeIni(
        "[Tokuteibi@" + dir.file("Hiyomi.CSV").toStdString() + "]\n00=毎年/毎月/08/\n01=毎年/毎月/10/\n");
    const std::string monthly = std::string(words::kEveryYear) + "," + words::kEveryMonth;
    dir.writeBytes("Hiyomi.CSV",
        plainFile(monthly + ",08," + sjisRaw("八日") + "\r\n" + monthly + ",10," + sjisRaw("十日") + "\r\n"));
    open();
    const int slot = dlg->m_page.m_firstColumn + 9;
    typeAtEnd(dlg->cell(slot), QStringLiteral("party"));
    ASSERT_EQ(dlg->cell(slot)->toPlainText(), QStringLiteral(u"十日\nparty"));

    QTest::keyClick(dlg.get(), Qt::Key_F9);
    ready();
    QTextEdit *cell = dlg->cell(slot);
    ASSERT_EQ(cell->toPlainText(), QStringLiteral(u"八日\n"));
    caretAt(cell, 0);
    QTest::keyClicks(cell, QStringLiteral("x"));
    EXPECT_EQ(rec.texts(), QStringList { kProtected });
    EXPECT_EQ(cell->toPlainText(), QStringLiteral(u"八日\n"));
}

// The box of a refusal stays up across midnight at a month's end: the page that comes in the meantime is
// filled into the same cells, and the OK must not clear the day that now stands in the refused slot.
TEST_F(CellGuardTest, ARefusalOpenAcrossAMonthChangeLeavesTheNewPageAlone)
{
    CHiyomiDlg::overrideNow(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 45)));
    open("2027,01,30,snow\r\n");
    // December 2026 starts on a Tuesday and has 31 days: slot 34 is blank. In January 2027 it is the 30th.
    ASSERT_EQ(dlg->m_page.m_firstColumn, 2);
    rec.whileUp = [this](const msgbox::Request &) {
        CHiyomiDlg::overrideNow(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 5)));
        // The clock follows every second tick.
        dlg->OnTimer(CHiyomiDlg::TIMER_TICK);
        dlg->OnTimer(CHiyomiDlg::TIMER_TICK);
        ready();
    };
    typeAtEnd(dlg->cell(34), QStringLiteral("x"));
    rec.whileUp = nullptr;

    EXPECT_EQ(rec.texts(), QStringList { kNotHere });
    ASSERT_EQ(shown(), 202701);
    EXPECT_EQ(dlg->cell(34)->toPlainText(), QStringLiteral("snow"));
    EXPECT_EQ(dlg->m_dirty, 0);
    // The next save keeps the 30th; typing there still counts.
    typeAtEnd(dayCell(30), QStringLiteral("!"));
    QTest::keyClick(dayCell(30), Qt::Key_F5);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2027,01,30,snow!"), std::string::npos);
}

// A month step fills the cells, and they are made ready a moment later. What is typed in that moment, by
// keys or through an input method, in either window, is the user's: it is judged and kept like any later
// change (it marks the page modified and F5 writes it), or refused with its box and not shown; and the cell
// keeps the caret, so the moment's end takes nothing away from the keys that follow.
TEST_F(CellGuardTest, WhatIsTypedRightAfterAMonthStepIsKeptOrRefusedNeverOnlyShown)
{
    // F9 on the main page: it shows May 2026 (1 May a Friday, slot 5), the next-month window June (1 June
    // a Monday, slot 1). The user is in the cell that shows the 7th after the step, or in the blank first.
    struct Case
    {
        const char *name;
        bool nextWindow;
        bool inputMethod;
        int slot;
    };
    for (const Case &c : {
             Case { "main window, keys", false, false, 11 },
             Case { "main window, input method", false, true, 11 },
             Case { "main window, a key in a blank cell", false, false, 0 },
             Case { "next-month window, keys", true, false, 7 },
             Case { "next-month window, input method", true, true, 7 },
             Case { "next-month window, input method in a blank cell", true, true, 0 },
         }) {
        SCOPED_TRACE(c.name);
        writeIni("[Settings]\nYokugetsu=1\n");
        open();
        CDlgYokugetsu *next = dlg->m_pYokugetsu;
        ASSERT_NE(next, nullptr);
        next->OnTimer(CDlgYokugetsu::TIMER_CELLS_READY);
        QTextEdit *cell = c.nextWindow ? next->cell(c.slot) : dlg->cell(c.slot);
        cell->setFocus();
        QTest::keyClick(dayCell(3), Qt::Key_F9);
        ASSERT_EQ(shown(), 202605);
        const bool blank = c.slot == 0;
        ASSERT_EQ((c.nextWindow ? next->m_page : dlg->m_page).dayOfSlot(c.slot), blank ? 0 : 7);
        ASSERT_TRUE(cell->toPlainText().isEmpty());
        // One key in a blank cell: the box of a real refusal would take the next.
        const QString typed
            = c.inputMethod ? QStringLiteral(u"会議") : (blank ? QStringLiteral("a") : QStringLiteral("ab"));
        if (c.inputMethod)
            commit(cell, typed);
        else
            QTest::keyClicks(cell, typed);

        if (blank) {
            EXPECT_EQ(rec.texts(), QStringList { kNotHere });
            EXPECT_TRUE(cell->toPlainText().isEmpty());
            EXPECT_EQ(dlg->m_dirty, 0);
        } else {
            EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join('|').toStdString();
            EXPECT_EQ(cell->toPlainText(), typed);
            EXPECT_EQ(dlg->m_dirty, 1);
            // The moment passes; the cell keeps the caret in its window.
            QTest::qWait(300);
            EXPECT_EQ(cell->window()->focusWidget(), cell);
            QTest::keyClicks(cell, QStringLiteral("!"));
            QTest::keyClick(dayCell(3), Qt::Key_F5);
            const std::string row
                = (c.nextWindow ? "2026,06,07," : "2026,05,07,") + cp932::fromWidgetText(typed + "!");
            EXPECT_NE(dir.readBytes("Hiyomi.CSV").find(row), std::string::npos) << dir.readBytes("Hiyomi.CSV");
        }
        rec.boxes.clear();
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.CSV"));
    }
}

} // namespace
