#include "platform/TermSignals.h"

#include "platform/EndRequest.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kSignals[] = { SIGTERM, SIGHUP, SIGINT };

// The pipe's ends; -1 while no object listens. A handler may run at any moment, so it touches nothing else.
volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;
struct sigaction g_previous[std::size(kSignals)];

extern "C" void onEndSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a request: this one may be dropped.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void closePipe()
{
    // The handler must never see a number that is closed already and may be another file's by now.
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    if (writeEnd >= 0)
        ::close(writeEnd);
    if (g_readEnd >= 0)
        ::close(g_readEnd);
    g_readEnd = -1;
}

} // namespace

TermSignals::TermSignals(QObject *parent)
    : QObject(parent)
{
    if (g_readEnd >= 0)
        return; // another object listens already
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_readEnd = fds[0];
    g_writeEnd = fds[1];

    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    // Interrupted system calls go on: the program's own reads and writes never see the request.
    action.sa_flags = SA_RESTART;
    std::size_t installed = 0;
    for (; installed < std::size(kSignals); ++installed) {
        if (::sigaction(kSignals[installed], &action, &g_previous[installed]) != 0)
            break;
    }
    if (installed != std::size(kSignals)) {
        for (std::size_t i = 0; i < installed; ++i)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        closePipe();
        return;
    }
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TermSignals::readPipe);
    m_baseLevel = QThread::currentThread()->loopLevel();
}

TermSignals::~TermSignals()
{
    if (m_requested)
        endrequest::withdraw();
    if (m_boxesReplaced)
        msgbox::setHandler(std::move(m_previousBoxes));
    if (!m_notifier)
        return;
    m_notifier->setEnabled(false);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    closePipe();
}

void TermSignals::endWith(QObject *context, int level, std::function<void()> end)
{
    m_endContext = context;
    m_endLevel = level;
    m_end = std::move(end);
    if (m_requested)
        scheduleEnd();
}

void TermSignals::onRequest()
{
    if (!m_boxesReplaced) {
        m_previousBoxes = msgbox::setHandler(toStandardError());
        m_boxesReplaced = true;
    }
    m_requested = true;
    // A question up now is closed below without an answer from anyone: it must not count as "no".
    endrequest::note(true);
    if (m_end) {
        scheduleEnd();
    } else {
        // The window is still being built: a box it waits on is answered, and the end follows once the
        // program says how it ends.
        runAtLoopLevel(this, m_baseLevel, [] {});
    }
}

void TermSignals::scheduleEnd()
{
    if (m_endScheduled)
        return;
    m_endScheduled = true;
    runAtLoopLevel(m_endContext, m_endLevel, m_end);
}

void TermSignals::readPipe()
{
    unsigned char bytes[64];
    int last = 0;
    for (;;) {
        const ssize_t n = ::read(g_readEnd, bytes, sizeof bytes);
        if (n > 0) {
            last = bytes[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (last == 0)
        return;
    onRequest();
    emit received(last);
}

void TermSignals::runAtLoopLevel(QObject *context, int level, std::function<void()> work, int patienceMs)
{
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto step = [timer, level, clock, patienceMs, work = std::move(work)] {
        if (QThread::currentThread()->loopLevel() > level && clock->elapsed() < patienceMs) {
            // One loop at a time: the next tick sees what ending this one has left.
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
            } else if (QWidget *modal = QApplication::activeModalWidget()) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        work();
    };
    QObject::connect(timer, &QTimer::timeout, context, step);
    timer->start();
}

msgbox::Handler TermSignals::toStandardError()
{
    return [](const msgbox::Request &r) {
        QString text = r.text;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QByteArray line = (r.caption + QStringLiteral(": ") + text).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
        // Nobody is there to answer: as if the box were closed, which gives the answer that loses nothing.
        return int(msgbox::IdClosed);
    };
}
