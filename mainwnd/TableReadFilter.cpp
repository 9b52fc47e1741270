#include "mainwnd/TableReadFilter.h"

#include "records/PendingWrite.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace tablereadfilter {

namespace {

// What painting a page (the event loop's repaint, or QWidget::render) delivers. The handlers of these in
// this program lay out and draw: the window's and the next-month window's resize rebuild their controls and
// place the cells, and the cells lay out their own documents; none of them reads or writes the records.
bool visualOnly(QEvent::Type type)
{
    switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Expose:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::ChildPolished:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
        return true;
    default:
        return false;
    }
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (pendingwrite::readingTable() && !visualOnly(event->type()))
            pendingwrite::waitTableRead();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void install()
{
    static QPointer<Filter> filter;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || (filter && filter->parent() == app))
        return;
    // Application filters see only the events of objects on the application's thread: the window's.
    filter = new Filter(app);
    app->installEventFilter(filter);
}

} // namespace tablereadfilter
