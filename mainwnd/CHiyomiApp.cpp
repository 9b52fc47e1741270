#include "mainwnd/CHiyomiApp.h"

#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/HiyomiIcon.h"
#include "mainwnd/RescueCopy.h"
#include "mainwnd/StartupHousekeeping.h"
#include "platform/FontConfigWarmUp.h"
#include "platform/FontSubstitutes.h"
#include "platform/HeapReserve.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/ProgramInfo.h"
#include "platform/TermSignals.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <utility>

namespace {

// About what the start touches up to its first painted page besides the data file's own room: the settings,
// the record tables, the cells and the fonts' caches.
constexpr std::size_t kStartHeap = std::size_t(16) << 20;

// A display that goes away under the program (an X server ended without a session manager to tell it)
// makes the platform end the process with exit() from the middle of the event loop: no window event, no
// signal. The page is saved on that way out, while the window still lives; an end of the run that went
// through the window's own end finds nothing to do.
CHiyomiDlg *g_forcedExitWindow = nullptr;

void saveAtForcedExit()
{
    if (CHiyomiDlg *dlg = std::exchange(g_forcedExitWindow, nullptr))
        dlg->SaveAtForcedExit();
}

class ForcedExitSave
{
public:
    explicit ForcedExitSave(CHiyomiDlg &dlg)
    {
        static const bool registered = std::atexit(saveAtForcedExit) == 0;
        if (registered)
            g_forcedExitWindow = &dlg;
    }
    ~ForcedExitSave() { g_forcedExitWindow = nullptr; }
    ForcedExitSave(const ForcedExitSave &) = delete;
    ForcedExitSave &operator=(const ForcedExitSave &) = delete;
};

} // namespace

int CHiyomiApp::InitInstance()
{
    // Every window of the program carries the program's icon: a box shown before the main window's first
    // page (the warnings below among them) sets it as it shows; else the main window does, once painted.
    msgbox::setBeforeBox(useHiyomiIcon);
    if (programinfo::programFolder().isEmpty()) {
        fontconfigwarmup::finish();
        msgbox::show(programinfo::unnamedFolderText(), QStringLiteral(u"エラー"), msgbox::Buttons::Ok,
            msgbox::Icon::Error);
        return 0;
    }
    InstanceLock lock(QStringLiteral("HiyomiInstance"));
    const InstanceLock::Outcome outcome = lock.acquire();
    // Every road from here may show a box: the font configuration the program began reading at its start
    // is complete first.
    fontconfigwarmup::finish();
    switch (outcome) {
    case InstanceLock::Outcome::Acquired:
        break;
    case InstanceLock::Outcome::HeldElsewhere:
        // The running copy is left alone; nothing of the settings or data is read.
        msgbox::show(QStringLiteral(u"ヒヨミ！ はすでに起動しています。"), QStringLiteral(u"二重起動の警告"),
            msgbox::Buttons::Ok, msgbox::Icon::Warning);
        return 0;
    case InstanceLock::Outcome::Failed:
        // No folder took the lock file: a second copy could not be told apart, so none starts.
        msgbox::show(
            QStringLiteral(u"起動の確認に使うファイル %1 を作成できないため、ヒヨミ！を起動できません。\n"
                           u"このフォルダに書き込めるか確かめてください。")
                .arg(lock.lockPath()),
            QStringLiteral(u"エラー"), msgbox::Buttons::Ok, msgbox::Icon::Error);
        return 0;
    }
    // The desktop's accessibility bridge comes with the first window, and its look-up of the session bus may
    // start a helper process: that copies the program's address space and leaves each page written before
    // it to be faulted in again at its next write. Set up first, it finds the start's memory not yet
    // touched, and the heap the start then takes is mapped in ahead of it on a thread of its own.
#if QT_CONFIG(accessibility)
    QAccessible::isActive();
#endif
    heapreserve::warmUp(kStartHeap);
    startupHousekeeping();
    installFontSubstitutes();
    // A log-out, a shutdown or a closed terminal ends the run as the exit command does, typed text saved,
    // with nobody there to answer a box. A request while the window is being built waits for it.
    TermSignals endRequests;
    CHiyomiDlg dlg;
    // The run lasts until the window ends, not until it is first hidden: a modal loop would stop as soon as
    // the window is hidden to the tray or taken down to change its frame (title bar, top band), and the
    // program would end without its closing save.
    QEventLoop loop;
    QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
    endRequests.endWith(&dlg, QThread::currentThread()->loopLevel() + 1, [&dlg] { dlg.EndUnattended(); });
    const ForcedExitSave forcedExit(dlg);
    dlg.show();
    // Text an earlier end could not save went to a rescue copy; the window says where, once.
    QTimer::singleShot(0, &dlg, [&dlg] { rescue::showUnshown(dlg.dataFileTarget(), &dlg); });
    loop.exec();
    // The run is over and everything is saved: a next start may begin while the window's parts are taken
    // down.
    lock.release();
    return 0;
}
