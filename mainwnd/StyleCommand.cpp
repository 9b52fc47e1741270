// The style command: the style dialog, then the settings file, the data file's mode and every window.
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/SettingsNotWritten.h"

#include "page/ColourKeys.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/WindowLink.h"
#include "records/ConvertDataFile.h"

#include <QDir>

namespace {

const QString kNenrinCaption = QStringLiteral("devididV12.0");

// The dialog's values become the main window's settings. The popup size is kept at the display scale; the
// file keeps it unscaled.
void takeOver(MainSettings &s, const StyleValues &v, double scale)
{
    static_cast<StyleSettings &>(s) = v;
    s.MojiSize = static_cast<int>(v.MojiSize * scale + 0.5);
    s.colours.today = v.Color;
    s.colours.months = v.colours.sets;
}

} // namespace

int CHiyomiDlg::ConvertDataFile(int toRich)
{
    QDir::setCurrent(m_appFolder);
    ProfileFile ini(programinfo::settingsFilePath());
    ConvertContext ctx { m_FilePath, m_recentFiles, ini };
    ctx.kijiFont = m_settings.KijiFont;
    ctx.kijiFontSize = m_settings.KijiFontSize;
    ctx.memoFont = m_settings.MemoFont;
    ctx.memoFontSize = m_settings.MemoFontSize;
    ctx.kijiCKongetsu = m_settings.colours.months[ColourSets::Kongetsu].article;
    ctx.headerColour = m_page.m_currentColours.article;
    ctx.parent = this;
    if (!::ConvertDataFile(m_records, toRich, ctx))
        return 0;
    setWindowTitle(QStringLiteral(u"ヒヨミ！ - ") + cp932::decode(m_FilePath));
    return 1;
}

void CHiyomiDlg::OnStyle()
{
    // A page that could not be written stays on screen as typed: nothing below may reload over it.
    if (!SaveIfModified())
        return;

    const int richBefore = m_RichMode;
    m_kijiColourBefore = m_settings.colours.months[ColourSets::Kongetsu].article;

    CDlgStyle &style = styleDialog();
    style.m_tab = qBound(0, m_monthOffset + 1, 3);
    style.m_wide = m_layout.wide ? 1 : 0;
    style.m_appFolder = m_appFolder;
    style.m_scale = m_scale;
    if (style.DoModal() != CDlgStyle::IDOK)
        return;

    m_cellsReady = 0;
    // The cells wait for the page filled below, not for one filled before the dialog.
    KillTimer(TIMER_CELLS_READY);
    QDir::setCurrent(m_appFolder);

    const StyleValues values = style.m_values;
    takeOver(m_settings, values, m_scale);
    m_Toumeido = values.Toumeido;
    m_TitleBar = values.TitleBar;
    m_TrayIcon = values.TrayIcon;
    m_Yokugetsu = values.Yokugetsu;

    // Every key of the dialog, RichMode among them, goes into the file in one replace once the mode is
    // settled: a crash on the way leaves the old settings or the new ones, never a mixture.
    ProfileFile ini(programinfo::settingsFilePath());
    ProfileFile::Batch batch(ini);
    values.write(ini);

    applyCellFormats();

    int reload = 0;
    if (richBefore != values.RichMode) {
        if (ConvertDataFile(values.RichMode) == 1) {
            m_RichMode = values.RichMode;
            reload = 1;
        }
        // A refused conversion keeps the mode, the file and the page as they were; it has said why.
    }
    m_settings.RichMode = m_RichMode;
    ini.writeInt("Settings", "RichMode", m_RichMode);
    // A converted file the settings file does not name would be missed at the next start.
    const bool remembered
        = batch.commit() && (m_RichMode == richBefore || settingsnotice::remembers(m_FilePath));

    if (m_RichMode == 1 && m_settings.colours.months[ColourSets::Kongetsu].article != m_kijiColourBefore) {
        // The loader brings the stored rich articles to the new colour.
        m_kijiColourChanged = 1;
        reload = 1;
    }

    if (windowlink::exists(kNenrinCaption)) {
        NenrinRestart();
    } else if (m_settings.Nenkan == 1) {
        startNenrin();
        SetTimer(TIMER_START_NENRIN, 700);
    }

    SetTransparency(m_Toumeido);

    if (m_TrayIcon == 1 && m_trayIconAdded == 0)
        addTrayIcon();
    else if (m_TrayIcon == 0 && m_trayIconAdded == 1)
        removeTrayIcon();

    FillMonthPage(reload);
    update();

    const bool visible = isVisible();
    if (windowFlags().testFlag(Qt::FramelessWindowHint) != (m_TitleBar == 1)) {
        setWindowFlag(Qt::FramelessWindowHint, m_TitleBar == 1);
        if (visible)
            show();
    }

    RecreateYokugetsu();
    if (!remembered)
        settingsnotice::tellNotWritten(this, m_FilePath);
}
