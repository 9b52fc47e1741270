#include "platform/DialogFocus.h"

#include <QWidget>

void startOnFirstField(QWidget *dialog)
{
    // With no field remembered, the window gives the keyboard to the first one in its order when it comes
    // up.
    if (QWidget *last = dialog->focusWidget())
        last->clearFocus();
}
