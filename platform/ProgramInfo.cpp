/*
 * Answers where the running program lives and what it is called, from Qt's application paths
 * unless a test has set an override; an empty override falls back to Qt. The settings path is
 * built from the folder, so an overridden folder moves it too.
 */
#include "platform/ProgramInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

namespace programinfo {
namespace {
QString &folderOverride()
{
    static QString s;
    return s;
}
QString &nameOverride()
{
    static QString s;
    return s;
}
} // namespace

QString programFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::applicationDirPath();
}

QString programName()
{
    if (!nameOverride().isEmpty())
        return nameOverride();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString unnamedFolderText()
{
    QByteArray executable(4096, '\0');
    // readlink does not terminate what it writes and returns -1 on failure; one byte stays spare,
    // and a failure or empty result leaves an empty name.
    const ssize_t n = ::readlink("/proc/self/exe", executable.data(), executable.size() - 1);
    executable.resize(n > 0 ? n : 0);
    const qsizetype slash = executable.lastIndexOf('/');
    const QString shown = QString::fromUtf8(slash > 0 ? executable.left(slash) : executable);
    return QStringLiteral(
        u"プログラムのフォルダの名前に文字として読めないバイトが含まれているため、起動できません。\n%1\n\n"
        u"フォルダの名前を変えてから、もう一度起動してください。")
        .arg(shown);
}

QString settingsFilePath()
{
    return programFolder() + QStringLiteral("/Hiyomi.INI");
}

void overrideProgramFolder(const QString &folder)
{
    folderOverride() = folder;
}

void overrideProgramName(const QString &name)
{
    nameOverride() = name;
}

} // namespace programinfo
