#pragma once

#include "platform/MessageBox.h"

#include <QObject>
#include <functional>

class QSocketNotifier;

// The end requests a process gets from outside (SIGTERM from a log-out, a shutdown or a service stop, SIGHUP
// from a closed terminal, SIGINT from Ctrl+C), brought into the event loop. The handler itself only writes
// the signal's number into a pipe; its read end is watched by the event loop, where the program then ends as
// its own exit command ends it. One object at a time; while it lives the three signals no longer end the
// process by themselves, and its destruction gives them back their former handling.
//
// From the first request on nobody is taken to be there: every message box's text goes to standard error
// instead (until the object goes), and every box, dialog or menu that is open is answered as Esc answers it.
// The request is noted (EndRequest.h), so a question that must not take that for an answer can tell.
class TermSignals : public QObject
{
    Q_OBJECT
public:
    explicit TermSignals(QObject *parent = nullptr);
    ~TermSignals() override;
    TermSignals(const TermSignals &) = delete;
    TermSignals &operator=(const TermSignals &) = delete;

    // False when the pipe or a handler could not be set up: the signals then keep their former handling.
    bool isListening() const { return m_notifier != nullptr; }
    bool requested() const { return m_requested; }

    // How the program ends: `end` runs once, from the event loop at `level` (as QThread::loopLevel counts:
    // the program's own loop), at the first request, or at once when one came before this was set (while
    // the window was being built).
    void endWith(QObject *context, int level, std::function<void()> end);

    // Brings the run back to the event loop at `level` and runs `work` there once: an open menu is closed
    // and every open modal box or dialog is answered as Esc answers it, until none is left. Work that a loop
    // keeps from its end for `patienceMs` runs where the run then is, so an end request is never lost.
    static void runAtLoopLevel(
        QObject *context, int level, std::function<void()> work, int patienceMs = 3000);

    // A message-box handler for an end nobody watches: each box's text goes to standard error, and it is
    // answered as Esc answers it (the answer the box names for Esc; else OK alone: OK, otherwise No or
    // Cancel), so no box waits for an answer.
    static msgbox::Handler toStandardError();

signals:
    void received(int signalNumber);

private:
    void readPipe();
    void onRequest();
    void scheduleEnd();

    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
    bool m_endScheduled = false;
    bool m_boxesReplaced = false;
    msgbox::Handler m_previousBoxes;
    int m_baseLevel = 0;
    QObject *m_endContext = nullptr;
    int m_endLevel = 0;
    std::function<void()> m_end;
};
