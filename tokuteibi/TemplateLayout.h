#pragma once

#include "platform/DialogUnits.h"

#include <QString>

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
    // A caption that our fonts draw wider than any room beside it: it keeps its box and wraps within it.
    QLabel *wrappedLabel(const QString &text, int x, int y, int width, int height) const;

private:
    static QFont dialogFont();

    QDialog *m_dialog;
    DialogUnits m_units;
};
