#include "records/ConvertDataFile.h"

#include "platform/ArticleSizes.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/FileTag.h"
#include "platform/MessageBox.h"
#include "platform/OpenWriters.h"
#include "platform/ProfileFile.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGate.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"
#include "records/RecordOps.h"
#include "records/WaitCursor.h"

#include <QCryptographicHash>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::string_view kTokuteibiPrefix = "Tokuteibi@";

void warn(const ConvertContext &ctx, const QString &text)
{
    msgbox::show(text, {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, ctx.parent);
}

QString q(std::string_view bytes)
{
    return cp932::decode(bytes);
}

// The path with what follows the last dot of its file name replaced by extension, whatever the extension
// was (a rich file may be named .CSV); a name without a dot gets the dot as well. '.' and '/' are below
// 0x40, so neither is ever the second byte of a double-byte character.
std::string withExtension(const std::string &path, std::string_view extension)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    std::string out = dot == std::string::npos || dot < nameStart ? path + '.' : path.substr(0, dot + 1);
    out += extension;
    return out;
}

// The old path leaves the recent-file list, the new one comes first.
void moveRecentFile(const ConvertContext &ctx, const std::string &oldPath, const std::string &newPath)
{
    std::span<std::string> list = ctx.recentFiles;
    const int size = static_cast<int>(list.size());
    if (size == 0)
        return;
    int used = 0;
    while (used < size && !list[static_cast<std::size_t>(used)].empty())
        ++used;
    int found = -1;
    for (int i = 0; i < used; ++i) {
        // Two paths that differ only in letter case are two files here.
        if (list[static_cast<std::size_t>(i)] == oldPath) {
            found = i;
            break;
        }
    }
    if (found == 0) {
        list[0] = newPath;
        ctx.settings.writeString("Recent File", "0", newPath);
        return;
    }
    const int shiftFrom = found > 0 ? found : size - 1;
    for (int i = shiftFrom; i > 0; --i)
        list[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i - 1)];
    list[0] = newPath;
    int last = -1;
    for (int i = 0; i < size; ++i)
        if (!list[static_cast<std::size_t>(i)].empty())
            last = i;
    for (int i = 0; i <= last && i < 10; ++i)
        ctx.settings.writeString("Recent File", std::to_string(i), list[static_cast<std::size_t>(i)]);
}

void moveTokuteibiSection(const ConvertContext &ctx, const std::string &oldPath, const std::string &newPath)
{
    const std::string oldName = std::string(kTokuteibiPrefix) + oldPath;
    for (const std::string &name : ctx.settings.sectionNames()) {
        if (!ProfileFile::sectionNamesEqual(name, oldName))
            continue;
        const ProfileFile::Entries entries = ctx.settings.readSection(name);
        // The old section goes only once the new one is safely written.
        if (ctx.settings.writeSection(std::string(kTokuteibiPrefix) + newPath, entries))
            ctx.settings.deleteSection(name);
        return;
    }
}

void commonEnd(const ConvertContext &ctx, const std::string &oldPath)
{
    ctx.settings.writeString("Settings", "FilePath", ctx.filePath);
    moveRecentFile(ctx, oldPath, ctx.filePath);
    // Under the same name the section is where it belongs already (moving it would delete it).
    if (oldPath != ctx.filePath)
        moveTokuteibiSection(ctx, oldPath, ctx.filePath);
}

// Gives the old file its name back after the new one could not be made.
void renameBack(const ConvertContext &ctx, const std::string &oldPath)
{
    const QString oldQ = q(oldPath);
    if (!fileio::renameNoReplace(oldQ + QStringLiteral(".rsv"), oldQ))
        warn(ctx,
            oldQ + QStringLiteral(u".rsv\nというファイルを\n") + oldQ
                + QStringLiteral(u"\nという名前に、手動でリネームしてください。"));
}

