#pragma once

#include <string>
#include <string_view>

// Data files that did not load, or loaded only in part. While one is listed, no writer replaces it: the
// tables in memory hold another file's records, an older state or only the first part of the file, and
// writing them would destroy records the user never saw. A load of that file that reads all of it takes it
// off the list. Paths are the model's CP932 bytes and compare exactly, as the file system does, so writing
// the tables under another name is never held back.
namespace datafileguard {

enum class Reason {
    NotLoaded, // the load was refused or failed: the tables hold nothing of this file
    TooManyLines, // only the first 3000 data lines were read
    Truncated, // the load stopped early (a NUL byte, a last line without a line end)
    // Another program rewrote the file in a way the next write must not go over; the write after reads the
    // file again, and the protection ends once it reads as a data file of this mode.
    OtherFormat, // now a file of the other mode
    NotDataFile, // now no data file at all
    NotShiftJis, // now UTF-8, and the user did not let it be converted
    TooManyRows, // its rows and this program's together are more than the file takes
    KeepsChanging, // it changed again each time the write looked before writing
    TooLarge, // now over the size a load takes
    Unreadable, // now cannot be read (its permissions, most often)
    BeingWritten, // half a file, still so after a short wait: another program seems to be writing it
};

// True for a reason a later read of the file can end (see DataFileGate).
bool endsWhenReadWhole(Reason reason);

void protect(std::string_view path, Reason reason = Reason::NotLoaded);
void release(std::string_view path);
bool isProtected(std::string_view path);
// Why the path is protected (NotLoaded when it is not).
Reason reasonFor(std::string_view path);
// Forgets every path (tests start from a clean state).
void clearAll();

} // namespace datafileguard
