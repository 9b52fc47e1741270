#include "mainwnd/RescueCopy.h"

#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "records/DataFileFormat.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace rescue {
namespace {

const QString kPrefix = QStringLiteral("Hiyomi-rescue-");
// Beside each copy once a start has named it, so it is named only once.
const QString kShownSuffix = QStringLiteral(".shown");

QString extensionFor(int richMode)
{
    return richMode == 1 ? QStringLiteral(".hyrc") : QStringLiteral(".CSV");
}

} // namespace

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is to be ignored, as the base directory rules say.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Hiyomi");
}

QStringList folders(const DataFileTarget &target)
{
    QStringList out { stateFolder() };
    if (!target.path.empty()) {
        const QString dataFolder = QFileInfo(fileio::pathFromModel(target.path)).absolutePath();
        if (QDir(dataFolder) != QDir(out.front()))
            out << dataFolder;
    }
    return out;
}

QString writeCopy(
    const RecordTable &records, const DataFileTarget &target, const QDateTime &now, QString *error)
{
    const std::string bytes = datafile::formatTableForSave(records, target.richMode == 1, target.articleColour);
    const QString stem = kPrefix + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString extension = extensionFor(target.richMode);
    QStringList reasons;
    for (const QString &folder : folders(target)) {
        // The copy holds the user's notes: the state folder is the user's alone, and so is every copy, in
        // there or beside the data file. The data file's folder is the user's own choice and stays as it is.
        QString why;
        if (folder == stateFolder() && !fileio::makePrivateFolder(folder, &why)) {
            reasons << folder + QStringLiteral(u"：フォルダを作成できません。") + why;
            continue;
        }
        // Two ends within one second keep both copies.
        for (int n = 1; n < 100; ++n) {
            const QString path = folder + QLatin1Char('/') + stem
                + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + extension;
            int number = 0;
            if (fileio::writeNewFile(path, bytes, &why, &number))
                return path;
            if (number != EEXIST || n == 99) {
                reasons << path + QStringLiteral(u"：") + why;
                break;
            }
        }
    }
    if (error)
        *error = reasons.join(QLatin1Char('\n'));
    return {};
}

void keepUnsavedPage(const RecordTable &records, const DataFileTarget &target, const QDateTime &now)
{
    QString error;
    const QString path = writeCopy(records, target, now, &error);
    if (!path.isEmpty())
        msgbox::show(
            QStringLiteral(u"入力した内容を保存できなかったため、次のファイルに残しました。\n%1").arg(path),
            {}, msgbox::Buttons::Ok, msgbox::Icon::Warning);
    else
        msgbox::show(QStringLiteral(u"入力した内容を保存できず、控えのファイルも作成できませんでした。\n%1")
                         .arg(error),
            {}, msgbox::Buttons::Ok, msgbox::Icon::Error);
}

QStringList takeUnshown(const QStringList &folders)
{
    QStringList out;
    for (const QString &folder : folders) {
        const QDir d(folder);
        // Named after the moment they were written: the name order is the time order.
        const QStringList names
            = d.entryList({ kPrefix + QStringLiteral("*.CSV"), kPrefix + QStringLiteral("*.hyrc") },
                QDir::Files, QDir::Name);
        for (const QString &name : names) {
            const QString path = d.filePath(name);
            if (fileio::exists(path + kShownSuffix))
                continue;
            out << path;
            fileio::createEmptyFile(path + kShownSuffix);
        }
    }
    return out;
}

void showUnshown(const DataFileTarget &target, QWidget *parent)
{
    const QStringList copies = takeUnshown(folders(target));
    if (copies.isEmpty())
        return;
    msgbox::show(
        QStringLiteral(u"前回の終了時に保存できなかった入力内容を、次のファイルに残してあります。\n%1")
            .arg(copies.join(QLatin1Char('\n'))),
        {}, msgbox::Buttons::Ok, msgbox::Icon::Information, parent);
}

} // namespace rescue
