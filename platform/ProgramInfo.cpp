#include "platform/ProgramInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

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
