#include "page/PageReload.h"

#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGate.h"
#include "records/DataFileWriter.h"
#include "records/RecordOps.h"
#include "records/Words.h"
#include "tokuteibi/TokuteibiRecords.h"
#include "tokuteibi/TokuteibiSection.h"

namespace {

bool isSpecificRecord(const DayRecord &r)
{
    return isRecurringRow(r) || isOneOffRow(r);
}

// Rebuilds an empty section from the data file's specific-day records: one key per record, in record
// order, each holding only the record's date or kind. Returns true when something was written.
bool repairSection(ProfileFile &settings, const std::string &dataFilePath, const RecordTable &records)
{
    const std::string section = tokuteibi::sectionName(dataFilePath);
    // A file that cannot be read, or not written without loss, is never written (a write held back at the
    // start would only look done).
    const ProfileFile::Status status = settings.status();
    if (status == ProfileFile::Status::Unreadable || status == ProfileFile::Status::Lossy
        || !settings.readSection(section).empty())
        return false;
    ProfileFile::Entries entries;
    const int count = records.count();
    for (int row = 0; row < count && entries.size() < static_cast<std::size_t>(TokuteibiTable::kMaxEntries);
         ++row) {
        const DayRecord &r = records[row];
        if (!isSpecificRecord(r))
            continue;
        entries.emplace_back(tokuteibi::keyName(static_cast<int>(entries.size())),
            r[DayRecord::Year] + "/" + r[DayRecord::Month] + "/" + r[DayRecord::Day] + "/");
    }
    if (entries.empty())
        return false;
    return settings.writeSection(section, entries);
}

// Versions before rich mode kept a one-off day's article in the day's ordinary record. The first record of
// each one-off day's date becomes that day's record. A list of images on it stays with the date, on an
// ordinary record of its own, so no image is lost. Returns true when a record was marked.
bool markOneOffRecords(RecordTable &records, TokuteibiTable &table)
{
    bool marked = false;
    const int entries = table.count();
    for (int e = 0; e < entries; ++e) {
        TokuteibiEntry &entry = table[e];
        if (tokuteibi::kindOf(entry) != tokuteibi::Kind::OneOff)
            continue;
        const int count = records.count();
        for (int row = 0; row < count; ++row) {
            DayRecord &r = records[row];
            if (isRecurringRow(r)
                || leadingNumber(r[DayRecord::Year]) != leadingNumber(entry[TokuteibiEntry::Year])
                || leadingNumber(r[DayRecord::Month]) != leadingNumber(entry[TokuteibiEntry::Month])
                || leadingNumber(r[DayRecord::Day]) != leadingNumber(entry[TokuteibiEntry::Day])
                || isMemoRow(r))
                continue;
            entry[TokuteibiEntry::Plain] = r[DayRecord::Plain];
            entry[TokuteibiEntry::Rich] = r[DayRecord::Rich];
            entry[TokuteibiEntry::Marker] = words::kOneOffMarker;
            if (isOneOffRow(r))
                break;
            if (!r[DayRecord::Images].empty()) {
                if (count >= RecordTable::kMaxRecords)
                    break; // no room for the images' own record: leave the day as it is
                DayRecord images = r;
                images[DayRecord::Plain].clear();
                images[DayRecord::Rich].clear();
                for (int i = count; i > row; --i)
                    records[i] = std::move(records[i - 1]);
                records[row] = std::move(images);
                ++row;
            }
            records[row][DayRecord::Images] = words::kOneOffMarker;
            marked = true;
            break;
        }
    }
    return marked;
}

} // namespace

QString repairMessage()
{
    return QStringLiteral(
        u"INIファイルに特定日設定情報が欠落していたたため、\nデータファイルに基づき修復しましたが、\n"
        u"特定日の表示色および平日繰り上げ／繰り下げの設定は\n規定値になっています。\n"
        u"必要があれば再設定してください。");
}

QString repairCaption()
{
    return QStringLiteral(u"INIファイルの修復");
}

void showRepairMessage(QWidget *parent)
{
    msgbox::show(repairMessage(), repairCaption(), msgbox::Buttons::Ok, msgbox::Icon::Information, parent);
}

