/*
 * Maps exec's result to IDOK or IDCANCEL, and refills the controls from the members on each show
 * the program asks for.
 */
#include "dialogs/ShowInitDialog.h"

#include "platform/DialogFocus.h"

#include <QShowEvent>

int ShowInitDialog::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void ShowInitDialog::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, as after a restore, and leaves the controls
    // as the user left them.
    if (!event->spontaneous()) {
        startOnFirstField(this);
        OnInitDialog();
    }
    QDialog::showEvent(event);
}
