#pragma once

#include <functional>

// What a Japanese input method is composing stands in the focused field, underlined, and reaches the field's
// text only when the input method commits it: when the focus leaves, or when the program asks. A command
// that takes a field's text without the focus moving (a save, a page filled anew, the end, an arrow button
// that takes no focus) asks first, so that the composition is neither missed nor left to land later on
// whatever the field shows by then.
namespace composition {

// Has the input method put what it is composing into the focused field now.
void commitPending();

// Stands in for the platform input method's commit (tests play one that holds a composition).
void setCommitHandler(std::function<void()> commit);

} // namespace composition
