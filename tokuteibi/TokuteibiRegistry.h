#pragma once

#include "platform/Colorref.h"
#include "records/RecordTable.h"
#include "tokuteibi/TokuteibiEntry.h"

#include <QString>
#include <string>

class ProfileFile;
class QWidget;

// The day that the date panel's lists name: year index 0 = "毎年", n = the year 2012 + n; month index -1 =
// "毎月", 0..11 = January..December; day index 0..30 = day 1..31, 31 = the month end.
struct DateSelection
{
    int yearIndex = 0;
    int monthIndex = -1;
    int dayIndex = 0;
};

// The day that the weekday panel's lists name: week 0 = "毎週", 1..4 = "第１".."第４"; weekday 0 = Sunday.
struct WeekdaySelection
{
    int weekIndex = 0;
    int weekdayIndex = 0;
};

// What a registration stores besides the key. Articles are in the record form (line breaks as ":::").
struct RegisterValues
{
    std::string plain;
    std::string rich; // used in rich mode only
    std::string colour; // decimal COLORREF text, empty for none
    std::string shift; // "", "u" or "d"; kept for yearly days, monthly days and month ends only
    std::string period; // for a new recurring day
    std::string jogaibi; // exclusion days for a new recurring day
    std::string jogaiTsuki; // excluded months for a new recurring day
};

// Registering and releasing specific days: the working copies of the tables that the specific-day dialog
// edits, and every change a registration or a release makes to the data file, the settings section and the
// main window's record mirror.
//
// A change is made whole or not at all: the new tables are built aside, the data file is written first
// (atomically), and only when that succeeded do the tables, the section and the mirror take the new state.
class TokuteibiRegistry
{
public:
    static constexpr int kYearBase = 2012;
    static constexpr int kTableSize = TokuteibiTable::kMaxEntries + 1;

    enum class Outcome {
        Added, // a new day: table, records, section, data file and mirror hold it
        Updated, // a registered day got its new article, colour and shift
        Released, // the day and its record are gone
        NotRegistered, // release of a day that is not registered: nothing changed
        TooManyRecords, // the record table is full: message shown, nothing changed
        TooManyEntries, // 100 specific days: message shown, nothing changed
        InvalidDay, // the selection names no real day (a concrete year with 毎月, 31 April): message, nothing changed
        UnusablePath, // the data file path cannot name a settings section: message shown, nothing changed
        WriteFailed, // the data file could not be written: the writer told the user, nothing changed
    };

    TokuteibiRegistry();

    // The working copies (the main window copies its own in before and takes them back after).
    TokuteibiTable m_tokuteibiTable { kTableSize };
    JogaiTable m_jogaiTable {};
    RecordTable m_records;
    int m_dateEntryCount = 0;
    int m_weekdayEntryCount = 0;
    int m_entryCount = 0;
    // The last write took in what another program had changed in the section meanwhile (days added,
    // changed or removed): both lists show it.
    bool m_tookInOutsideDays = false;

    // Where the changes go.
    QString m_appFolder; // the settings file is Hiyomi.INI in it (the program's own when empty)
    std::string m_FilePath; // the data file (CP932 bytes); it names the section
    int m_RichMode = 0;
    COLORREF m_kijiColour = 0; // the rich header's article colour
    RecordTable *m_recordsMirror = nullptr; // the main window's mirror, refreshed after every write
    QWidget *m_messageParent = nullptr;

    // The settings file the section lives in.
    ProfileFile settings() const;

    // Recounts the three entry counts from the table.
    void recount();

    // The key fields (0, 1 and 2) of the day a selection names.
    static TokuteibiEntry dateKey(const DateSelection &sel);
    static TokuteibiEntry weekdayKey(const WeekdaySelection &sel);
    // True when the selection names a real day: no concrete year with 毎月, the month end only with 毎月,
    // and no day the month lacks (February of 毎年 has 28 days, as the day list offers).
    static bool isRealDay(const DateSelection &sel);
    // Days of the month a selection names (month 1-12): 毎年 (year 0) counts as a common year, since a yearly
    // 29 February would be missing three years in four. 0 for a month that does not exist.
    static int daysInSelectedMonth(int year, int month);
    // Why a selection that is no real day cannot be registered (shown when a registration refuses it).
    static QString invalidDayMessage(const DateSelection &sel);

    // Index of the registered entry, or -1.
    int findDateEntry(const DateSelection &sel) const;
    int findWeekdayEntry(const WeekdaySelection &sel) const;

    Outcome registerDate(const DateSelection &sel, const RegisterValues &values);
    Outcome registerWeekday(const WeekdaySelection &sel, const RegisterValues &values);
    Outcome releaseDate(const DateSelection &sel);
    Outcome releaseWeekday(const WeekdaySelection &sel);

private:
    // True, after saying so, when the data file's path cannot name a settings section.
    bool refusesDataFilePath() const;
    Outcome registerEntry(TokuteibiEntry key, int found, bool weekday, const RegisterValues &values);
    Outcome release(int found);
    bool commit(const TokuteibiTable &table, const RecordTable &records, bool release);
};
