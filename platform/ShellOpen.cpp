/*
 * Sends open requests to a function-local static handler when one is set, otherwise to
 * QDesktopServices; setHandler swaps that handler and returns the old one.
 */
#include "platform/ShellOpen.h"

#include <QDesktopServices>

namespace shellopen {
namespace {

Handler &handler()
{
    static Handler h;
    return h;
}

} // namespace

bool open(const QUrl &url)
{
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

Handler setHandler(Handler h)
{
    Handler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

} // namespace shellopen
