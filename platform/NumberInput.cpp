/*
 * Turns full-width digits and number signs into ASCII before a validator or the spin box judges
 * the text, so both the check and the text kept in the field see ASCII only.
 */
#include "platform/NumberInput.h"

QString halfWidthNumber(QString text)
{
    // Each unit is replaced by exactly one, so the length and the caret stay valid. For example,
    // '５' minus '０' is 5, so it becomes '0' plus 5, which is '5'.
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            c = QChar(u'0' + (u - u'０'));
        else if (u == u'．')
            c = QLatin1Char('.');
        else if (u == u'－')
            c = QLatin1Char('-');
        else if (u == u'＋')
            c = QLatin1Char('+');
    }
    return text;
}

DigitsValidator::DigitsValidator(int maxDigits, QObject *parent)
    : QValidator(parent)
    , m_maxDigits(maxDigits)
{ }

QValidator::State DigitsValidator::validate(QString &input, int &pos) const
{
    (void)pos; // one character for one: the caret stays where it is
    input = halfWidthNumber(std::move(input));
    // Signs turned into ASCII above still fail here, so '－１' is Invalid; an empty text passes as
    // Acceptable.
    for (const QChar c : input)
        if (c < u'0' || c > u'9')
            return Invalid;
    // With maxDigits 4, '１２３４５' becomes '12345', which has five digits and is therefore Invalid.
    return m_maxDigits >= 0 && input.size() > m_maxDigits ? Invalid : Acceptable;
}

NumberValidator::NumberValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{ }

QValidator::State NumberValidator::validate(QString &input, int &pos) const
{
    input = halfWidthNumber(std::move(input));
    return QDoubleValidator::validate(input, pos);
}

QValidator::State NumberSpinBox::validate(QString &input, int &pos) const
{
    input = halfWidthNumber(std::move(input));
    return QSpinBox::validate(input, pos);
}
