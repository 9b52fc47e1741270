#include "mainwnd/CAboutDlg.h"
#include "mainwnd/CHiyomiDlg.h"
#include "platform/HelpViewer.h"

// The help pages live in the program folder, found from there whatever folder a file dialog last visited.
void CHiyomiDlg::OnShowHelp()
{
    helpviewer::showHelpTopic(QStringLiteral("Hiyomi.htm"));
}

void CHiyomiDlg::OnAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}
