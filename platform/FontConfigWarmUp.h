#pragma once

// Reading the system's font configuration (its XML files and the cache of every installed face) is the
// largest single piece of a start, and nothing of it depends on the window. It is begun on a thread of its
// own as the program starts, while the display connection, the plugins and the settings are set up, and
// waited for before the first font is looked up.
namespace fontconfigwarmup {

// Begins reading the configuration; does nothing where the font library is not loaded or it runs already.
void start();

// Waits until the reading has ended (at once when it has, or was never begun). Call before the program's
// first font, message box or window: a font lookup racing the reading would read the configuration again.
void finish();

} // namespace fontconfigwarmup
