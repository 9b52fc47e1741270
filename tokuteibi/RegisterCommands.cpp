// The register and release buttons of the specific-day dialog's two panels.
#include "tokuteibi/CDlgTokuteibi.h"

#include "tokuteibi/TokuteibiSection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

namespace {

using E = TokuteibiEntry;

} // namespace

RegisterValues CDlgTokuteibi::takeRegisterValues(
    QTextEdit *article, const std::string &colour, const std::string &period, const TokuteibiEntry &key)
{
    RegisterValues v;
    v.plain = plainArticle(article);
    if (m_RichMode)
        v.rich = richArticle(article);
    v.colour = colour;
    // Limits set in the period dialog belong to the day it was run for: another day registered meanwhile
    // (in either panel) gets none of them. A registered day keeps its own; these go to a new day only.
    if (ownsPendingLimits(key)) {
        v.period = period;
        v.jogaibi = m_pendingJogaibi;
        v.jogaiTsuki = m_pendingJogaiTsuki;
    }
    m_model.m_messageParent = this;
    return v;
}

bool CDlgTokuteibi::registered(
    TokuteibiRegistry::Outcome outcome, QPushButton *release, const TokuteibiEntry &key)
{
    if (outcome != TokuteibiRegistry::Outcome::Added && outcome != TokuteibiRegistry::Outcome::Updated)
        return false;
    // The limits went into the day's entry; nothing waits for it any more. The panel's period stays: it is
    // now the period the day has.
    if (ownsPendingLimits(key)) {
        m_pendingJogaibi.clear();
        m_pendingJogaiTsuki.clear();
        m_pendingOwner.clear();
    }
    tokuteibi::buildJogaiTable(m_tokuteibiTable, m_jogaiTable);
    fillBothListsAfterOutsideDays();
    release->setEnabled(true);
    return true;
}

void CDlgTokuteibi::OnRegisterDate()
{
    // A one-off day has no limits: its key never matches the recurring day they wait for.
    E key = periodKey(false);
    if (m_yearIndex != 0)
        key.clear();
    RegisterValues v = takeRegisterValues(m_dateArticle, m_dateColour, m_pendingDatePeriod, key);
    v.shift = m_shift;
    if (registered(m_model.registerDate(dateSelection(), v), m_dateRelease, key))
        FillDateList();
}

void CDlgTokuteibi::OnRegisterWeekday()
{
    const E key = periodKey(true);
    const RegisterValues v
        = takeRegisterValues(m_weekdayArticle, m_weekdayColour, m_pendingWeekdayPeriod, key);
    if (registered(m_model.registerWeekday(weekdaySelection(), v), m_weekdayRelease, key))
        FillWeekdayList();
}

void CDlgTokuteibi::OnUnregisterDate()
{
    m_model.m_messageParent = this;
    if (m_model.releaseDate(dateSelection()) != TokuteibiRegistry::Outcome::Released)
        return;
    // The panel goes back to its first day, so what waited for a day of this panel goes; limits waiting
    // for a day of the weekday panel stay for it.
    dropPendingLimits(false);
    m_hasDatePeriod = 0;
    tokuteibi::buildJogaiTable(m_tokuteibiTable, m_jogaiTable);
    fillBothListsAfterOutsideDays();
    FillDateList();
    selectQuietly(m_yearList, 0);
    selectQuietly(m_monthList, 0);
    m_yearIndex = 0;
    m_monthIndex = -1;
    m_dayIndex = 0;
    RebuildDayItems();
    showMonthlyFirstAfterRelease();
}

void CDlgTokuteibi::fillBothListsAfterOutsideDays()
{
    // A write that took in what another program changed in the section may have changed the other panel's
    // list too.
    if (!m_model.m_tookInOutsideDays)
        return;
    FillDateList();
    FillWeekdayList();
}

void CDlgTokuteibi::showMonthlyFirstAfterRelease()
{
    const int found = m_model.findDateEntry(DateSelection { 0, -1, 0 });
    QWidget *const nine[] = { m_dateColourButton, m_dateSwatch, m_shiftLabel, m_shiftNone, m_shiftUp,
        m_shiftDown, m_datePeriod, m_dateRegister, m_dateRelease };
    m_filling = true;
    if (found < 0) {
        clearArticle(m_dateArticle);
        for (QWidget *w : nine)
            w->setEnabled(false);
        m_filling = false;
        return;
    }
    const E &e = m_tokuteibiTable[found];
    showEntryIn(datePanel(), e, true);
    m_shift = e[E::Shift];
    setShiftRadios(m_shift == "u" ? 1 : m_shift == "d" ? 2 : 0);
    for (QWidget *w : nine)
        w->setEnabled(true);
    m_filling = false;
}

void CDlgTokuteibi::OnUnregisterWeekday()
{
    m_model.m_messageParent = this;
    if (m_model.releaseWeekday(weekdaySelection()) != TokuteibiRegistry::Outcome::Released)
        return;
    dropPendingLimits(true);
    m_hasWeekdayPeriod = 0;
    tokuteibi::buildJogaiTable(m_tokuteibiTable, m_jogaiTable);
    fillBothListsAfterOutsideDays();
    FillWeekdayList();
    selectQuietly(m_weekList, 0);
    selectQuietly(m_weekdayList, 0);
    m_weekIndex = 0;
    m_weekdayIndex = 0;
    showWeeklySundayAfterRelease();
}

void CDlgTokuteibi::showWeeklySundayAfterRelease()
{
    const int found = m_model.findWeekdayEntry(WeekdaySelection { 0, 0 });
    QWidget *const five[]
        = { m_weekdayColourButton, m_weekdaySwatch, m_weekdayRegister, m_weekdayRelease, m_weekdayPeriod };
    m_filling = true;
    if (found < 0) {
        clearArticle(m_weekdayArticle);
        for (QWidget *w : five)
            w->setEnabled(false);
        m_filling = false;
        return;
    }
    showEntryIn(weekdayPanel(), m_tokuteibiTable[found], true);
    for (QWidget *w : five)
        w->setEnabled(true);
    m_filling = false;
}
