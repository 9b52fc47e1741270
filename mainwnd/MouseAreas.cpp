/*
 * Hit tests on the client area and wheel arithmetic; wheel steps go through monthrange's clamp, so
 * the offset stays in range.
 */
#include "mainwnd/MouseAreas.h"

#include "mainwnd/MonthRange.h"

namespace mouseareas {

bool inCornerSave(int x, int y, int clientWidth, int clientHeight)
{
    return x > clientWidth - 25 && x < clientWidth - 9 && y > clientHeight - 25 && y < clientHeight - 9;
}

bool togglesMaximise(int x, int clientWidth)
{
    return x <= static_cast<int>(0.96 * clientWidth);
}

int wheelOffset(int offset, int delta, bool shift, int tsukiUpward, int todayYear, int todayMonth)
{
    if (delta == 0)
        return offset;
    // Forward when a positive delta meets downward keys, or a negative delta meets upward keys.
    const bool forward = (delta > 0) == (tsukiUpward == 0);
    const int step = shift ? 6 : 1;
    return monthrange::clampOffset(offset + (forward ? step : -step), todayYear, todayMonth);
}

int wheelNotches(int &gathered, int delta)
{
    constexpr int kNotch = 120;
    if ((gathered > 0 && delta < 0) || (gathered < 0 && delta > 0))
        gathered = 0;
    gathered += delta;
    // Division truncates toward zero, so -130 gives -1 notch and keeps -10.
    const int notches = gathered / kNotch;
    gathered -= notches * kNotch;
    return notches;
}

} // namespace mouseareas
