#pragma once

class QWidget;

// A dialog the program keeps and opens again starts each opening on its first field, as a dialog made anew
// does: the field the user left it in last time no longer holds the keyboard. Call before it is shown; a
// dialog that gives the keyboard to a field of its own choice does so after this.
void startOnFirstField(QWidget *dialog);
