#include "mainwnd/CDlgScale.h"

#include "mainwnd/CHiyomiDlg.h"
#include "platform/DialogUnits.h"
#include "platform/FontSubstitutes.h"

CDlgScale::CDlgScale(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Scaling"));
    QFont f = font();
    f.setFamily(installedFamily(QStringLiteral("MS Shell Dlg")));
    f.setPointSize(8);
    setFont(f);
}

int CDlgScale::clientHeight() const
{
    return DialogUnits(font()).y(200);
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
