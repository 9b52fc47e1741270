#pragma once

class QButtonGroup;

// In a group of radio buttons only the chosen one is a tab stop, as in the desktop's dialogs: Tab comes into
// the group on the chosen button, and the arrow keys from there choose as they move. (Landing on a button
// that is not chosen, the arrows only moved the focus, and Enter kept the old choice.) While none is chosen
// every button is a stop.
void tabOnCheckedRadio(QButtonGroup *group);
