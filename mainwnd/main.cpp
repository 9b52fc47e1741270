#include "mainwnd/CHiyomiApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The program reads no command line of its own.
    CHiyomiApp theApp;
    return theApp.InitInstance();
}
