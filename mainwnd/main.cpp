#include "mainwnd/CHiyomiApp.h"
#include "platform/FontConfigWarmUp.h"
#include "platform/QtTranslations.h"

#include <QApplication>

int main(int argc, char **argv)
{
    fontconfigwarmup::start();
    QApplication app(argc, argv);
    qttranslations::installJapanese();
    // The program reads no command line of its own.
    CHiyomiApp theApp;
    return theApp.InitInstance();
}
