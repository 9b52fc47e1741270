#pragma once

#include <QString>

// Where the program lives and what it is called. The program folder holds the settings file, the help
// pages and the other program; message boxes without a caption of their own carry the program's name.
namespace programinfo {

// The folder of the running executable, without a trailing separator. Empty where its name holds bytes that
// are no UTF-8 (a name from another system): no text can name a file in it, and a program started there
// says so (unnamedFolderText) and ends, rather than taking the root for its folder.
QString programFolder();
QString unnamedFolderText();
// The executable's file name without extension ("Hiyomi", "Nenrin").
QString programName();
// The settings file shared by both programs: Hiyomi.INI in the program folder.
QString settingsFilePath();

// Tests point these elsewhere; an empty value restores the real one.
void overrideProgramFolder(const QString &folder);
void overrideProgramName(const QString &name);

} // namespace programinfo
