#include "mainwnd/RescueCopy.h"

#include "platform/EndRequest.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/ShellOpen.h"
#include "records/DataFileFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/stat.h>

namespace rescue {
namespace {

const QString kPrefix = QStringLiteral("Hiyomi-rescue-");
// Beside each copy once a start has named it, so it is named only once.
const QString kShownSuffix = QStringLiteral(".shown");
// Beside each copy: the data file it was the page of (its absolute path, UTF-8).
const QString kFromSuffix = QStringLiteral(".from");
// The copies a box names one by one; the rest of a folder's are counted.
constexpr std::size_t kNamedCopies = 3;

QString extensionFor(int richMode)
{
    return richMode == 1 ? QStringLiteral(".hyrc") : QStringLiteral(".CSV");
}

// A copy's place in time: the moment in its name, then the number a second copy of that moment got
// ("...-100000.CSV" is 1, "...-100000-2.CSV" is 2).
std::pair<QString, int> momentOf(const QString &name)
{
    const QString stem = name.left(name.lastIndexOf(QLatin1Char('.')));
    const qsizetype moment = kPrefix.size() + 15; // "YYYYMMDD-HHMMSS"
    const int n = stem.size() > moment ? stem.mid(moment + 1).toInt() : 1;
    return { stem.left(moment), n };
}

// A copy's name, in either case as a folder listing's wildcards took it. Compared by hand: this runs before
// the first page is painted, and wildcards are compiled to patterns first.
bool isCopyName(const QString &name)
{
    const QString csv = QStringLiteral(".CSV"), hyrc = QStringLiteral(".hyrc");
    return name.startsWith(kPrefix, Qt::CaseInsensitive)
        && (name.endsWith(csv, Qt::CaseInsensitive) || name.endsWith(hyrc, Qt::CaseInsensitive));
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
            if (fileio::writeNewFile(path, bytes, &why, &number)) {
                // Without it the copy is still named at the next start, as of an unknown data file.
                fileio::writeNewFile(path + kFromSuffix, dataFileOf(target).toUtf8().toStdString());
                return path;
            }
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
            QStringLiteral(u"入力した内容を保存できなかったため、次の控えのファイルに残しました。\n%1\n\n"
                           u"次にこのデータファイルで起動したときにも、控えのことをお知らせします。")
                .arg(path),
            {}, msgbox::Buttons::Ok, msgbox::Icon::Warning);
    else
        msgbox::show(
            QStringLiteral(u"入力した内容を保存できず、控えのファイルも作成できませんでした。\n%1\n\n"
                           u"ディスクの空き容量と、フォルダに書き込めるかどうかを確かめてください。")
                .arg(error),
            {}, msgbox::Buttons::Ok, msgbox::Icon::Error);
}

QString dataFileOf(const DataFileTarget &target)
{
    if (target.path.empty())
        return {};
    return QDir::cleanPath(QFileInfo(fileio::pathFromModel(target.path)).absoluteFilePath());
}

std::vector<Copy> findUnshown(const QStringList &folders, const QString &dataFile)
{
    std::vector<Copy> out;
    for (const QString &folder : folders) {
        const QDir d(folder);
        // Newest first. A copy's name holds the local time it was written, which runs back an hour once
        // a year when the clocks are put back: the time the file was written orders them, and the name
        // orders the copies of one moment. A link is no copy this program wrote.
        QStringList names = d.entryList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
        names.removeIf([](const QString &name) { return !isCopyName(name); });
        std::vector<std::pair<std::pair<qint64, qint64>, QString>> dated;
        for (const QString &name : names) {
            struct stat st
            {
            };
            if (::lstat(QFile::encodeName(d.filePath(name)).constData(), &st) == 0)
                dated.push_back({ { qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec) }, name });
        }
        std::sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : momentOf(a.second) > momentOf(b.second);
        });
        const std::size_t first = out.size();
        for (const auto &entry : dated) {
            const QString &name = entry.second;
            const QString path = d.filePath(name);
            if (fileio::nameTaken(path + kShownSuffix))
                continue;
            Copy copy { path, {} };
            if (const auto from = fileio::readWholeFile(path + kFromSuffix))
                copy.dataFile = QString::fromUtf8(from->data(), qsizetype(from->size()));
            // Another data file's copies wait for that file's start.
            if (!copy.dataFile.isEmpty() && copy.dataFile != dataFile)
                continue;
            out.push_back(copy);
        }
        // The copies of no recorded data file after the others, so each kind is named together.
        std::stable_partition(out.begin() + std::ptrdiff_t(first), out.end(),
            [](const Copy &c) { return !c.dataFile.isEmpty(); });
    }
    return out;
}

