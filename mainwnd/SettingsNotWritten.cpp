/*
 * Checks whether the settings file names a given data file, and warns in a modal box when a write
 * there did not take; neither function keeps any state between calls.
 */
#include "mainwnd/SettingsNotWritten.h"

#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"

namespace settingsnotice {

bool remembers(const std::string &path)
{
    // Reads the FilePath value whole (limit npos), so a long path is not cut short before the
    // byte-for-byte comparison with the path in use.
    return ProfileFile(programinfo::settingsFilePath())
               .readString("Settings", "FilePath", {}, std::string::npos)
        == path;
}

void tellNotWritten(QWidget *parent, const std::string &path)
{
    msgbox::show(QStringLiteral(u"設定ファイル（Hiyomi.INI）に書き込めませんでした。\n\n")
            + programinfo::settingsFilePath()
            + QStringLiteral(u"\n\n次に起動したときに、いま使っているデータファイル\n\n")
            + cp932::decode(path)
            + QStringLiteral(
                u"\n\nや設定が引き継がれないことがあります。設定ファイルに書き込めるかを確かめてください。"),
        {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, parent);
}

} // namespace settingsnotice