// True when every row of the data file at path (read in the given mode) is in table, its article and images
// alike. A file with no row a load could place holds nothing to lose; one that reads only in part, or not
// in this mode or encoding, is never taken to be held.
bool holdsEveryRow(const RecordTable &table, const QString &path, bool rich)
{
    const std::optional<std::string> bytes = fileio::readWholeFile(path);
    if (!bytes)
        return false;
    RecordTable kept;
    const CheckedRead read = ReadDataFileChecked(*bytes, rich, kept);
    if (read == CheckedRead::NoLineEnd || read == CheckedRead::NotDataFile)
        return true;
    if (read != CheckedRead::Complete)
        return false;
    const auto joined = [](const DayRecord &r) {
        std::string k;
        for (const int c :
            { DayRecord::Year, DayRecord::Month, DayRecord::Day, DayRecord::Plain, DayRecord::Images }) {
            k += r[c];
            k += '\x1f';
        }
        return k;
    };
    std::unordered_set<std::string> held;
    for (int j = 0, m = table.count(); j < m; ++j)
        held.insert(joined(table[j]));
    for (int i = 0, n = kept.count(); i < n; ++i)
        if (!held.count(joined(kept[i])))
            return false;
    return true;
}

// A .rsv file this program set aside carries a digest of its bytes as a note of the file system; where
// notes cannot be kept, this run remembers it. Bytes that still match were left as this program made them.
constexpr char kPutAsideNote[] = "user.hiyomi.rsv-sha256";

std::map<QString, std::string> &putAsideThisRun()
{
    static std::map<QString, std::string> digests;
    return digests;
}

std::string digestOf(std::string_view bytes)
{
    return QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

void markPutAside(const QString &rsv)
{
    const std::optional<std::string> bytes = fileio::readWholeFile(rsv);
    if (!bytes)
        return;
    std::string digest = digestOf(*bytes);
    if (!filetag::set(rsv, kPutAsideNote, digest))
        putAsideThisRun()[rsv] = std::move(digest);
}

enum class PutAside {
    AsMade, // the bytes this program set aside
    Changed, // set aside here, changed since by another program
    Unknown, // no note: set aside by an earlier version, or made elsewhere
};

PutAside putAsideState(const QString &rsv)
{
    std::optional<std::string> made = filetag::get(rsv, kPutAsideNote);
    if (!made) {
        const auto remembered = putAsideThisRun().find(rsv);
        if (remembered == putAsideThisRun().end())
            return PutAside::Unknown;
        made = remembered->second;
    }
    const std::optional<std::string> bytes = fileio::readWholeFile(rsv);
    return bytes && digestOf(*bytes) == *made ? PutAside::AsMade : PutAside::Changed;
}

// The old file the last conversion the other way kept goes, when it is as that conversion made it: the rows
// edited since are in the new file in their newer form. One changed since is kept and named. One without a
// note goes only when the new file holds every row of it.
void removeStaleRsv(const ConvertContext &ctx, const QString &rsv, const RecordTable &records, bool rich)
{
    switch (putAsideState(rsv)) {
    case PutAside::AsMade:
        fileio::removeFile(rsv);
        putAsideThisRun().erase(rsv);
        return;
    case PutAside::Changed:
        warn(ctx,
            rsv
                + QStringLiteral(u"\nは、前の切り替えで残したあとにほかのプログラムで変更されているので、"
                                 u"削除せずに残しました。\n"
                                 u"中身を確かめて、要らなければ手動で削除してください。\n"
                                 u"（このファイルがあるあいだは、次の切り替えができません）"));
        return;
    case PutAside::Unknown:
        break;
    }
    if (holdsEveryRow(records, rsv, rich))
        fileio::removeFile(rsv);
    else
        warn(ctx,
            rsv
                + QStringLiteral(u"\nには、新しいデータファイルにない記事があるので、削除せずに残しました。\n"
                                 u"中身を確かめて、要らなければ手動で削除してください。"));
}

} // namespace

