// The three print commands of the main window: the print settings, the preview and the printer job.

#include "mainwnd/CHiyomiDlg.h"

#include "page/PrintJob.h"
#include "page/PrintPageGeometry.h"
#include "page/PrintPagePainter.h"
#include "platform/Cp932.h"
#include "platform/MessageBox.h"

#include <QPainter>
#include <QPrinter>

namespace {

// These messages are shown, one per failed outcome, by the switch at the end of OnPrintPage.
const QString kNoPrinter = QStringLiteral(u"プリンタが接続されていません");
const QString kStartFailed = QStringLiteral(u"プリンターが始動しません");
const QString kPageFailed = QStringLiteral(u"ページ印刷に失敗しました");
// The job is in the queue but nothing comes out until the printer is resumed: the user has to know why.
const QString kQueueStopped
    = QStringLiteral(u"プリンタが停止しています。\n印刷はプリンタが再開されるまで待機します。"
                     u"プリンタの状態を確かめて、再開してください。");

// Copies a table's rows up to its first empty one into an emptied table.
template <typename Table> void copyDense(Table &to, const Table &from, int rows)
{
    // Clearing first leaves every row at or past rows empty, whatever the dialog held from its
    // last run.
    to.clear();
    for (int i = 0; i < rows; ++i)
        to[i] = from[i];
}

} // namespace

// The settings that buildPrintPage reads when OnPrintPage builds each printed month.
PrintSettings CHiyomiDlg::printSettings() const
{
    PrintSettings s;
    s.m_Nengetsu = m_settings.Nengetsu;
    s.m_Youbi = m_settings.Youbi;
    s.m_Monday = m_settings.Monday;
    s.m_Hatabi = m_settings.Hatabi;
    s.m_HaishokuBango = m_settings.HaishokuBango;
    s.m_colourSets.sets = m_settings.colours.months;
    return s;
}

void CHiyomiDlg::OnPrintSettings()
{
    m_ctrlDown = 0;
    CDlgPrintSettei &d = printSetteiDialog();
    d.m_HaishokuBango = m_settings.HaishokuBango;
    d.m_FontSize = m_settings.FontSize;
    d.m_FontName = m_settings.FontName;
    d.m_InsatsuCharSet = m_settings.InsatsuCharSet;
    // The settings change only when the box is closed with OK.
    if (d.DoModal() != CDlgPrintSettei::IDOK)
        return;
    // Kept for the run; the settings file gets them when the window ends.
    m_settings.HaishokuBango = d.m_HaishokuBango;
    m_settings.FontSize = d.m_FontSize;
    m_settings.FontName = d.m_FontName;
    m_settings.InsatsuCharSet = d.m_InsatsuCharSet;
}

