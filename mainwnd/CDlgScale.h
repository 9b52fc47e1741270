#pragma once

#include <QDialog>
#include <future>

// The display-scale probe: a dialog of 200 x 200 dialog units in the dialog font. How many pixels high it
// comes out tells how the desktop scales dialogs, and the main window's default size follows that. It is
// measured, never shown.
class CDlgScale : public QDialog
{
public:
    // Begins measuring the dialog font on a thread of its own, the first time in a run: the font made only
    // to be measured costs the start nothing while the main window builds its controls.
    explicit CDlgScale(QWidget *parent = nullptr);

    // Measures and stores the client height in the main dialog's m_scale; returns QDialog::Accepted.
    int DoModal();
    bool OnInitDialog();

    // The client height the template gives in pixels.
    int clientHeight() const;

private:
    std::shared_future<int> m_measuredAhead;
};
