#pragma once

// The places on the main window's background where the mouse does something of its own, and the month a
// wheel turn leads to. Client coordinates.
namespace mouseareas {

// The corner square that saves a modified page (open intervals, 16 pixels in from the corner).
bool inCornerSave(int x, int y, int clientWidth, int clientHeight);

// A double click maximises or restores only left of 96 % of the width; the strip at the right is left
// alone.
bool togglesMaximise(int x, int clientWidth);

// The month offset after one wheel message: a positive delta steps forward (backward when the month keys
// run upward), 6 months while Shift is held, held within January 1989 to December 2117. A zero delta keeps
// the month.
int wheelOffset(int offset, int delta, bool shift, int tsukiUpward, int todayYear, int todayMonth);

// A wheel of notches reports 120 a notch; a touchpad or a fine wheel reports a stroke in small parts,
// which would each step a month. The parts are gathered in `gathered` until they make a notch: returns
// the whole notches made (negative for turns back) and keeps the rest. A turn the other way starts afresh.
int wheelNotches(int &gathered, int delta);

} // namespace mouseareas
