#pragma once

#include <QString>

class QTextBrowser;

// The program's help: the pages in help/ of the program folder, shown in one small help window of our own
// at the asked anchor. The window is reused while it is open and lives on its own; asked for from a modal
// dialog it belongs to that dialog's window, so both take input while the dialog is open.
namespace helpviewer {

// Shows help/<page> (a file name such as "Tokuteibi.htm") at the anchor, if any. A page that is missing is
// reported in a message box.
void showHelpTopic(const QString &page, const QString &anchor = {});

// The help window's browser while the window exists (tests look at it), else nullptr.
QTextBrowser *currentViewer();

} // namespace helpviewer
