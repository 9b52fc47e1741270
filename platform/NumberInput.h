#pragma once

#include <QDoubleValidator>
#include <QSpinBox>
#include <QString>
#include <QValidator>

// Numbers typed through a Japanese input method come as full-width characters (０–９, and ．－＋): a number
// field takes them as the digits they are. Refused, they would leave the field empty after the input
// method has replaced its selection, and the old value would be kept without a word.

// The text with full-width digits and number signs as their ASCII counterparts; everything else as it is.
QString halfWidthNumber(QString text);

// A field that takes digits only.
class DigitsValidator : public QValidator
{
public:
    // maxDigits < 0: any number of digits.
    explicit DigitsValidator(int maxDigits, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

private:
    int m_maxDigits;
};

// A field that takes a decimal number within a range.
class NumberValidator : public QDoubleValidator
{
public:
    NumberValidator(double bottom, double top, int decimals, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};

// A spin box whose edit takes full-width digits.
class NumberSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
};
