#include "mainwnd/NenrinStart.h"

#include "platform/WindowLink.h"

#include <QFile>
#include <QProcess>

NenrinStart::NenrinStart(QString caption, QObject *parent)
    : QObject(parent)
    , m_caption(std::move(caption))
{
    // Watched until the window answers: a calendar closed later (a restart) is then no longer taken for one
    // that is still coming up while its process winds down.
    m_watch.setInterval(200);
    connect(&m_watch, &QTimer::timeout, this, &NenrinStart::check);
}

bool NenrinStart::start(const QString &program, const QString &folder)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {}, folder, &pid))
        return false;
    m_pid = pid;
    m_started.start();
    m_answered.invalidate();
    m_watch.start();
    return true;
}

bool NenrinStart::comingUp()
{
    check();
    return m_pid != 0;
}

bool NenrinStart::holdsTheFront(int quietMs, int giveUpMs)
{
    if (comingUp())
        return m_started.elapsed() < giveUpMs;
    return m_answered.isValid() && m_answered.elapsed() < quietMs;
}

void NenrinStart::check()
{
    if (m_pid != 0 && windowlink::exists(m_caption)) {
        m_pid = 0;
        m_answered.start();
    } else if (m_pid != 0 && !processLives(m_pid)) {
        m_pid = 0;
    }
    if (m_pid == 0)
        m_watch.stop();
}

bool NenrinStart::processLives(qint64 pid)
{
    // A detached process is not ours to wait for; its entry in /proc says whether it still runs (a zombie
    // that nobody reaped yet has ended).
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line[close + 2] != 'Z';
}
