#include "records/ConvertDataFile.h"

#include "platform/ArticleSizes.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGate.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"
#include "records/RecordOps.h"
#include "records/WaitCursor.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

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

// The path without its last `chars` characters (character-aware, so a double-byte character is never cut in
// half). The extension is replaced this way even when it is not the one the mode expects.
std::string cutCharacters(const std::string &path, int chars)
{
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < path.size(); pos += cp932::charLength(path, pos))
        starts.push_back(pos);
    if (static_cast<int>(starts.size()) <= chars)
        return {};
    return path.substr(0, starts[starts.size() - static_cast<std::size_t>(chars)]);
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
        case datafileguard::Reason::Truncated:
            why = QStringLiteral(u"データファイルが一部しか読み込まれていないので、\n");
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

    const std::string newPath
        = toRich ? cutCharacters(oldPath, 3) + "hyrc" : cutCharacters(oldPath, 4) + "CSV";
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
    if (fileio::nameTaken(newQ)) {
        restore();
        warn(ctx, newQ + QStringLiteral(u"\nというファイルが既に存在するので、\n") + stopped);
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
    if (!fileio::writeFileAtomic(newQ, text, nullptr, &errorNumber)) {
        restore();
        const QString hint = writeFailureHint(errorNumber);
        warn(ctx,
            newQ + QStringLiteral(u"\nというファイルの作成に失敗したので、\n") + stopped
                + (hint.isEmpty() ? QString() : QStringLiteral("\n\n") + hint));
        renameBack(ctx, oldPath);
        return false;
    }

    ctx.filePath = newPath;
    // The old file the last conversion the other way kept: it goes only when the new file holds every row
    // of it (another program may have added rows to it since).
    const QString staleRsv = newQ + QStringLiteral(".rsv");
    if (fileio::exists(staleRsv)) {
        if (holdsEveryRow(records, staleRsv, toRich == 1))
            fileio::removeFile(staleRsv);
        else
            warn(ctx,
                staleRsv
                    + QStringLiteral(
                        u"\nには、新しいデータファイルにない記事があるので、削除せずに残しました。\n"
                        u"中身を確かめて、要らなければ手動で削除してください。"));
    }
    commonEnd(ctx, oldPath);
    return true;
}
