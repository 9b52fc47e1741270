#include "mainwnd/CHiyomiApp.h"

#include "mainwnd/CHiyomiDlg.h"
#include "platform/FontSubstitutes.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"

int CHiyomiApp::InitInstance()
{
    InstanceLock lock(QStringLiteral("HiyomiInstance"));
    if (!lock.tryAcquire()) {
        // The running copy is left alone; nothing of the settings or data is read.
        msgbox::show(QStringLiteral(u"ヒヨミ！ はすでに起動しています。"), QStringLiteral(u"二重起動の警告"),
            msgbox::Buttons::Ok, msgbox::Icon::Warning);
        return 0;
    }
    installFontSubstitutes();
    CHiyomiDlg dlg;
    dlg.exec();
    return 0;
}
