#pragma once

#include <QUrl>
#include <functional>

// Hands a link or a file to the desktop's associated program (mail, browser, image viewer). Nothing goes
// through a shell: the desktop gets the URL as it is. Tests replace the handler to see what would open.
namespace shellopen {

// True when the desktop took the request; the callers that ignore failure may ignore it.
bool open(const QUrl &url);

using Handler = std::function<bool(const QUrl &)>;

// Replaces the handler (an empty one restores the desktop's); returns the previous one.
Handler setHandler(Handler handler);

} // namespace shellopen
