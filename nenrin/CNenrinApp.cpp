#include "nenrin/CNenrinApp.h"

#include "nenrin/CNenrinDlg.h"
#include "nenrin/NenrinIcon.h"
#include "platform/FontSubstitutes.h"
#include "platform/MessageBox.h"
#include "platform/TermSignals.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

CNenrinApp::CNenrinApp()
    : m_instance(QStringLiteral("NenrinInstance"))
{ }

bool CNenrinApp::InitInstance()
{
    // The program's own icon for every window it shows, the warning below among them.
    QApplication::setWindowIcon(nenrinIcon());
    installFontSubstitutes();
    if (!m_instance.tryAcquire()) {
        msgbox::show(QStringLiteral(u"devididはすでに起動しています。"), QStringLiteral(u"二重起動の警告"),
            msgbox::Buttons::Ok, msgbox::Icon::Warning);
        return false;
    }
    // A log-out, a shutdown or a closed terminal closes the window as its close command does, so its
    // placement is kept. A request while the window is being built waits for it.
    TermSignals endRequests;
    CNenrinDlg dlg;
    // The window is the whole program, not a modal box over another one: window managers then treat it
    // as an ordinary window with its own taskbar entry.
    QEventLoop loop;
    QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
    endRequests.endWith(&dlg, QThread::currentThread()->loopLevel() + 1, [&dlg] { dlg.OnCloseCmd(); });
    dlg.show();
    loop.exec();
    return false;
}
