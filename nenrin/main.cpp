#include "nenrin/CNenrinApp.h"
#include "platform/QtTranslations.h"
#include "platform/SessionRestart.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The program reads no command line, and Qt reads none either: its own options (-reverse, -style,
    // -platform, ...) would turn the page around or take the window off the user's display. Qt is handed
    // the program's name alone.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    qttranslations::installJapanese();
    sessionrestart::nameTheProgramByItsPath();
    CNenrinApp theApp;
    theApp.InitInstance();
    return 0;
}
