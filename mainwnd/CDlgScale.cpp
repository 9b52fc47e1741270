#include "mainwnd/CDlgScale.h"

#include "mainwnd/CHiyomiDlg.h"
#include "platform/DialogUnits.h"
#include "platform/FontSubstitutes.h"

#include <system_error>

namespace {

int heightIn(const QFont &dialogFont)
{
    return DialogUnits(dialogFont).y(200);
}

} // namespace

CDlgScale::CDlgScale(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Scaling"));
    QFont f = font();
    f.setFamily(installedFamily(QStringLiteral("MS Shell Dlg")));
    f.setPointSize(8);
    setFont(f);
    // A copy of its own (setting the size detaches it), so the thread shares no font with the window.
    QFont measured = font();
    measured.setPointSize(8);
    try {
        m_measuredAhead = std::async(std::launch::async, [f = std::move(measured)] { return heightIn(f); });
    } catch (const std::system_error &) {
        // No thread to be had: clientHeight measures on the spot.
    }
}

int CDlgScale::clientHeight() const
{
    if (m_measuredAhead.valid())
        return m_measuredAhead.get();
    return heightIn(font());
}

bool CDlgScale::OnInitDialog()
{
    if (g_pHiyomiDlg)
        g_pHiyomiDlg->m_scale = static_cast<double>(clientHeight());
    return true;
}

int CDlgScale::DoModal()
{
    // The probe ends with OK in its own initialisation, so there is nothing to show or wait for.
    OnInitDialog();
    return QDialog::Accepted;
}
