#include "platform/SessionRestart.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QStringList>

void sessionrestart::nameTheProgramByItsPath()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    QObject::connect(
        app, &QGuiApplication::saveStateRequest, app,
        [](QSessionManager &manager) {
            // Qt's command starts with the program as it was started; the rest (the session it restores)
            // stays.
            QStringList command = manager.restartCommand();
            const QString program = QCoreApplication::applicationFilePath();
            if (command.isEmpty())
                command << program;
            else
                command[0] = program;
            manager.setRestartCommand(command);
        },
        Qt::DirectConnection);
}
