#include "tokuteibi/TokuteibiRegistry.h"

#include "calendar/HolidayRules.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "records/DataFileGate.h"
#include "records/DataFileWriter.h"
#include "records/Words.h"
#include "tokuteibi/TokuteibiRecords.h"
#include "tokuteibi/TokuteibiSection.h"

namespace {

using E = TokuteibiEntry;

std::string twoDigits(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

} // namespace

TokuteibiRegistry::TokuteibiRegistry() = default;

ProfileFile TokuteibiRegistry::settings() const
{
    if (m_appFolder.isEmpty())
        return ProfileFile::programSettings();
    return ProfileFile(m_appFolder + QStringLiteral("/Hiyomi.INI"));
}

void TokuteibiRegistry::recount()
{
    m_entryCount = std::min(m_tokuteibiTable.count(), TokuteibiTable::kMaxEntries);
    m_dateEntryCount = 0;
    for (int i = 0; i < m_entryCount; ++i)
        if (!tokuteibi::isWeekdayEntry(m_tokuteibiTable[i]))
            ++m_dateEntryCount;
    m_weekdayEntryCount = m_entryCount - m_dateEntryCount;
}

TokuteibiEntry TokuteibiRegistry::dateKey(const DateSelection &sel)
{
    E e;
    e[E::Year]
        = sel.yearIndex == 0 ? std::string(words::kEveryYear) : std::to_string(kYearBase + sel.yearIndex);
    e[E::Month] = sel.monthIndex < 0 ? std::string(words::kEveryMonth) : twoDigits(sel.monthIndex + 1);
    e[E::Day] = twoDigits(sel.dayIndex + 1);
    return e;
}

TokuteibiEntry TokuteibiRegistry::weekdayKey(const WeekdaySelection &sel)
{
    E e;
    e[E::Year] = words::kEveryYear;
    e[E::Month] = tokuteibi::weekWord(sel.weekIndex);
    e[E::Day] = "0" + std::to_string(sel.weekdayIndex);
    return e;
}

int TokuteibiRegistry::daysInSelectedMonth(int year, int month)
{
    return HolidayRules::daysInMonth(year == 0 ? 2001 : year, month);
}

bool TokuteibiRegistry::isRealDay(const DateSelection &sel)
{
    if (sel.yearIndex < 0 || sel.monthIndex < -1 || sel.monthIndex > 11 || sel.dayIndex < 0
        || sel.dayIndex > 31)
        return false;
    if (sel.monthIndex == -1)
        return sel.yearIndex == 0; // monthly days and the month end are every-year days
    if (sel.dayIndex == 31)
        return false; // the month end belongs to 毎月
    const int year = sel.yearIndex == 0 ? 0 : kYearBase + sel.yearIndex;
    return sel.dayIndex + 1 <= daysInSelectedMonth(year, sel.monthIndex + 1);
}

int TokuteibiRegistry::findDateEntry(const DateSelection &sel) const
{
    const E key = dateKey(sel);
    for (int i = 0; i < m_dateEntryCount; ++i)
        if (tokuteibi::compareTableOrder(m_tokuteibiTable[i], key) == 0)
            return i;
    return -1;
}

int TokuteibiRegistry::findWeekdayEntry(const WeekdaySelection &sel) const
{
    const E key = weekdayKey(sel);
    if (key[E::Month].empty())
        return -1;
    for (int i = m_dateEntryCount; i < m_entryCount; ++i)
        if (tokuteibi::compareTableOrder(m_tokuteibiTable[i], key) == 0)
            return i;
    return -1;
}

QString TokuteibiRegistry::invalidDayMessage(const DateSelection &sel)
{
    if (sel.monthIndex == -1 && sel.yearIndex > 0)
        return QStringLiteral(u"「毎月」の特定日は、年を「毎年」にして登録してください。");
    if (sel.monthIndex >= 0 && sel.monthIndex <= 11 && sel.dayIndex == 31)
        return QStringLiteral(u"「月末」の特定日は、月を「毎月」にして登録してください。");
    if (sel.yearIndex >= 0 && sel.monthIndex >= 0 && sel.monthIndex <= 11 && sel.dayIndex >= 0
        && sel.dayIndex < 31) {
        const int month = sel.monthIndex + 1;
        const int day = sel.dayIndex + 1;
        if (sel.yearIndex == 0 && month == 2 && day == 29)
            return QStringLiteral(u"2月29日は毎年ある日ではないので、「毎年」の特定日には登録できません。");
        const QString monthText = sel.yearIndex == 0
            ? QStringLiteral(u"%1月").arg(month)
            : QStringLiteral(u"%1年%2月").arg(kYearBase + sel.yearIndex).arg(month);
        return monthText + QStringLiteral(u"に%1日はないので、登録できません。").arg(day);
    }
    return QStringLiteral(u"この日付は登録できません。");
}

TokuteibiRegistry::Outcome TokuteibiRegistry::registerDate(
    const DateSelection &sel, const RegisterValues &values)
{
    if (!isRealDay(sel)) {
        // The lists normally keep to real days; when they do not, the user hears why nothing happened.
        msgbox::show(invalidDayMessage(sel), {}, msgbox::Buttons::Ok, msgbox::Icon::None, m_messageParent);
        return Outcome::InvalidDay;
    }
    return registerEntry(dateKey(sel), findDateEntry(sel), false, values);
}

TokuteibiRegistry::Outcome TokuteibiRegistry::registerWeekday(
    const WeekdaySelection &sel, const RegisterValues &values)
{
    if (sel.weekIndex < 0 || sel.weekIndex > 4 || sel.weekdayIndex < 0 || sel.weekdayIndex > 6)
        return Outcome::InvalidDay;
    return registerEntry(weekdayKey(sel), findWeekdayEntry(sel), true, values);
}

bool TokuteibiRegistry::refusesDataFilePath() const
{
    if (tokuteibi::isUsableDataFilePath(std::string_view(m_FilePath)))
        return false;
    msgbox::show(
        tokuteibi::unusablePathMessage(), {}, msgbox::Buttons::Ok, msgbox::Icon::None, m_messageParent);
    return true;
}

TokuteibiRegistry::Outcome TokuteibiRegistry::registerEntry(
    TokuteibiEntry entry, int found, bool weekday, const RegisterValues &values)
{
    if (refusesDataFilePath())
        return Outcome::UnusablePath;
    const int recordCount = m_records.count();
    if (found < 0 && recordCount >= RecordTable::kMaxRecords) {
        msgbox::show(QStringLiteral(u"データ数が上限の3000件に達しているので、\nこの特定日は登録できません"),
            {}, msgbox::Buttons::Ok, msgbox::Icon::None, m_messageParent);
        return Outcome::TooManyRecords;
    }
    const tokuteibi::Kind kind = tokuteibi::kindOf(entry);
    const bool shifts = kind == tokuteibi::Kind::Yearly || kind == tokuteibi::Kind::Monthly;
    const std::string rich = m_RichMode ? values.rich : std::string();

    TokuteibiTable table = m_tokuteibiTable;
    RecordTable records = m_records;
    if (found >= 0) {
        E &e = table[found];
        e[E::Plain] = values.plain;
        e[E::Colour] = values.colour;
        if (!weekday)
            e[E::Shift] = shifts ? values.shift : std::string();
        if (m_RichMode)
            e[E::Rich] = rich;
        bool hasRecord = false;
        for (int i = 0; i < recordCount; ++i) {
            if (!tokuteibi::recordBelongsTo(records[i], e))
                continue;
            records[i][DayRecord::Plain] = values.plain;
            if (m_RichMode)
                records[i][DayRecord::Rich] = rich;
            hasRecord = true;
            if (!weekday)
                break; // the first matching record carries a date-type day's article
        }
        // A registered day whose record went missing (the data file was edited or replaced outside the
        // program) gets it back. The article lives only in the record: without one, the text just typed would
        // be gone at the next load although the registration reported success.
        if (!hasRecord && recordCount < RecordTable::kMaxRecords)
            records = tokuteibi::withRecordInserted(records, e);
        return commit(table, records, false) ? Outcome::Updated : Outcome::WriteFailed;
    }

    if (m_entryCount >= TokuteibiTable::kMaxEntries) {
        msgbox::show(weekday ? QStringLiteral(u"特定日が100件を超えるので登録できません")
                             : QStringLiteral(u"特定日が100件を越えるので登録できません"),
            {}, msgbox::Buttons::Ok, msgbox::Icon::None, m_messageParent);
        return Outcome::TooManyEntries;
    }

    if (kind == tokuteibi::Kind::OneOff) {
        // Beside a diary text of the same date, the new record takes that record's spelling of the date.
        for (int i = 0; i < recordCount; ++i) {
            if (tokuteibi::isOrdinaryRecordOf(m_records[i], entry)) {
                for (int f = 0; f < 3; ++f)
                    entry[f] = m_records[i][f];
                break;
            }
        }
        entry[E::Marker] = words::kOneOffMarker;
    } else {
        // A one-off day never takes the pending limits: they were chosen for a recurring day.
        entry[E::Period] = values.period;
        entry[E::Exclusions] = values.jogaibi;
        entry[E::ExcludedMonths] = values.jogaiTsuki;
    }
    entry[E::Plain] = values.plain;
    entry[E::Colour] = values.colour;
    entry[E::Shift] = shifts ? values.shift : std::string();
    entry[E::Rich] = rich;

    const int at = tokuteibi::insertionIndex(table, entry);
    for (int i = std::min(m_entryCount, table.size() - 1); i > at; --i)
        table[i] = table[i - 1];
    table[at] = entry;
    records = tokuteibi::withRecordInserted(records, entry);
    return commit(table, records, false) ? Outcome::Added : Outcome::WriteFailed;
}

TokuteibiRegistry::Outcome TokuteibiRegistry::releaseDate(const DateSelection &sel)
{
    return release(findDateEntry(sel));
}

TokuteibiRegistry::Outcome TokuteibiRegistry::releaseWeekday(const WeekdaySelection &sel)
{
    return release(findWeekdayEntry(sel));
}

TokuteibiRegistry::Outcome TokuteibiRegistry::release(int found)
{
    if (found < 0)
        return Outcome::NotRegistered;
    if (refusesDataFilePath())
        return Outcome::UnusablePath;
    TokuteibiTable table = m_tokuteibiTable;
    const E gone = table[found];
    for (int i = found; i + 1 < table.size(); ++i)
        table[i] = table[i + 1];
    table[table.size() - 1].clear();
    const RecordTable records = tokuteibi::withRecordsRemoved(m_records, gone);
    return commit(table, records, true) ? Outcome::Released : Outcome::WriteFailed;
}

namespace {

// The section as another program left it since the table was read (an older settings file put back, a hand
// edit) is merged into the table, so that writing the section keeps that program's changes: a day it added
// comes in; a day it changed takes its values where this table left the day as read; a day it removed goes
// where this table left it as read and its row has left the records too (the data file's write asked about
// it), so that no entry is left without its row. Articles come from the records, which the data file's write
// has just brought up to date. True when the table changed.
bool takeInSectionChanges(TokuteibiTable &table, const TokuteibiTable &read, const ProfileFile &settings,
    std::string_view dataFilePath, const RecordTable &records)
{
    TokuteibiTable now(TokuteibiRegistry::kTableSize);
    JogaiTable jogai;
    const int n = tokuteibi::readSection(settings, dataFilePath, now, jogai);
    const auto find = [](const TokuteibiTable &t, const E &e) {
        for (int i = 0, c = t.count(); i < c; ++i)
            if (tokuteibi::compareTableOrder(t[i], e) == 0)
                return i;
        return -1;
    };
    const auto same
        = [](const E &a, const E &b) { return tokuteibi::composeValue(a) == tokuteibi::composeValue(b); };
    bool changed = false;
    for (int k = 0; k < n; ++k) {
        const E &e = now[k];
        const int wasRead = find(read, e);
        const int here = find(table, e);
        if (wasRead < 0) {
            const int count = table.count();
            if (here >= 0 || count >= TokuteibiTable::kMaxEntries)
                continue;
            const int at = tokuteibi::insertionIndex(table, e);
            for (int i = std::min(count, table.size() - 1); i > at; --i)
                table[i] = table[i - 1];
            table[at] = e;
            changed = true;
        } else if (here >= 0 && !same(read[wasRead], e) && same(table[here], read[wasRead])) {
            table[here] = e;
            changed = true;
        }
    }
    for (int r = 0, count = read.count(); r < count; ++r) {
        const int here = find(table, read[r]);
        if (find(now, read[r]) >= 0 || here < 0 || !same(table[here], read[r]))
            continue;
        bool hasRow = false;
        for (int i = 0, rows = records.count(); i < rows && !hasRow; ++i)
            hasRow = tokuteibi::recordBelongsTo(records[i], read[r]);
        if (hasRow)
            continue;
        for (int i = here; i + 1 < table.size(); ++i)
            table[i] = table[i + 1];
        table[table.size() - 1].clear();
        changed = true;
    }
    if (changed)
        tokuteibi::attachArticles(table, records);
    return changed;
}

} // namespace

bool TokuteibiRegistry::commit(const TokuteibiTable &table, const RecordTable &records, bool release)
{
    // What another program changed in the file since it was read is taken in, not written over.
    RecordTable merged = records;
    DataFileTarget target;
    target.path = m_FilePath;
    target.richMode = m_RichMode;
    target.articleColour = m_kijiColour;
    // The data file first: when it cannot be written, nothing else changes.
    if (datafilegate::write(
            merged, target, datafilegate::Layout::Table, datafilegate::Asking::Ask, m_messageParent)
            .save
        != SaveResult::Saved)
        return false;
    const TokuteibiTable read = m_tokuteibiTable;
    m_tokuteibiTable = table;
    m_records = std::move(merged);
    ProfileFile file = settings();
    m_tookInOutsideDays = takeInSectionChanges(m_tokuteibiTable, read, file, m_FilePath, m_records);
    recount();

    // A section another program changed is written whole: keys of its own further on go with it.
    const bool written = release && !m_tookInOutsideDays
        ? tokuteibi::writeSectionAfterRelease(file, m_FilePath, m_tokuteibiTable)
        : tokuteibi::writeSection(file, m_FilePath, m_tokuteibiTable);
    if (!written)
        msgbox::show(QStringLiteral(u"特定日の設定を設定ファイル（Hiyomi.INI）に書き込めませんでした。\n"
                                    u"データファイルには保存されています。"),
            {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, m_messageParent);

    if (m_recordsMirror) {
        m_recordsMirror->clear();
        for (int i = 0, n = m_records.count(); i < n; ++i)
            (*m_recordsMirror)[i] = m_records[i];
    }
    return true;
}
