#pragma once

#include "platform/Colorref.h"

#include <string>
#include <string_view>

class ProfileFile;

// The year the annual calendar shows: the specific days read from the settings file once at start, and
// what one build of a year makes of them for the painter (first weekdays, one colour per day slot, the
// day texts). The names follow the dialog's members, which this object stands in for.
class YearModel
{
public:
    static constexpr int kMaxEntries = 100;
    static constexpr int kMaxJogai = 2000;
    static constexpr int kFirstYear = 1873;
    static constexpr int kLastYear = 2117;

    // Inputs.
    int m_shownYear = 0;
    int m_holidaysOff = 0;
    COLORREF m_textColour = 0;
    COLORREF m_sundayColour = 0;
    COLORREF m_saturdayColour = 0;
    COLORREF m_tokuteibiColour = 0;

    std::string m_tokYear[kMaxEntries];
    std::string m_tokKind[kMaxEntries];
    std::string m_tokDay[kMaxEntries];
    std::string m_tokColour[kMaxEntries];
    std::string m_tokShift[kMaxEntries];
    std::string m_excludedMonths[kMaxEntries];
    int m_tokCount = 0;

    std::string m_jogaiDate[kMaxJogai];
    std::string m_jogaiKind[kMaxJogai];
    std::string m_jogaiDay[kMaxJogai];
    int m_jogaiCount = 0;

    std::string m_periodStart[kMaxEntries];
    std::string m_periodEnd[kMaxEntries];
    std::string m_periodKind[kMaxEntries];
    std::string m_periodDay[kMaxEntries];
    int m_periodCount = 0;

    // Outputs.
    int m_firstWeekday[12] = {};
    COLORREF m_yearColours[12][31] = {};
    std::string m_dayTexts[12][31];
    // February follows the last build.
    int m_monthLengths[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

    // Empties the specific-day tables.
    void clearTokuteibi();
    // Reads the keys "00".."99" of the data file's specific-day section, up to the first empty value.
    void readTokuteibiSection(const ProfileFile &settings, std::string_view filePath);
    // Adds one stored value as the next row. Short or damaged values give short or empty fields, never
    // more. False when the table is full.
    bool addTokuteibiValue(std::string_view value);

    void BuildYear();

private:
    bool isWorkingDay(int year, int month, int day) const;

    // Working days of the shown year, by month and day slot: 1 = Monday to Friday and not a holiday.
    int m_workingDays[12][31] = {};
};
