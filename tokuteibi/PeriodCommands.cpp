// The period dialog of the specific-day dialog, and the limits it sets that wait for a day's registration.
#include "tokuteibi/CDlgTokuteibi.h"

#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "records/RecordOps.h"
#include "records/Words.h"
#include "tokuteibi/PeriodLabel.h"
#include "tokuteibi/TokuteibiSection.h"

#include <algorithm>
#include <iterator>

namespace {

using E = TokuteibiEntry;

std::string twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')).toStdString();
}

} // namespace

TokuteibiEntry CDlgTokuteibi::periodKey(bool weekday) const
{
    E key;
    key[E::Year] = words::kEveryYear;
    if (weekday) {
        key[E::Month] = tokuteibi::weekWord(m_weekIndex);
        key[E::Day] = "0" + std::to_string(m_weekdayIndex);
    } else {
        key[E::Month] = m_monthIndex < 0 ? std::string(words::kEveryMonth) : twoDigits(m_monthIndex + 1);
        key[E::Day] = m_dayIndex == 31 ? std::string("32") : twoDigits(m_dayIndex + 1);
    }
    return key;
}

bool CDlgTokuteibi::ownsPendingLimits(const TokuteibiEntry &key) const
{
    return !m_pendingOwner.empty() && !key.empty() && tokuteibi::compareTableOrder(m_pendingOwner, key) == 0;
}

void CDlgTokuteibi::forgetPendingLimits()
{
    if (!m_pendingOwner.empty()) {
        const bool weekday = tokuteibi::isWeekdayEntry(m_pendingOwner);
        (weekday ? m_pendingWeekdayPeriod : m_pendingDatePeriod).clear();
        (weekday ? m_hasWeekdayPeriod : m_hasDatePeriod) = 0;
    }
    m_pendingJogaibi.clear();
    m_pendingJogaiTsuki.clear();
    m_pendingOwner.clear();
}

void CDlgTokuteibi::dropPendingLimits(bool weekday)
{
    // Limits kept for the day shown before do not follow the selection to another day; those a day of the
    // other panel waits with stay.
    (weekday ? m_pendingWeekdayPeriod : m_pendingDatePeriod).clear();
    if (m_pendingOwner.empty() || tokuteibi::isWeekdayEntry(m_pendingOwner) == weekday)
        forgetPendingLimits();
}

void CDlgTokuteibi::OnDatePeriod()
{
    runPeriod(false);
}

void CDlgTokuteibi::OnWeekdayPeriod()
{
    runPeriod(true);
}

void CDlgTokuteibi::runPeriod(bool weekday)
{
    for (int &flag : m_jogaiTsukiFlags)
        flag = 0;
    m_periodKeyIndex = -1;

    const E key = periodKey(weekday);
    const std::string label = tokuteibi::periodLabel(key);
    if (key[E::Month].empty())
        return;

    // Registered means: the day has a key in the section (a shift letter after a month end's 32 included).
    m_periodKeyIndex = tokuteibi::keyIndexOf(m_model.settings(), m_FilePath, key);
    int entry = -1;
    for (int i = 0; i < m_entryCount && entry < 0; ++i)
        if (tokuteibi::compareTableOrder(m_tokuteibiTable[i], key) == 0)
            entry = i;

    // The dialog opens on what the day has: its entry's own limits (the ones the month page applies), or
    // for a day not registered yet the limits that wait for it. Nothing of another day shows, and nothing
    // it does not show can be wiped by its OK.
    const bool waiting = entry < 0 && ownsPendingLimits(key);
    std::string period;
    std::string jogaibi;
    std::string jogaiTsuki;
    if (entry >= 0) {
        period = m_tokuteibiTable[entry][E::Period];
        jogaibi = m_tokuteibiTable[entry][E::Exclusions];
        jogaiTsuki = m_tokuteibiTable[entry][E::ExcludedMonths];
    } else if (waiting) {
        period = weekday ? m_pendingWeekdayPeriod : m_pendingDatePeriod;
        jogaibi = m_pendingJogaibi;
        jogaiTsuki = m_pendingJogaiTsuki;
    }
    for (std::size_t pos = jogaiTsuki.find('*'); pos != std::string::npos;
         pos = jogaiTsuki.find('*', pos + 1)) {
        const int m = leadingNumber(std::string_view(jogaiTsuki).substr(pos + 1, 2));
        if (m >= 1 && m <= 12)
            m_jogaiTsukiFlags[m - 1] = 1;
    }

    CDlgTekiyoJogai &dlg = m_dlgTekiyoJogai;
    dlg.m_appFolder = m_appFolder;
    dlg.m_FilePath = m_FilePath;
    dlg.m_keyIndex = m_periodKeyIndex;
    dlg.m_isWeekdayEntry = weekday ? 1 : 0;
    dlg.m_targetLabel = label;
    dlg.m_hasPeriod = period.size() >= 18 ? 1 : 0;
    dlg.m_period = dlg.m_hasPeriod ? period : std::string();
    dlg.m_colour = weekday ? m_weekdayColour : m_dateColour;
    dlg.m_yearBase = m_yearBase;
    if (weekday) {
        dlg.m_weekText = key[E::Month];
        dlg.m_weekdayIndex = m_weekdayIndex;
    } else {
        dlg.m_shiftRadio = m_shiftRadio;
        dlg.m_monthIndex = m_monthIndex;
        dlg.m_dayIndex = m_dayIndex;
    }
    dlg.m_jogaibi = jogaibi;
    std::copy(std::begin(m_jogaiTsukiFlags), std::end(m_jogaiTsukiFlags), dlg.m_jogaiTsukiFlags);

    if (dlg.exec() != QDialog::Accepted)
        return;

    // Limits wait for one day at a time: a day not registered yet takes the place of any other, and the
    // user is told whose limits went.
    const bool replacing = entry < 0 && !waiting && !m_pendingOwner.empty();
    if (m_periodKeyIndex < 0 || replacing)
        msgbox::show(tokuteibi::pendingLimitsNotice(replacing ? tokuteibi::periodLabel(m_pendingOwner) : ""),
            cp932::decode(label), msgbox::Buttons::Ok, msgbox::Icon::None, this);
    if (entry < 0 && !waiting)
        forgetPendingLimits();
    std::string &pendingPeriod = weekday ? m_pendingWeekdayPeriod : m_pendingDatePeriod;
    int &hasPeriod = weekday ? m_hasWeekdayPeriod : m_hasDatePeriod;
    pendingPeriod = dlg.m_period;
    hasPeriod = pendingPeriod.empty() ? 0 : 1;
    if (entry >= 0) {
        // A registered day keeps its limits in its entry; none wait for the next registration.
        m_tokuteibiTable[entry][E::Period] = dlg.m_period;
        m_tokuteibiTable[entry][E::Exclusions] = dlg.m_jogaibi;
        m_tokuteibiTable[entry][E::ExcludedMonths] = dlg.m_jogaiTsuki;
        if (ownsPendingLimits(key)) {
            m_pendingJogaibi.clear();
            m_pendingJogaiTsuki.clear();
            m_pendingOwner.clear();
        }
    } else {
        m_pendingJogaibi = dlg.m_jogaibi;
        m_pendingJogaiTsuki = dlg.m_jogaiTsuki;
        m_pendingOwner = key;
    }
    // The index holds what the entries hold, as the page builder makes it.
    tokuteibi::buildJogaiTable(m_tokuteibiTable, m_jogaiTable);
    if (weekday)
        FillWeekdayList();
    else
        FillDateList();
}
