#include "platform/IdleDelete.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace idledelete {
namespace {

std::vector<QPointer<QObject>> &waiting()
{
    static std::vector<QPointer<QObject>> w;
    return w;
}

QPointer<QTimer> &pollTimer()
{
    static QPointer<QTimer> t;
    return t;
}

void deleteWaiting()
{
    std::vector<QPointer<QObject>> all;
    all.swap(waiting());
    for (const QPointer<QObject> &o : all)
        delete o.data();
}

void poll()
{
    if (somethingUp())
        return;
    if (QTimer *t = pollTimer())
        t->stop();
    // deleteLater on top: Qt runs it only where the loop that called it is back at its own level, so a
    // poll that fired inside some handler's processEvents still deletes nothing under that handler.
    std::vector<QPointer<QObject>> all;
    all.swap(waiting());
    for (const QPointer<QObject> &o : all)
        if (o)
            o->deleteLater();
}

} // namespace

bool somethingUp()
{
    // The program's own loop is level 1; the tests run without one (level 0).
    return msgbox::boxesUp() > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget()
        || QThread::currentThread()->loopLevel() > 1;
}

void later(QObject *obj)
{
    if (!obj)
        return;
    if (obj->isWidgetType())
        static_cast<QWidget *>(obj)->hide();
    waiting().emplace_back(obj);
    if (!pollTimer()) {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setInterval(50);
        QObject::connect(t, &QTimer::timeout, t, &poll);
        pollTimer() = t;
    }
    if (!pollTimer()->isActive())
        pollTimer()->start();
}

void flush()
{
    if (QTimer *t = pollTimer())
        t->stop();
    deleteWaiting();
}

} // namespace idledelete
