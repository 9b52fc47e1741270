#include "nenrin/CNenrinApp.h"

#include "nenrin/CNenrinDlg.h"
#include "nenrin/NenrinIcon.h"
#include "platform/FontSubstitutes.h"
#include "platform/MessageBox.h"
#include "platform/ProgramInfo.h"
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
    if (programinfo::programFolder().isEmpty()) {
        msgbox::show(programinfo::unnamedFolderText(), QStringLiteral(u"エラー"), msgbox::Buttons::Ok,
            msgbox::Icon::Error);
        return false;
    }
    switch (m_instance.acquire()) {
    case InstanceLock::Outcome::Acquired:
        break;
    case InstanceLock::Outcome::HeldElsewhere:
        // The running calendar may be kept above every window: the warning stands over it, or this copy
        // would wait unseen behind it.
        msgbox::showAboveAll(QStringLiteral(u"devididはすでに起動しています。"),
            QStringLiteral(u"二重起動の警告"), msgbox::Buttons::Ok, msgbox::Icon::Warning);
        return false;
    case InstanceLock::Outcome::Failed:
        msgbox::show(
            QStringLiteral(u"起動の確認に使うファイル %1 を作成できないため、devididを起動できません。\n"
                           u"このフォルダに書き込めるか確かめてください。")
                .arg(m_instance.lockPath()),
            QStringLiteral(u"エラー"), msgbox::Buttons::Ok, msgbox::Icon::Error);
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
