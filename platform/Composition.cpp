/*
 * Commits a pending composition through the test handler when one is set, otherwise through the
 * application's input method, if any.
 */
#include "platform/Composition.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace composition {

namespace {
std::function<void()> s_commit;
} // namespace

void commitPending()
{
    if (s_commit)
        s_commit();
    else if (QInputMethod *im = QGuiApplication::inputMethod())
        im->commit();
}

void setCommitHandler(std::function<void()> commit)
{
    s_commit = std::move(commit);
}

} // namespace composition
