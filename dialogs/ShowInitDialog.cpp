#include "dialogs/ShowInitDialog.h"

#include <QShowEvent>

int ShowInitDialog::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void ShowInitDialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}
