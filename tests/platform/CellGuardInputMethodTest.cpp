#include "platform/CellGuard.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Plays an input method that, like some real ones, keeps the text it last composed until it is reset or
// commits it, and hands that text over as a commit when the focus leaves the field.
struct HoldingInputMethod
{
    QString held;

    void preedit(QWidget *w, const QString &text)
    {
        QInputMethodEvent e(text, { QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, text.size(), 1) });
        QApplication::sendEvent(w, &e);
        held = text;
    }
    // Esc: the composition disappears from the field, but the input method still holds it.
    void withdraw(QWidget *w)
    {
        QInputMethodEvent e;
        QApplication::sendEvent(w, &e);
    }
    void commit(QWidget *w, const QString &text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(w, &e);
        held.clear();
    }
    // What the platform does for the field that loses the focus.
    void focusLeaves(QWidget *w)
    {
        if (!held.isEmpty())
            commit(w, held);
    }
};

} // namespace

TEST(CellGuardInputMethod, AWithdrawnCompositionNeverLandsButALaterCommitDoes)
{
    HoldingInputMethod im;
    CellGuard::setInputMethodReset([&im] { im.held.clear(); });
    QWidget owner;
    int accepted = 0;
    CellGuard guard(&owner, { [] { return true; }, [](int) { return CellGuard::Rule(); }, [](int) {},
                                [&accepted](int) { ++accepted; }, {} });
    QTextEdit field;
    guard.watch(&field, 0);

    // Composed, withdrawn with Esc, then the user clicks elsewhere: the field stays as the user saw it.
    im.preedit(&field, QStringLiteral(u"k"));
    im.withdraw(&field);
    im.focusLeaves(&field);
    EXPECT_TRUE(field.toPlainText().isEmpty());
    EXPECT_EQ(accepted, 0);

    // An input method that clears its composition just before it commits the conversion still lands it.
    im.preedit(&field, QStringLiteral(u"かいぎ"));
    im.withdraw(&field);
    im.commit(&field, QStringLiteral(u"会議"));
    EXPECT_EQ(field.toPlainText(), QStringLiteral(u"会議"));
    EXPECT_EQ(accepted, 1);
    CellGuard::setInputMethodReset({});
}
