#pragma once

// A desktop's session manager starts the programs that were running at a log-out again at the next login.
// It runs the command a program gave it from a folder of its own, so the command names the program by its
// full path, not as the program was started ("./Hiyomi" in the program folder).
namespace sessionrestart {

// From now on, every save request of the session manager gets the program's full path in its restart
// command.
void nameTheProgramByItsPath();

} // namespace sessionrestart
