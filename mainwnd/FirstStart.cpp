// The main window's side of the start: which data file it opens, the page the first-run greeting stands
// over, and when the start's settings writes reach the file.
#include "mainwnd/CHiyomiDlg.h"
#include "page/MonthPage.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/HeapReserve.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "records/DataFileKind.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// How long the start's settings writes wait for the start's other windows to be painted.
constexpr int kShownWaitMs = 2000;
// How often held writes that another program's lock kept out try again.
constexpr int kRetryMs = 1000;

QString titleFor(const std::string &path)
{
    return QStringLiteral(u"ヒヨミ！ - ") + cp932::decode(path);
}

} // namespace

void CHiyomiDlg::checkDataFileExtension(ProfileFile &ini)
{
    const QString path = cp932::decode(m_FilePath);
    // A file whose header says what it holds is read as that, whatever its name, as the open command reads
    // it; when it is the other mode's format the mode question follows before the load. The name decides
    // only for a file that is missing, empty or holds no header of either format.
    const datafilekind::Format format = datafilekind::formatOfFile(path);
    if (format == datafilekind::Format::Plain || format == datafilekind::Format::Rich)
        return;
    QString ending, name;
    if (m_RichMode == 0)
        ending = QStringLiteral("CSV"), name = QStringLiteral("Hiyomi.CSV");
    else if (m_RichMode == 1)
        ending = QStringLiteral("hyrc"), name = QStringLiteral("Hiyomi.hyrc");
    else
        return;
    if (path.endsWith(ending, Qt::CaseSensitive))
        return;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString fileName = slash < 0 ? path : path.mid(slash + 1);
    const QString text = QStringLiteral(u"設定されているファイル ") + fileName
        + (m_RichMode == 0 ? QStringLiteral(
               u" は、\nプレーンモード用のデータファイルではありません。\nHiyomi.CSV として起動します。")
                           : QStringLiteral(u" は、\nリッチモード用のデータファイルではありません。\nHiyomi."
                                            u"hyrc として起動します。"));
    msgbox::show(text, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
    // A path without a folder part stays in the program folder, never the root of the file system.
    const QString folder = slash < 0 ? m_appFolder : path.left(slash);
    m_FilePath = cp932::encode(folder + QLatin1Char('/') + name);
    ini.writeString("Settings", "FilePath", m_FilePath);
    setWindowTitle(titleFor(m_FilePath));
}

void CHiyomiDlg::fillPageBeforeFirstLoad()
{
    // Only a data file that is not there yet brings the greeting; every other start fills the page once,
    // from the file.
    if (QFileInfo::exists(fileio::pathFromModel(m_FilePath)))
        return;
    // Nothing is loaded yet: this month, its holidays and no records. Typing waits for the fill that
    // follows the load, which arms the cells.
    const PageTables tables { &m_records, &m_tokuteibiTable, &m_jogaiTable };
    fillMainPage(m_page, tables, pageSettings(), PageDate { m_today.year, m_today.month, m_today.day },
        m_monthOffset, pageLayout(), &m_richCells);
    writeCells();
    update();
}

void CHiyomiDlg::holdStartWrites()
{
    m_startWrites = std::make_unique<ProfileFile::Hold>(programinfo::settingsFilePath());
}

void CHiyomiDlg::releaseStartWritesAfterPaint()
{
    if (!m_startWrites || m_startWritesDue)
        return;
    m_startWritesDue = true;
    // Called as the window paints: the writes come once this paint is on the screen, so the window stands
    // painted while they wait for another program's lock, and the box about a lock that stays held comes
    // over it.
    // The start's heap has served its purpose by then as well.
    QTimer::singleShot(0, this, [this] {
        heapreserve::endWarmUp();
        releaseStartWritesOnceShown(QDeadlineTimer(kShownWaitMs));
    });
}

void CHiyomiDlg::releaseStartWritesOnceShown(QDeadlineTimer deadline)
{
    if (!m_startWrites)
        return;
    // A box the start opened (the first-run greeting, a rescue copy's notice) may not have been painted yet:
    // the wait would leave it black. A window that is never shown on the screen holds the writes a moment
    // only.
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool unpainted = std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
        return w->isVisible() && !w->isMinimized() && w->windowHandle() && !w->windowHandle()->isExposed();
    });
    if (unpainted && !deadline.hasExpired()) {
        QTimer::singleShot(20, this, [this, deadline] { releaseStartWritesOnceShown(deadline); });
        return;
    }
    releaseStartWrites();
}

void CHiyomiDlg::releaseStartWrites()
{
    // Not again from within itself: the box about a held lock runs a loop in which the end may come.
    if (!m_startWrites || m_releasingStartWrites)
        return;
    m_releasingStartWrites = true;
    const bool written = m_startWrites->release();
    m_releasingStartWrites = false;
    if (written) {
        m_startWrites.reset();
        return;
    }
    // Another program kept the settings file past the wait and the box has named it. The writes, and those
    // made meanwhile, stay held and go in as soon as it lets go (a later try does not wait again), or at
    // the end.
    if (m_startWritesRetry)
        return;
    m_startWritesRetry = true;
    QTimer::singleShot(kRetryMs, this, [this] {
        m_startWritesRetry = false;
        releaseStartWrites();
    });
}
