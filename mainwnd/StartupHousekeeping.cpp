#include "mainwnd/StartupHousekeeping.h"

#include "mainwnd/MainSettings.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/WriterLock.h"

#include <QDir>

namespace {

// The data-file path whole, as the main window reads it.
constexpr std::size_t kFilePathLimit = std::string::npos;

} // namespace

void startupHousekeeping()
{
    const QString folder = programinfo::programFolder();
    const ProfileFile ini(programinfo::settingsFilePath());
    QString reason;
    const ProfileFile::Status status = ini.status(&reason);
    if (status == ProfileFile::Status::Lossy) {
        msgbox::show(
            QStringLiteral(
                u"設定ファイルに書き込めません。\n%1\n\n理由：%2\n\n"
                u"このファイルは書き換えません（設定の変更は保存されません）。\n"
                u"テキストエディタなどでこれらの文字を除き、文字コードを Shift-JIS にして保存し直してから、"
                u"ヒヨミ！を起動し直してください。")
                .arg(QDir::toNativeSeparators(ini.path()), reason),
            QStringLiteral(u"設定ファイルエラー"), msgbox::Buttons::Ok, msgbox::Icon::Warning);
    }
    if (status == ProfileFile::Status::Unreadable) {
        msgbox::show(
            QStringLiteral(
                u"設定ファイルを読み込めません。\n%1\n\n理由：%2\n\n"
                u"既定の設定で起動します。このファイルは読み込めるようになるまで書き換えません。\n"
                u"ファイルのアクセス権などを確かめて読めるようにしてから、ヒヨミ！を起動し直してください。")
                .arg(QDir::toNativeSeparators(ini.path()), reason),
            QStringLiteral(u"設定ファイルエラー"), msgbox::Buttons::Ok, msgbox::Icon::Warning);
    }

    fileio::removeStaleTemporaries(ini.path());
    const int richMode = ini.readInt("Settings", "RichMode", 0) != 0 ? 1 : 0;
    const std::string stored = ini.readString("Settings", "FilePath",
        MainSettings::defaultFilePath(MainSettings::dataFolderFor(folder), richMode), kFilePathLimit);
    QString data = fileio::pathFromModel(stored);
    if (data.isEmpty())
        return;
    if (QDir::isRelativePath(data))
        data = folder + QLatin1Char('/')
            + data; // the program folder is the current folder once the window runs
    // Every write of the data file (and of its .bak copy) holds the writers' lock from before its temporary
    // is made: with the lock had now, no copy of Hiyomi is writing, and what is left was left by a write
    // that was cut off, however young. Without it, only what is clearly stale goes.
    const WriterLock writers(data, 0);
    fileio::removeStaleTemporaries(data, writers.held());
    fileio::removeStaleTemporaries(data + QStringLiteral(".bak"), writers.held());
}
