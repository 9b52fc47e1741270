#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

// Every test binary runs headless with real widgets: Qt's offscreen platform and one QApplication.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The instance locks, the window links and the session bus are found through the runtime folder: a
    // folder of the binary's own keeps the tests from meeting a Hiyomi or Nenrin the user has running, and
    // the programs the tests start inherit it. The session bus is one that does not exist, so no tray icon
    // or other service of a test reaches the user's desktop.
    QTemporaryDir runtime;
    if (!runtime.isValid()) {
        std::fprintf(stderr, "no private runtime folder: %s\n", qPrintable(runtime.errorString()));
        return 1;
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("DBUS_SESSION_BUS_ADDRESS",
        "unix:path=" + QFile::encodeName(runtime.filePath(QStringLiteral("bus"))));

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
