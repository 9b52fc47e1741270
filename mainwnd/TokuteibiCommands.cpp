// The specific-day dialog, opened from the main window: it works on copies of the tables, and the main
// window takes them back when it closes.
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/MonthRange.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/WindowLink.h"
#include "tokuteibi/CDlgTokuteibi.h"
#include "tokuteibi/TokuteibiRecords.h"
#include "tokuteibi/TokuteibiSection.h"

void CHiyomiDlg::OnTokuteibi()
{
    SaveIfModified();

    // Copies hold the leading rows up to the first empty one; the target is emptied first.
    auto copyRecords = [](RecordTable &to, const RecordTable &from) {
        to.clear();
        for (int i = 0; i < RecordTable::kRows && !from[i].empty(); ++i)
            to[i] = from[i];
    };
    auto copyEntries = [](TokuteibiTable &to, const TokuteibiTable &from) {
        to.clear();
        for (int i = 0;
             i < TokuteibiTable::kMaxEntries && i < from.size() && i < to.size() && !from[i].empty(); ++i)
            to[i] = from[i];
    };
    auto copyJogai = [](JogaiTable &to, const JogaiTable &from) {
        for (JogaiRow &r : to)
            r = JogaiRow();
        for (std::size_t i = 0; i < from.size() && !from[i].empty(); ++i)
            to[i] = from[i];
    };

    // The section as it stands in the settings file, as a load reads it: another program may have changed it
    // since (an older copy of the settings file put back), and the dialog writes the whole section back from
    // what it holds, so what it does not hold would be lost.
    {
        ProfileFile ini(programinfo::settingsFilePath());
        TokuteibiTable section(m_tokuteibiTable.size());
        tokuteibi::readSection(ini, m_FilePath, section, m_jogaiTable);
        tokuteibi::attachArticles(section, m_records);
        m_tokuteibiTable = std::move(section);
    }

    CDlgTokuteibi &d = tokuteibiDialog();
    copyRecords(d.m_records, m_records);
    copyEntries(d.m_tokuteibiTable, m_tokuteibiTable);
    copyJogai(d.m_jogaiTable, m_jogaiTable);
    d.m_scale = m_scale > 0 ? m_scale : 1.0;
    d.m_RichMode = m_RichMode;
    d.m_FilePath = m_FilePath;
    d.m_appFolder = m_appFolder;
    d.m_recordsMirror = &m_recordsMirror;
    d.m_model.m_messageParent = &d;
    d.m_KijiFont = m_settings.KijiFont;
    d.m_KijiCharSet = m_settings.KijiCharSet;
    d.m_KijiFontSize = m_settings.KijiFontSize;
    d.m_kijiColour = m_page.m_currentColours.article;
    if (m_RichMode == 1) {
        d.m_bgColour = m_page.m_currentColours.background;
        d.m_kijiColour = m_settings.colours.months[ColourSettings::Kongetsu].article;
    }
    d.m_todayYear = m_today.year;
    d.m_todayMonth = m_today.month;
    d.m_todayDay = m_today.day;
    d.m_model.recount();

    // The annual calendar would show the specific days being changed.
    const QString nenrin = QStringLiteral("devididV12.0");
    if (windowlink::exists(nenrin))
        windowlink::post(nenrin, windowlink::ScClose);

    d.exec();

    if (m_dirty == 0)
        MarkPageSaved();
    copyRecords(m_records, d.m_records);
    m_recordCount = m_records.count();
    copyEntries(m_tokuteibiTable, d.m_tokuteibiTable);
    copyJogai(m_jogaiTable, d.m_jogaiTable);

    if (d.m_yearIndex > 0)
        m_monthOffset = monthrange::clampOffset(
            (d.m_yearBase + d.m_yearIndex - m_today.year) * 12 + d.m_monthIndex - m_today.month, m_today.year,
            m_today.month);
    FillMonthPage(0);
    RecreateYokugetsu();

    if (m_settings.Nenkan == 1 && !windowlink::exists(nenrin)) {
        startNenrin();
        SetTimer(TIMER_UNPIN, 500);
    }
}