QString versionNotice()
{
    return QStringLiteral(
        u"ヒヨミ！をご利用戴き有難うございます。\n\n＜＜ このバージョンのご紹介 ＞＞\n\n"
        u"● "
        u"このバージョンでは、記事欄の文字に色を付けたり、書体変更、斜字、太字、アンダーライン等、文字の装飾"
        u"ができるモードが搭載されました。\n"
        u"これを 【リッチモード】 と呼びます。\n"
        u"【リッチモード】 に切り替えるには、「スタイル設定」の中のボタンで設定します。\n\n"
        u"【リッチモード】 のデータファイルは CSV 形式ではなく、ヒヨミ！専用の hyrc 形式となります。\n"
        u"hyrc 形式のファイルはエクセル等の外部アプリで編集することはできません。\n"
        u"また、カレンダーページを印刷する場合、記事欄の文字装飾は反映されません。\n\n"
        u"【リッチモード】 に切り替えたとき、読み込んでいるデータファイルが hyrc "
        u"形式に変わって保存されます。\n\n\n"
        u"● モードを切り替えない場合は、従来通りとなります。\nこれを 【プレーンモード】 と呼びます。\n\n\n"
        u"● 【リッチモード】 から 【プレーンモード】 に戻すことはできます。\n"
        u"記事データは保存されますが、文字装飾情報はなくなります。");
}

ReloadResult reloadPageTables(RecordTable &records, RecordTable &mirror, int &recordCount,
    TokuteibiTable &tokuteibi, JogaiTable &jogai, ReloadContext &ctx)
{
    ReloadResult result;
    // The section belongs to the file that was asked for, even when the first-run road picks another.
    const std::string sectionPath = ctx.filePath;

    LoadContext load { ctx.filePath, ctx.appFolder, ctx.settings, ctx.parent };
    result.load = ctx.richMode == 1 ? LoadRichDataFile(records, mirror, recordCount, load, ctx.colours)
                                    : LoadPlainDataFile(records, mirror, recordCount, load);

    bool hasSpecificRecords = false;
    for (int row = 0, count = records.count(); row < count && !hasSpecificRecords; ++row)
        hasSpecificRecords = isSpecificRecord(records[row]);
    if (hasSpecificRecords)
        result.sectionRepaired = repairSection(ctx.settings, sectionPath, records);

    tokuteibi::readSection(ctx.settings, sectionPath, tokuteibi, jogai);
    tokuteibi::attachArticles(tokuteibi, records);

    // A file that did not load cannot be migrated: the step waits for a reload that reads it.
    if (result.load != LoadResult::Loaded && result.load != LoadResult::FirstRun)
        return result;
    const int number = ctx.settings.readInt("Version", "Number", 0);
    if (number >= 1 && number <= 1199) {
        RecordTable migrated = records;
        TokuteibiTable entries = tokuteibi;
        if (markOneOffRecords(migrated, entries)) {
            // The file is written whole in its own format; only when that succeeded do the tables change.
            DataFileTarget target;
            target.path = ctx.filePath;
            target.richMode = ctx.richMode;
            // The header names the colour the rows were just read in (this month's), whatever month is shown.
            target.articleColour = ctx.colours.kijiCKongetsu;
            if (datafilegate::write(
                    migrated, target, datafilegate::Layout::Table, datafilegate::Asking::Ask, ctx.parent)
                    .save
                != SaveResult::Saved) {
                result.stopFill = true;
                return result;
            }
            records = migrated;
            mirror = migrated;
            recordCount = records.count();
            tokuteibi = entries;
        }
        // The notice introduces the version that now holds the file: it comes once the step is done, so a
        // step that could not write (and is tried again at the next reload) does not show it twice.
        msgbox::show(versionNotice(), QStringLiteral(u"ヒヨミ！ v12.1"), msgbox::Buttons::Ok,
            msgbox::Icon::None, ctx.parent);
    }
    if (number < kVersionNumber)
        ctx.settings.writeString("Version", "Number", std::to_string(kVersionNumber));
    return result;
}
