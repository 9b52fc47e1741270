#pragma once

class CHiyomiDlg;

// Before the data file is read again: when its header says it is the other mode's format (a plain file kept
// under a .hyrc name, say), asks the mode question and, on OK, switches the window's mode so the file is read
// by its own reader. On Cancel nothing changes (and the loader then refuses the file).
void matchModeToDataFile(CHiyomiDlg &d);
