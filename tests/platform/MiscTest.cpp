#include "platform/Colorref.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBox.h"
#include "platform/ProgramInfo.h"

#include "tests/common/MessageRecorder.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Colorref, ConvertsBothWays)
{
    EXPECT_EQ(toQColor(16711680), QColor(0, 0, 255));
    EXPECT_EQ(toQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(fromQColor(QColor(0, 64, 0)), 0x004000u);
    EXPECT_EQ(colorrefText(rgbColor(0, 0, 255)), "16711680");
}

TEST(MessageBox, RecorderCapturesAndAnswersWithProgramNameAsDefaultCaption)
{
    programinfo::overrideProgramName(QStringLiteral("Hiyomi"));
    MessageRecorder rec;
    rec.answers = {msgbox::IdNo};
    EXPECT_EQ(msgbox::show(QStringLiteral(u"保存しますか？"), {}, msgbox::Buttons::YesNo), msgbox::IdNo);
    EXPECT_EQ(msgbox::showApp(QStringLiteral("x"), QStringLiteral(u"ファイルエラー")), msgbox::IdOk);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("Hiyomi"));
    EXPECT_EQ(rec.boxes[1].caption, QStringLiteral(u"ファイルエラー"));
    EXPECT_EQ(rec.boxes[1].icon, msgbox::Icon::Warning); // the application box adds the exclamation
    programinfo::overrideProgramName({});
}

// The real box: Return and Space give the button the caller named as the default, and the first button
// when none was named. The recorder keeps the named default for tests that cannot press keys.
TEST(MessageBox, ReturnAndSpaceGiveTheNamedDefault)
{
    const struct
    {
        int defaultAnswer;
        Qt::Key key;
        int expected;
    } cases[] = {
        { msgbox::IdNo, Qt::Key_Return, msgbox::IdNo },
        { msgbox::IdNo, Qt::Key_Space, msgbox::IdNo },
        { 0, Qt::Key_Return, msgbox::IdYes },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.defaultAnswer);
        bool pressed = false;
        QTimer::singleShot(50, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The key goes where the user's key goes: the button that has the focus.
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            QTest::keyClick(target, c.key);
            pressed = true;
            if (box->isVisible())
                box->reject();
        });
        const int answer = msgbox::show(QStringLiteral(u"保存せずに終了しますか？"), QStringLiteral("t"),
            msgbox::Buttons::YesNo, msgbox::Icon::Warning, nullptr, c.defaultAnswer);
        ASSERT_TRUE(pressed) << "no box was shown";
        EXPECT_EQ(answer, c.expected);
    }
    MessageRecorder rec;
    msgbox::show(QStringLiteral("x"), {}, msgbox::Buttons::YesNo, msgbox::Icon::None, nullptr, msgbox::IdNo);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].defaultAnswer, msgbox::IdNo);
}

// Escape and the close button are no answer: a box gives for them the answer the caller named (the one that
// keeps text), a yes/no box as well as one of the caller's own answers. The recorder stands for them with
// msgbox::IdClosed.
TEST(MessageBox, EscapeAndTheCloseButtonGiveTheNamedEscapeAnswer)
{
    const QStringList three { QStringLiteral(u"一"), QStringLiteral(u"二"), QStringLiteral(u"三") };
    const struct
    {
        const char *name;
        bool choices;
        bool escape; // Escape, else the close button
        int expected;
    } cases[] = {
        { "yes/no, Escape", false, true, msgbox::IdYes },
        { "yes/no, close", false, false, msgbox::IdYes },
        { "choices, Escape", true, true, 2 },
        { "choices, close", true, false, 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool pressed = false;
        QTimer::singleShot(50, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (c.escape)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Escape);
            else
                box->close();
            pressed = true;
            if (box->isVisible())
                box->done(0);
        });
        const int answer = c.choices
            ? msgbox::choose(QStringLiteral("x"), three, 1, 2)
            : msgbox::show(QStringLiteral("x"), {}, msgbox::Buttons::YesNo, msgbox::Icon::Question, nullptr,
                  msgbox::IdNo, msgbox::IdYes);
        ASSERT_TRUE(pressed) << "no box was shown";
        EXPECT_EQ(answer, c.expected);
    }
    // Return gives the default choice.
    QTimer::singleShot(50, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
    });
    EXPECT_EQ(msgbox::choose(QStringLiteral("x"), three, 1, 2), 1);

    MessageRecorder rec;
    rec.answers = { msgbox::IdClosed, msgbox::IdClosed, msgbox::IdClosed };
    EXPECT_EQ(msgbox::choose(QStringLiteral("x"), three, 1, 2), 2);
    EXPECT_EQ(msgbox::show(QStringLiteral("x"), {}, msgbox::Buttons::YesNo, msgbox::Icon::None, nullptr, 0,
                  msgbox::IdYes),
        msgbox::IdYes);
    // A box that names none answers Escape as it always did.
    EXPECT_EQ(msgbox::show(QStringLiteral("x"), {}, msgbox::Buttons::YesNo), msgbox::IdNo);
}

// A box shows its text as written: names from outside (another program's, a file's) that look like markup
// are not taken for it, so they can neither hide themselves nor reshape the box.
TEST(MessageBox, TextThatLooksLikeMarkupIsShownAsWritten)
{
    const QString text = QStringLiteral(u"ほかのプログラム「<h1>x</h1>」が使ったままです。");
    QString shown;
    QTimer::singleShot(50, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (const QLabel *label : box->findChildren<QLabel *>())
            if (label->text() == text && label->textFormat() == Qt::PlainText)
                shown = label->text();
        box->accept();
    });
    msgbox::show(text, QStringLiteral("t"));
    EXPECT_EQ(shown, text);
}

// A box with no window of its own to stand over (a second start's warning) is kept above every window,
// those kept on top among them, so it never opens behind the running copy's pinned window.
TEST(MessageBox, ABoxAboveAllIsKeptOnTop)
{
    for (const bool aboveAll : { true, false }) {
        SCOPED_TRACE(aboveAll);
        bool seen = false;
        bool onTop = false;
        QTimer::singleShot(50, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->reject();
        });
        if (aboveAll)
            msgbox::showAboveAll(QStringLiteral(u"すでに起動しています。"), QStringLiteral("t"),
                msgbox::Buttons::Ok, msgbox::Icon::Warning);
        else
            msgbox::show(QStringLiteral(u"すでに起動しています。"), QStringLiteral("t"), msgbox::Buttons::Ok,
                msgbox::Icon::Warning);
        ASSERT_TRUE(seen) << "no box was shown";
        EXPECT_EQ(onTop, aboveAll);
    }
    MessageRecorder rec;
    msgbox::showAboveAll(QStringLiteral("x"));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].aboveAll);
}

TEST(ProgramInfo, SettingsFileLivesInTheProgramFolder)
{
    programinfo::overrideProgramFolder(QStringLiteral("/opt/hiyomi"));
    EXPECT_EQ(programinfo::settingsFilePath(), QStringLiteral("/opt/hiyomi/Hiyomi.INI"));
    programinfo::overrideProgramFolder({});
    EXPECT_FALSE(programinfo::programFolder().isEmpty());
}

TEST(DialogUnits, ScaleWithTheFont)
{
    QFont small(QStringLiteral("IPAGothic"));
    small.setPixelSize(12);
    QFont big = small;
    big.setPixelSize(24);
    const DialogUnits a(small), b(big);
    EXPECT_GT(b.x(100), a.x(100));
    EXPECT_GT(b.y(100), a.y(100));
    EXPECT_EQ(a.rect(0, 0, 4, 8).width(), a.baseX());
}

} // namespace
