#pragma once

#include <string>

class QWidget;

// The data file in use and the choices just made are remembered in the settings file for the next start.
// When a write there did not get through (a settings file that cannot be written), the user hears it at
// once: otherwise the next start would quietly open the previous file (or greet a first start), and the
// text saved meanwhile would look lost.
namespace settingsnotice {

// True where the settings file names path as the data file.
bool remembers(const std::string &path);

// Says that the settings file could not take what was just written, naming the data file in use.
void tellNotWritten(QWidget *parent, const std::string &path);

} // namespace settingsnotice