void CHiyomiDlg::OnPrintPreview()
{
    m_ctrlDown = 0;
    // The result is not checked, so the preview opens even when the save fails; the copies below
    // come from m_records, which holds the committed typed text either way.
    SaveIfModified();

    CDlgPrintPreview &d = printPreviewDialog();
    // While the window is maximized or minimized, normalGeometry gives its restored size.
    const QRect restored = normalGeometry().isValid() ? normalGeometry() : geometry();
    d.m_restoredWidth = restored.width();
    d.m_restoredHeight = restored.height();
    copyDense(d.m_records, m_records, m_records.count());
    copyDense(d.m_tokuteibiTable, m_tokuteibiTable, m_tokuteibiTable.count());
    // The preview's copy of the specific-day table has its Rich column emptied.
    for (int i = 0; i < d.m_tokuteibiTable.size(); ++i)
        d.m_tokuteibiTable[i][TokuteibiEntry::Rich].clear();
    d.m_jogaiTable = {};
    // Copying stops at the first empty entry; the rest stays as the reset above left it.
    for (std::size_t i = 0; i < m_jogaiTable.size() && !m_jogaiTable[i].empty(); ++i)
        d.m_jogaiTable[i] = m_jogaiTable[i];
    d.m_startYear = m_page.m_shownYear;
    d.m_startMonth = m_page.m_shownMonth;
    d.m_monthOffset = m_monthOffset;
    // A scale of zero or less is shown at 1.0.
    d.m_zoom = m_scale > 0 ? m_scale : 1.0;
    d.m_Monday = m_settings.Monday;
    d.m_Hatabi = m_settings.Hatabi;
    d.m_Nengetsu = m_settings.Nengetsu;
    d.m_Youbi = m_settings.Youbi;
    d.m_HaishokuBango = m_settings.HaishokuBango;
    d.m_pageLimit = printjob::lastPage(m_page.m_shownYear, m_page.m_shownMonth);
    // The colour sets are handed on only for colour numbers 0 and 1; for any other value the
    // dialog keeps the sets it already has.
    if (m_settings.HaishokuBango == 0 || m_settings.HaishokuBango == 1)
        d.m_colourSets.sets = m_settings.colours.months;
    d.m_Font = m_settings.Font;
    d.m_CharSet = m_settings.CharSet;
    d.m_FontName = m_settings.FontName;
    d.m_FontSize = m_settings.FontSize;
    d.m_InsatsuCharSet = m_settings.InsatsuCharSet;

    // The page chosen in the preview is not handed on: the print dialog starts at page 1 again.
    if (d.DoModal() == CDlgPrintPreview::IDOK)
        OnPrintPage();
}

void CHiyomiDlg::OnPrintPage()
{
    m_ctrlDown = 0;
    SaveIfModified();

    const PrintPageGeometry geometry = printerGeometry();
    const int lastPage = printjob::lastPage(m_page.m_shownYear, m_page.m_shownMonth);
    QPrinter printer(QPrinter::HighResolution);
    // The printer is prepared once before the dialog and again after it, because the dialog may
    // change the page setup.
    printjob::prepare(printer);
    if (!printjob::choosePrinter(printer, { lastPage, this }))
        return;
    const printjob::Pages pages = printjob::takeChoice(printer, lastPage);
    // The choice is checked only after the dialog, so a cancel returns without a message, while an
    // invalid or missing printer is reported.
    if (!printer.isValid() || !printjob::hasPrinter(printer)) {
        msgbox::show(kNoPrinter, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        return;
    }
    // Whatever the dialog left, the page is landscape A4.
    printjob::prepare(printer);

    const PageTables tables { &m_records, &m_tokuteibiTable, &m_jogaiTable };
    const PrintSettings settings = printSettings();
    PrintPageStyle style;
    style.titleFace = cp932::decode(m_settings.Font);
    style.cellFace = cp932::decode(m_settings.FontName);
    style.cellFontSize = m_settings.FontSize;
    style.haishokuBango = m_settings.HaishokuBango;
    style.monday = m_settings.Monday;

    PrintPage page;
    // Months run 0–11 here: for year Y and month 11, offset 1 gives index 12Y + 12, which is year
    // Y + 1, month 0.
    const int shownIndex = 12 * m_page.m_shownYear + m_page.m_shownMonth;
    // printjob::print calls build and then draw for each page. Both share the single page, so
    // build must refill it before draw paints it.
    const auto build = [&](int offset) {
        const int index = shownIndex + offset;
        buildPrintPage(
            page, tables, settings, index / 12, index % 12, m_monthOffset + offset, geometry.gridAnchors);
    };
    const auto draw = [&](QPainter &p) { paintPrintPage(p, page, geometry, style); };

    // Printed says nothing, and each other outcome shows its own message.
    switch (printjob::print(printer, pages, build, draw)) {
    case printjob::Outcome::Printed:
        break;
    case printjob::Outcome::StartFailed:
        msgbox::show(kStartFailed, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        break;
    case printjob::Outcome::PageFailed:
        msgbox::show(kPageFailed, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        break;
    case printjob::Outcome::QueueStopped:
        msgbox::show(kQueueStopped, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        break;
    }
}
