#include "mainwnd/CDlgScale.h"

#include "mainwnd/CHiyomiDlg.h"
#include "platform/DialogUnits.h"
#include "platform/FontSubstitutes.h"

#include <map>
#include <mutex>
#include <system_error>

namespace {

int heightIn(const QFont &dialogFont)
{
    return DialogUnits(dialogFont).y(200);
}

// Qt keeps the fonts it opens for each thread apart, so a measuring thread opens the dialog font afresh
// every time: the height is measured once in a run, and every window built later takes it.
struct Measured
{
    std::mutex mutex;
    std::map<QString, std::shared_future<int>> heights; // by the font's description
};

Measured &measured()
{
    static Measured m;
    return m;
}

} // namespace

CDlgScale::CDlgScale(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Scaling"));
    QFont f = font();
    f.setFamily(installedFamily(QStringLiteral("MS Shell Dlg")));
    f.setPointSize(8);
    setFont(f);
    Measured &m = measured();
    const QString key = font().toString();
    std::lock_guard lock(m.mutex);
    const auto known = m.heights.find(key);
    if (known != m.heights.end()) {
        m_measuredAhead = known->second;
        return;
    }
    // A copy of its own (setting the size detaches it), so the thread shares no font with the window.
    QFont copy = font();
    copy.setPointSize(8);
    try {
        // The font goes with the thread: the kept outcome holds none past the application's end.
        m_measuredAhead = std::async(std::launch::async, [f = std::move(copy)]() mutable {
            const QFont local = std::move(f);
            return heightIn(local);
        }).share();
        m.heights.emplace(key, m_measuredAhead);
    } catch (const std::system_error &) {
        // No thread to be had: clientHeight measures on the spot.
    }
}

int CDlgScale::clientHeight() const
{
    if (m_measuredAhead.valid())
        return m_measuredAhead.get();
    return heightIn(font());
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