std::string richArticleFromPlain(const std::string &plain, const std::string &face, int size, COLORREF colour)
{
    QTextDocument doc;
    QTextCharFormat format;
    format.setFontFamilies({ q(face) });
    // Stored sizes become twips = trunc(size * 15.1 + 0.5), as the page's cells take them, so a converted
    // article is as large as one typed into a cell afterwards.
    format.setFontPointSize(articlesizes::cellPointSize(size));
    format.setForeground(toQColor(colour));
    QTextCursor cursor(&doc);
    cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
    const std::string &text = plain;
    // ':' is below 0x40, so the marker never starts inside a double-byte character.
    std::string withBreaks;
    withBreaks.reserve(text.size());
    for (std::size_t pos = 0;;) {
        const std::size_t hit = text.find(datafile::kLineBreakMarker, pos);
        withBreaks.append(text, pos, hit == std::string::npos ? std::string::npos : hit - pos);
        if (hit == std::string::npos)
            break;
        withBreaks += '\n';
        pos = hit + datafile::kLineBreakMarker.size();
    }
    cursor.insertText(q(withBreaks), format);
    std::string rtfText;
    RtfStreamOutCallback(doc, rtfText);
    // Whatever the writer ends its lines with, no line break may reach the data file's line.
    return datafile::crLfToMarkers(cp932::normaliseLineBreaks(rtfText));
}

