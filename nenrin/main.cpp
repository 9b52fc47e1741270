#include "nenrin/CNenrinApp.h"
#include "platform/QtTranslations.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The program takes no arguments; whatever it is given is left alone.
    QApplication app(argc, argv);
    qttranslations::installJapanese();
    CNenrinApp theApp;
    theApp.InitInstance();
    return 0;
}
