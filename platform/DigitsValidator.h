#pragma once

#include <QValidator>

// A field that takes digits only. Digits typed through a Japanese input method come as full-width ones
// (０–９): they are taken as the digits they are, not refused, which would leave the field empty after the
// input method has replaced its selection.
class DigitsValidator : public QValidator
{
public:
    // maxDigits < 0: any number of digits.
    explicit DigitsValidator(int maxDigits, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

private:
    int m_maxDigits;
};