void markShown(const std::vector<Copy> &copies)
{
    // An empty mark holds nothing to keep: it is made without waiting for the disk, a handful of
    // milliseconds for a hundred copies. Should a crash lose a mark, the copy is named once more.
    for (const Copy &c : copies)
        fileio::createEmptyFile(c.path + kShownSuffix);
}

QString unshownText(const std::vector<Copy> &copies)
{
    QString text
        = QStringLiteral(u"前回の終了時に保存できなかった入力内容を、控えのファイルに残してあります。");
    // One paragraph for each folder and data file; the copies of each newest first, a few by name.
    for (std::size_t i = 0; i < copies.size();) {
        const QString folder = QFileInfo(copies[i].path).absolutePath();
        std::size_t end = i;
        while (end < copies.size() && copies[end].dataFile == copies[i].dataFile
            && QFileInfo(copies[end].path).absolutePath() == folder)
            ++end;
        text += QStringLiteral(u"\n\nデータファイル：")
            + (copies[i].dataFile.isEmpty() ? QStringLiteral(u"（記録がありません）") : copies[i].dataFile)
            + QStringLiteral(u"\n控えのフォルダ：") + folder;
        for (std::size_t k = i; k < end && k < i + kNamedCopies; ++k)
            text += QStringLiteral(u"\n　") + QFileInfo(copies[k].path).fileName();
        if (end - i > kNamedCopies)
            text += QStringLiteral(u"\n　ほか %1 件").arg(end - i - kNamedCopies);
        i = end;
    }
    text += QStringLiteral(
        u"\n\n控えのファイルはデータファイルと同じ形式のテキストで、新しいものから並べています。"
        u"テキストエディタなどで開いて、残したい記事をカレンダーに写してください。"
        u"\n\n控えのフォルダを開きますか？");
    return text;
}

void showUnshown(const DataFileTarget &target, QWidget *parent)
{
    const std::vector<Copy> copies = findUnshown(folders(target), dataFileOf(target));
    if (copies.empty())
        return;
    const unsigned long requests = endrequest::count();
    const int answer
        = msgbox::show(unshownText(copies), {}, msgbox::Buttons::YesNo, msgbox::Icon::Information, parent);
    // A box an end request closed, or one that came when the program was already on its way out, was
    // answered by nobody: the copies wait for the next start.
    if (endrequest::count() != requests || endrequest::standing())
        return;
    markShown(copies);
    if (answer != msgbox::IdYes)
        return;
    QStringList opened;
    for (const Copy &c : copies) {
        const QString folder = QFileInfo(c.path).absolutePath();
        if (!opened.contains(folder)) {
            opened << folder;
            // Where no program of the desktop opens folders, the user is told where to look instead.
            if (!shellopen::open(QUrl::fromLocalFile(folder)))
                msgbox::show(QStringLiteral(u"控えのフォルダを開くことができませんでした。\n%1\n\n"
                                            u"ファイルマネージャーなどで、このフォルダを開いてください。")
                                 .arg(QDir::toNativeSeparators(folder)),
                    {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, parent);
        }
    }
}

} // namespace rescue
