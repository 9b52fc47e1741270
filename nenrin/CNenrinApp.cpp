#include "nenrin/CNenrinApp.h"

#include "nenrin/CNenrinDlg.h"
#include "platform/FontSubstitutes.h"
#include "platform/MessageBox.h"

#include <QEventLoop>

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
    // The window is the whole program, not a modal box over another one: window managers then treat it
    // as an ordinary window with its own taskbar entry.
    QEventLoop loop;
    QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
    dlg.show();
    loop.exec();
    return false;
}
