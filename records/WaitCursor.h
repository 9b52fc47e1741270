#pragma once

// Shows the wait cursor for the lifetime of the object, so it goes away on every way out of a long
// operation. Without a GUI application (benchmarks) it does nothing.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // The display has gone away and the program is ending: a cursor would be asked of the display, and that
    // request would end the process there and then, in the middle of the save that keeps the user's text.
    // From then on no wait cursor is shown.
    static void setDisplayGone(bool gone);

private:
    bool m_active = false;
};
