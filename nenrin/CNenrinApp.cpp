#include "nenrin/CNenrinApp.h"

#include "nenrin/CNenrinDlg.h"
#include "platform/FontSubstitutes.h"
#include "platform/MessageBox.h"

CNenrinApp::CNenrinApp()
    : m_instance(QStringLiteral("NenrinInstance"))
{ }

bool CNenrinApp::InitInstance()
{
    installFontSubstitutes();
    if (!m_instance.tryAcquire()) {
        msgbox::show(QStringLiteral(u"devididはすでに起動しています。"), QStringLiteral(u"二重起動の警告"),
            msgbox::Buttons::Ok, msgbox::Icon::Warning);
        return false;
    }
    CNenrinDlg dlg;
    dlg.exec();
    return false;
}
