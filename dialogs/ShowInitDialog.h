#pragma once

#include <QDialog>

class QShowEvent;

// A dialog that fills its controls from its members each time the program shows it (not when the window
// system shows it again, as after a restore), run modally by DoModal.
class ShowInitDialog : public QDialog
{
    Q_OBJECT

public:
    enum { IDOK = 1, IDCANCEL = 2 };

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

protected:
    using QDialog::QDialog;

    virtual void OnInitDialog() = 0;
    void showEvent(QShowEvent *event) override;
};
