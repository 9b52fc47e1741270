#pragma once

#include "platform/DialogUnits.h"

#include <QString>
#include <QStringList>

class QDialog;
class QLabel;
class QWidget;

// Lays the specific-day dialogs out as their templates say: the dialog gets its 9-point font and its fixed
// size, and controls go to the template's coordinates, given in dialog units of that font.
class TemplateLayout
{
public:
    TemplateLayout(QDialog *dialog, int width, int height);

    // Our fonts draw Japanese wider than the template's font did, so a caption (label, check box, radio
    // button) is widened to its text rather than cut off.
    void place(QWidget *control, int x, int y, int width, int height) const;
    QLabel *label(const QString &text, int x, int y, int width, int height = 8) const;
    // A caption that our fonts may draw wider than any room beside it: it keeps its box and, where it does
    // not fit on one line, breaks only between its phrases (a Japanese text would otherwise break between
    // any two characters, in the middle of a word).
    QLabel *phrasedLabel(const QStringList &phrases, int x, int y, int width, int height) const;

private:
    static QFont dialogFont();

    QDialog *m_dialog;
    DialogUnits m_units;
};
