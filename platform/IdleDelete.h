#pragma once

class QObject;

// Ending a window whose own code may still be running further down the stack: a box it showed (whose loop
// runs the timers that asked for the end), a signal it is emitting, a menu it opened. Such a window is
// hidden at once and deleted only once no box, dialog or menu is up and the event loop is back at its
// outermost level, where no window's handler can be under way.
namespace idledelete {

// Hides obj when it is a widget, and deletes it as soon as that is safe (never inside this call).
void later(QObject *obj);

// True while a box, a modal dialog or a popup menu is up, or a nested event loop runs.
bool somethingUp();

// Deletes everything still waiting, now: for the end of the program, once its loop has returned.
void flush();

} // namespace idledelete
