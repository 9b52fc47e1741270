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
    const auto byPath = [](QSessionManager &manager) {
        // Qt's command starts with the program as it was started; the rest (the session it restores) stays.
        QStringList command = manager.restartCommand();
        const QString program = QCoreApplication::applicationFilePath();
        if (command.isEmpty())
            command << program;
        else
            command[0] = program;
        manager.setRestartCommand(command);
    };
    // A save of the program's own state comes as the one request, a save of the user's data as the other;
    // the command goes with either.
    QObject::connect(app, &QGuiApplication::saveStateRequest, app, byPath, Qt::DirectConnection);
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, byPath, Qt::DirectConnection);
}
