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

private:
    bool m_active = false;
};
