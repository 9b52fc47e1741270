#include "mainwnd/CHiyomiApp.h"

#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/StartupHousekeeping.h"
#include "platform/FontSubstitutes.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"

#include <QEventLoop>

int CHiyomiApp::InitInstance()
{
    InstanceLock lock(QStringLiteral("HiyomiInstance"));
    if (!lock.tryAcquire()) {
        // The running copy is left alone; nothing of the settings or data is read.
        msgbox::show(QStringLiteral(u"ヒヨミ！ はすでに起動しています。"), QStringLiteral(u"二重起動の警告"),
            msgbox::Buttons::Ok, msgbox::Icon::Warning);
        return 0;
    }
    startupHousekeeping();
    installFontSubstitutes();
    CHiyomiDlg dlg;
    // The run lasts until the window ends, not until it is first hidden: a modal loop would stop as soon as
    // the window is hidden to the tray or taken down to change its frame (title bar, top band), and the
    // program would end without its closing save.
    QEventLoop loop;
    QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
    dlg.show();
    loop.exec();
    return 0;
}
