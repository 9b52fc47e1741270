/*
 * Checks that digit, decimal and spin-box fields take full-width digits committed by an input
 * method as ASCII digits, and refuse other text. Each commit goes straight to the field's line
 * edit as an input method event, so the validator alone decides what is kept. A refused commit
 * leaves the text as it was.
 */
#include "platform/NumberInput.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What a field shows after the whole of it was selected and an input method committed the text over it.
QString afterCommit(int maxDigits, const QString &was, const QString &committed)
{
    QLineEdit field;
    field.setValidator(new DigitsValidator(maxDigits, &field));
    field.setText(was);
    // Selecting everything makes the committed string replace the whole text, so a refused commit
    // shows "2026" unchanged.
    field.selectAll();
    QInputMethodEvent e;
    e.setCommitString(committed);
    QApplication::sendEvent(&field, &e);
    return field.text();
}

} // namespace

TEST(NumberInput, DigitFieldsTakeTheFullWidthDigitsAnInputMethodTypesAndRefuseTheRest)
{
    struct Case
    {
        const char *name;
        int max;
        QString committed;
        QString shown;
    };
    // Five digits over a maximum of 4, kana and a full-width minus are refused and leave "2026";
    // mixed widths are all taken.
    const Case cases[] = {
        { "full-width digits", 4, QStringLiteral(u"２０２７"), QStringLiteral("2027") },
        { "mixed widths", -1, QStringLiteral(u"1９８９"), QStringLiteral("1989") },
        { "too many digits", 4, QStringLiteral(u"２０２７１"), QStringLiteral("2026") },
        { "kana", 4, QStringLiteral(u"にせん"), QStringLiteral("2026") },
        { "full-width minus", -1, QStringLiteral(u"－１"), QStringLiteral("2026") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(afterCommit(c.max, QStringLiteral("2026"), c.committed), c.shown);
    }

    // Keys still type as before.
    QLineEdit field;
    field.setValidator(new DigitsValidator(4, &field));
    // The 'a' is refused, and so is the fifth digit '5' against a maximum of 4, which gives
    // "1234".
    QTest::keyClicks(&field, QStringLiteral("12a345"));
    EXPECT_EQ(field.text(), QStringLiteral("1234"));
}

// The decimal fields (a font size) and the spin boxes (a character size) take full-width numbers too.
TEST(NumberInput, DecimalFieldsAndSpinBoxesTakeFullWidthNumbers)
{
    QLineEdit size;
    size.setValidator(new NumberValidator(1, 1638, 1, &size));
    for (const auto &[typed, shown] : { std::pair { QStringLiteral(u"２０"), QStringLiteral("20") },
             std::pair { QStringLiteral(u"１０．５"), QStringLiteral("10.5") },
             std::pair { QStringLiteral(u"あ"), QString() } }) {
        // Each commit starts from an empty field, so a refused "あ" leaves an empty string.
        size.clear();
        QInputMethodEvent e;
        e.setCommitString(typed);
        QApplication::sendEvent(&size, &e);
        EXPECT_EQ(size.text(), shown) << typed.toStdString();
    }

    NumberSpinBox spin;
    spin.setRange(8, 72);
    spin.setValue(16);
    QLineEdit *edit = spin.findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    // Selected, so "２０" replaces 16 instead of joining it.
    edit->selectAll();
    QInputMethodEvent e;
    e.setCommitString(QStringLiteral(u"２０"));
    QApplication::sendEvent(edit, &e);
    // Makes the spin box take the edited text as its value before the value is read.
    spin.interpretText();
    EXPECT_EQ(spin.value(), 20);
}
