#pragma once

#include "page/MonthPage.h"

#include <array>
#include <string>

// Decides, for one month page, on which days each specific day shows, with which lines, in which order and
// colour, and which occurrences of the adjacent months a weekday shift carries onto the page.
class SpecificDayExpansion
{
public:
    static constexpr int kGroupLimit = 5;

    // What lands on one day of the page. Pointers refer to rows of the record table the expansion ran on.
    struct Day
    {
        const DayRecord *weekly = nullptr;
        const DayRecord *nthWeekday = nullptr;
        std::array<const DayRecord *, kGroupLimit> monthly {};
        int monthlyCount = 0;
        std::array<const DayRecord *, kGroupLimit> yearly {};
        int yearlyCount = 0;
        const DayRecord *oneOff = nullptr;
        int lines = 0; // protected-line count

        // Colour precedence: weekday-type (first entry wins) < carried rows (last wins) < date-type (first
        // entry wins).
        int weekdayEntry = -1;
        COLORREF weekdayColour = 0;
        bool carried = false;
        COLORREF carriedColour = 0;
        int dateEntry = -1;
        COLORREF dateColour = 0;

        bool hasSpecific() const { return weekdayEntry >= 0 || carried || dateEntry >= 0; }
        COLORREF colour() const
        {
            return dateEntry >= 0 ? dateColour : carried ? carriedColour : weekdayColour;
        }
    };

    struct Input
    {
        PageTables tables;
        int year = 0;
        int month = 0; // 0-based
        int hatabi = 0;
        COLORREF specificColour = 0; // the page's colour for days without a colour of their own
        bool ownColours = true; // false: every specific day takes specificColour (print modes 2, 3)
        bool richLines = true; // false: carried rows keep an empty rich field
    };

    void run(const Input &in);

    const Day &day(int d) const { return m_days[static_cast<std::size_t>(d - 1)]; }
    const MovedInTable &movedIn() const { return m_movedIn; }
    int movedInCount() const { return m_movedInCount; }

    // The plain protected lines of day d in page order, each ending in CR LF.
    std::string plainLines(int d) const;

    // The rich lines of day d in the order they are inserted at the top of a cell (each the stored RTF with
    // ":::" turned into CR LF); the plain text stands beside each for lines without RTF.
    struct RichLine
    {
        std::string rtf;
        std::string plain; // plain article with CR LF, no trailing break
    };
    std::vector<RichLine> richInsertSequence(int d) const;

    // The stored line breaks (":::") of a field.
    static int countBreaks(const std::string &stored);

private:
    std::array<Day, 31> m_days;
    MovedInTable m_movedIn;
    int m_movedInCount = 0;
    int m_daysInMonth = 0;
};
