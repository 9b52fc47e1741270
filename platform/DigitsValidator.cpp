/*
 * Rewrites full-width digits to ASCII in place, then refuses any other character or more than
 * maxDigits digits.
 */
#include "platform/DigitsValidator.h"

DigitsValidator::DigitsValidator(int maxDigits, QObject *parent)
    : QValidator(parent)
    , m_maxDigits(maxDigits)
{ }

QValidator::State DigitsValidator::validate(QString &input, int &pos) const
{
    (void)pos; // one character for one: the caret stays where it is
    for (QChar &c : input)
        if (c.unicode() >= u'０' && c.unicode() <= u'９')
            c = QChar(u'0' + (c.unicode() - u'０'));
    for (const QChar c : input)
        if (c < u'0' || c > u'9')
            return Invalid;
    // With maxDigits 4, "12345" is Invalid; a negative limit skips the length check.
    return m_maxDigits >= 0 && input.size() > m_maxDigits ? Invalid : Acceptable;
}
