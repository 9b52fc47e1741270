#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// The annual calendar this window started and whose window has not appeared yet. A calendar takes a while
// to come up (longer on a busy machine than the follow-up start waits); until its window answers or its
// process ends, it counts as running, so a follow-up start does not start a second one that would only
// meet the first one's "already running" box.
class NenrinStart : public QObject
{
    Q_OBJECT
public:
    // caption: the calendar window's caption, as the window link knows it.
    explicit NenrinStart(QString caption, QObject *parent = nullptr);

    // Starts the program detached, the folder as its working folder; false when it could not be started.
    bool start(const QString &program, const QString &folder);

    // True while a calendar started here is still coming up: its process lives and its window has not
    // answered yet.
    bool comingUp();

    // True while the main window should leave the front to a calendar started here: it is still coming up,
    // or its window answered less than quietMs ago (it is being shown, and the window manager gives it the
    // focus as it appears). A start that has not answered after giveUpMs holds nothing back any more.
    bool holdsTheFront(int quietMs = 500, int giveUpMs = 10000);

private:
    void check();
    static bool processLives(qint64 pid);

    QString m_caption;
    qint64 m_pid = 0;
    QTimer m_watch;
    QElapsedTimer m_started;
    QElapsedTimer m_answered; // since the last started calendar's window answered; invalid before
};