bool ConvertDataFile(RecordTable &records, int toRich, const ConvertContext &ctx)
{
    WaitCursor wait;
    const std::string oldPath = ctx.filePath;
    const QString oldQ = q(oldPath);
    const QString stopped = toRich ? QStringLiteral(u"リッチモードへの切り替えを中止しました。")
                                   : QStringLiteral(u"プレーンモードへの切り替えを中止しました。");

    // What another program changed in the file goes into the table first: the new file is made from the
    // table, and a row only the old file has would be left behind in the .rsv. The file is looked at again
    // after any question, so a change made while one was up is taken in too.
    DataFileTarget current;
    current.path = oldPath;
    current.richMode = toRich ? 0 : 1;
    bool settled = false;
    for (int round = 0; round < 4 && !settled; ++round)
        settled = datafilegate::takeIn(records, current, datafilegate::Asking::Ask, ctx.parent)
                == datafilegate::TakeIn::Refused
            || !datafilegate::changedSince(oldPath);

    // A program that holds the old file open for writing would write on into the .rsv it becomes, and its
    // rows would never reach the new file.
    if (settled && !datafileguard::isProtected(oldPath) && openwriters::stillHeldAfter(oldQ, kHeldOpenWaitMs))
        datafileguard::protect(oldPath, datafileguard::Reason::BeingWritten);

    // A file that did not load is not ours to rename or rewrite.
    // Nor is one read only in part: the converted file would hold only what was read.
    if (datafileguard::isProtected(oldPath) || !settled) {
        QString why;
        switch (datafileguard::reasonFor(oldPath)) {
        case datafileguard::Reason::NotLoaded:
            why = settled ? QStringLiteral(u"データファイルが読み込まれていないので、\n")
                          : QStringLiteral(u"データファイルがほかのプログラムで変更され続けているので、\n");
            break;
        case datafileguard::Reason::TooManyLines:
        case datafileguard::Reason::TooManyRows:
            // This program never writes more than 3000 rows: the rest came from elsewhere, and waiting or
            // opening the file again changes nothing.
            warn(ctx,
                QStringLiteral(u"データファイルの記事が、ほかのプログラムで書き込まれた分と合わせて3000件を"
                               u"超えているので、\n")
                    + stopped + QStringLiteral("\n\n") + oldQ
                    + QStringLiteral(u"\n\nヒヨミ！が扱えるのは3000件までで、切り替えると残りの記事がなくなる"
                                     u"ためです。\n"
                                     u"テキストエディタやエクセルなどで古い記事を別のファイルに移して3000件以下に"
                                     u"してから、ファイルを開き直して、もう一度切り替えてください。"));
            return false;
        case datafileguard::Reason::Truncated:
            why = QStringLiteral(u"データファイルが一部しか読み込まれていないので、\n");
            break;
        case datafileguard::Reason::BeingWritten:
            why = QStringLiteral(u"データファイルをほかのプログラムが書き込んでいる途中のようなので、\n");
            break;
        default:
            why = QStringLiteral(u"データファイルがほかのプログラムで書き換えられていて、"
                                 u"その内容を取り込めなかったので、\n");
            break;
        }
        warn(ctx,
            why + stopped + QStringLiteral("\n\n") + oldQ
                + QStringLiteral(u"\n\nしばらくしてから、またはファイルを開き直してから、"
                                 u"もう一度切り替えてください。"));
        return false;
    }

    const std::string newPath = withExtension(oldPath, toRich ? "hyrc" : "CSV");
    // A rich file already named .CSV keeps its name: the old file is set aside first, so the name is free.
    const bool sameName = newPath == oldPath;
    const QString newQ = q(newPath);

    // Keep the rich articles so an abandoned conversion leaves the table as it was.
    const int end = records.count();
    std::vector<std::string> keptRich;
    keptRich.reserve(static_cast<std::size_t>(end));
    for (int i = 0; i < end; ++i)
        keptRich.push_back(records[i][DayRecord::Rich]);
    auto restore = [&] {
        for (int i = 0; i < end; ++i)
            records[i][DayRecord::Rich] = keptRich[static_cast<std::size_t>(i)];
    };

    std::string text;
    if (toRich) {
        for (int i = 0; i < end; ++i) {
            DayRecord &row = records[i];
            const bool memo = isMemoRow(row);
            row[DayRecord::Rich]
                = richArticleFromPlain(row[DayRecord::Plain], memo ? ctx.memoFont : ctx.kijiFont,
                    memo ? ctx.memoFontSize : ctx.kijiFontSize, ctx.kijiCKongetsu);
        }
        text = datafile::formatTable(records, true, ctx.headerColour);
    } else {
        for (int i = 0; i < end; ++i)
            records[i][DayRecord::Rich].clear();
        text = datafile::formatTable(records, false, 0);
    }

    // The converted file must still be one the loader takes (rich articles are far longer than plain ones).
    if (!fitsLoaderLimit(text)) {
        restore();
        warn(ctx, tooLargeText(text.size()) + QStringLiteral("\n\n") + stopped);
        return false;
    }

    // Never overwrite a file that happens to carry the new name: it is not ours. A link under that name,
    // even one to nothing, is not written through into another folder either.
    if (!sameName && fileio::nameTaken(newQ)) {
        restore();
        warn(ctx,
            newQ + QStringLiteral(u"\nというファイルが既に存在するので、\n") + stopped
                + QStringLiteral(u"\n\nそのファイルが要らなければ削除し、要るなら別の名前に変えるか別のフォルダに"
                                 u"移してから、もう一度切り替えてください。"));
        return false;
    }

    if (!fileio::renameNoReplace(oldQ, oldQ + QStringLiteral(".rsv"))) {
        restore();
        warn(ctx,
            QStringLiteral(u"データファイルのリネイムに失敗したので、\n") + stopped + QStringLiteral("\n\n")
                + oldQ + QStringLiteral(u".rsv\nというファイルが存在していれば、手動で削除してください。"));
        return false;
    }

    int errorNumber = 0;
    // The new file stands in for the old one: whoever could write that can write this.
    if (!fileio::writeFileAtomic(newQ, text, nullptr, &errorNumber, nullptr, oldQ + QStringLiteral(".rsv"))) {
        restore();
        const QString hint = writeFailureHint(errorNumber);
        warn(ctx,
            newQ + QStringLiteral(u"\nというファイルの作成に失敗したので、\n") + stopped
                + (hint.isEmpty() ? QString() : QStringLiteral("\n\n") + hint));
        renameBack(ctx, oldPath);
        return false;
    }

    ctx.filePath = newPath;
    markPutAside(oldQ + QStringLiteral(".rsv"));
    // The old file the last conversion the other way kept (under the same name, that is the one just kept).
    const QString staleRsv = newQ + QStringLiteral(".rsv");
    if (!sameName && fileio::exists(staleRsv))
        removeStaleRsv(ctx, staleRsv, records, toRich == 1);
    commonEnd(ctx, oldPath);
    return true;
}
