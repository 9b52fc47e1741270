#pragma once

// An end of the program asked for from outside: an end signal (log-out, shutdown, a closed terminal) or the
// session's end. Whoever asks the user something that cannot wait looks here: a request that came while its
// box was up, or one that stands when it would ask, means nobody answered, whatever the box returned (a box
// closed by the end request returns as Esc would).
namespace endrequest {

// A request came. `standing`: it holds until withdrawn (the program is on its way out); otherwise it is
// an event (the session's end, which may yet be cancelled).
void note(bool standing);
// The standing request is gone (its listener ended).
void withdraw();

// How many requests came so far: a question compares the count from before its box with the one after.
unsigned long count();
// True while a standing request holds.
bool standing();

} // namespace endrequest
