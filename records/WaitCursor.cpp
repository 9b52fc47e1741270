/*
 * Pushes a wait cursor override only when a GUI application exists and the display has not been
 * marked gone.
 */
#include "records/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

bool g_displayGone = false;

} // namespace

WaitCursor::WaitCursor()
{
    if (!g_displayGone && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // Remembered so the destructor restores only an override this object pushed.
        m_active = true;
    }
}

WaitCursor::~WaitCursor()
{
    if (m_active)
        QGuiApplication::restoreOverrideCursor();
}

void WaitCursor::setDisplayGone(bool gone)
{
    g_displayGone = gone;
}
