#pragma once

class QTranslator;

namespace qttranslations {

// Puts Qt's own Japanese texts into the standard dialogs the programs use (the file and print choosers
// and the buttons of message boxes), so no English label shows in a Japanese program whatever the
// desktop's language. Returns the installed translator (owned by the application), or null when Qt's
// translation file is missing, in which case the dialogs stay in Qt's own English.
QTranslator *installJapanese();

} // namespace qttranslations
