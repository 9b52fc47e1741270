/*
 * Builds the right-click menu of a month cell and runs its edit commands (undo, cut, copy, paste,
 * select all, decorate) on a CellEditTarget, which bundles the cell widget, its page cell, the
 * mode, the colours and the main window as relay. The CellEditCommands methods turn m_currentCell
 * or a clicked cell into a target through the overridden cellEditTarget, then hand it to the
 * celledit functions. In plain mode, cut and copy store the clipboard text in the main window's
 * relay, and paste puts it back first, so both windows share one plain text. The protected lines
 * at the head of a cell limit both the menu and select all.
 */
#include "mainwnd/CellEditCommands.h"

#include "dialogs/CDlgFontRichEdit.h"
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/GridLayout.h"
#include "mainwnd/MonthCells.h"
#include "page/MonthPage.h"
#include "platform/CellGuard.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTextEdit>

#include <algorithm>

namespace {

// Menu command ids of the cell menu.
enum {
    ID_EDIT_COPY = 1711,
    ID_EDIT_CUT = 1712,
    ID_DECORATE_ALL = 1713,
    ID_DECORATE_SELECTION = 1714,
    ID_EDIT_PASTE = 1715,
    ID_EDIT_SELECT_ALL = 1716,
    ID_EDIT_UNDO = 1717
};

// The length of the cell's protected prefix in the current mode: the rich length when richMode is
// 1, the plain length otherwise. It is 0 without a page cell, which leaves nothing protected.
int protectedEnd(const CellEditTarget &t)
{
    if (!t.pageCell)
        return 0;
    return t.richMode == 1 ? t.pageCell->m_richPrefixLen : t.pageCell->m_plainPrefixLen;
}

// Plain mode hands on plain text through the main window's relay, whichever window pastes it.
void refillRelay(const CellEditTarget &t)
{
    if (t.richMode == 0 && t.relay)
        t.relay->setPlainRelay(QApplication::clipboard()->text());
}

// Reads the character format at the selection's start and offers it to DecorateSelection.
// Afterwards the selection collapses, to 0 for the whole article or to the selection's start.
void decorate(const CellEditTarget &t, bool wholeArticle)
{
    QTextEdit *c = t.cell;
    QTextCursor cur = c->textCursor();
    // The format the selection starts with.
    QTextCursor probe(c->document());
    // A QTextCursor's charFormat is the format of the character before its position, so the probe
    // sits one past the start. For a selection of 5..9 it sits at 6 and reads character 5, and an
    // empty selection at 5 also probes 6.
    probe.setPosition(std::min(cur.selectionStart() + 1,
        cur.selectionEnd() > cur.selectionStart() ? cur.selectionEnd() : cur.selectionStart() + 1));
    // Past the last position (characterCount() - 1, as at the document's end), the probe falls
    // back to the start itself.
    if (probe.position() > c->document()->characterCount() - 1)
        probe.setPosition(cur.selectionStart());
    const QTextCharFormat fmt = probe.charFormat();
    const QFont shown = fmt.font();
    DecorateSelection(cur, fmt, shown.family(), shown.pointSizeF(), t.kijiCharSet, t.styleColour, t.window,
        t.offersStyleColour ? CDlgFontRichEdit::StyleColour::Offered : CDlgFontRichEdit::StyleColour::Left);
    cur.setPosition(wholeArticle ? 0 : cur.selectionStart());
    c->setTextCursor(cur);
}

} // namespace

namespace celledit {

CellEditTarget targetOf(QWidget *window, const std::array<QTextEdit *, 38> &cells, int k,
    const MonthPage &page, int richMode, const MainSettings &settings, CHiyomiDlg *relay)
{
    CellEditTarget t;
    // An out-of-range k returns a target with a null cell, and every command then returns without
    // acting.
    if (k < 0 || k >= static_cast<int>(cells.size()))
        return t;
    t.window = window;
    t.cell = cells[static_cast<std::size_t>(k)];
    t.slot = k;
    t.pageCell = &page.m_cells[static_cast<std::size_t>(k)];
    t.richMode = richMode;
    t.relay = relay;
    t.kijiCharSet = settings.KijiCharSet;
    // The style colour offered is always this month's article colour, whichever window asks.
    t.styleColour = settings.colours.months[ColourSettings::Kongetsu].article;
    return t;
}

void contextMenu(const CellEditTarget &t, const QPoint &globalPos)
{
    if (!t.cell)
        return;
    const QTextCursor cur = t.cell->textCursor();
    const int start = cur.selectionStart();
    const int end = cur.selectionEnd();
    // A non-empty selection that starts inside the protected lines is refused before any menu
    // appears. With a protectedEnd of 12, a start of 10 is refused and a start of 11 (the final
    // line end) is allowed. The memo cell and an empty selection are never refused.
    if (t.slot != GridLayout::kMemoCell && end > start && start < protectedEnd(t) - 1) {
        msgbox::show(CellGuard::kProtectedLine, {}, msgbox::Buttons::Ok, msgbox::Icon::None, t.window);
        return;
    }
    QMenu menu(t.window);
    // Each action carries its command id, which the switch below dispatches on. A dismissed menu
    // yields null and does nothing.
    auto add = [&menu](const QString &text, int id) { menu.addAction(text)->setData(id); };
    add(QStringLiteral(u"元に戻す(&U)"), ID_EDIT_UNDO);
    menu.addSeparator();
    add(QStringLiteral(u"切り取り(&T)"), ID_EDIT_CUT);
    add(QStringLiteral(u"コピー(&C)"), ID_EDIT_COPY);
    add(QStringLiteral(u"貼り付け(&P)"), ID_EDIT_PASTE);
    menu.addSeparator();
    add(QStringLiteral(u"すべて選択(&A)"), ID_EDIT_SELECT_ALL);
    if (t.richMode == 1) {
        menu.addSeparator();
        add(QStringLiteral(u"すべての文字を装飾(&E)"), ID_DECORATE_ALL);
        add(QStringLiteral(u"選択した文字を装飾(&F)"), ID_DECORATE_SELECTION);
    }
    const QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
    case ID_EDIT_UNDO:
        undo(t);
        break;
    case ID_EDIT_CUT:
        cut(t);
        break;
    case ID_EDIT_COPY:
        copy(t);
        break;
    case ID_EDIT_PASTE:
        paste(t);
        break;
    case ID_EDIT_SELECT_ALL:
        selectAll(t);
        break;
    case ID_DECORATE_ALL:
        decorateAll(t);
        break;
    case ID_DECORATE_SELECTION:
        decorateSelection(t);
        break;
    }
}

void undo(const CellEditTarget &t)
{
    if (t.cell)
        t.cell->undo();
}

void cut(const CellEditTarget &t)
{
    if (!t.cell)
        return;
    t.cell->cut();
    refillRelay(t);
}

void copy(const CellEditTarget &t)
{
    if (!t.cell)
        return;
    t.cell->copy();
    refillRelay(t);
}

void paste(const CellEditTarget &t)
{
    if (!t.cell)
        return;
    // In plain mode, a non-empty relay is written to the clipboard first, so the cell pastes the
    // relay's text even if the clipboard changed meanwhile.
    if (t.richMode == 0 && t.relay && !t.relay->plainRelay().isEmpty())
        QApplication::clipboard()->setText(t.relay->plainRelay());
    t.cell->paste();
}

void selectAll(const CellEditTarget &t)
{
    if (!t.cell)
        return;
    QTextEdit *c = t.cell;
    int from = 0;
    // The selection is clamped to the document end, so a protectedEnd past it selects nothing
    // rather than failing.
    if (t.slot != GridLayout::kMemoCell) {
        // The protected lines end with their line end: the article starts right after it.
        from = protectedEnd(t);
    }
    QTextCursor cur = c->textCursor();
    QTextCursor endCur(c->document());
    endCur.movePosition(QTextCursor::End);
    cur.setPosition(std::min(from, endCur.position()));
    cur.setPosition(endCur.position(), QTextCursor::KeepAnchor);
    c->setTextCursor(cur);
}

void decorateAll(const CellEditTarget &t)
{
    if (!t.cell)
        return;
    selectAll(t);
    decorate(t, true);
}

void decorateSelection(const CellEditTarget &t)
{
    if (t.cell)
        decorate(t, false);
}

} // namespace celledit

void CellEditCommands::OnCellContextMenu(int k, const QPoint &globalPos)
{
    // Kept so that later menu-bar or key commands act on the same cell.
    m_currentCell = k;
    celledit::contextMenu(cellEditTarget(k), globalPos);
}

// Used from an event filter. Only a right-button release over one of the cells' viewports opens
// the menu and consumes the event (true). Every other event passes on with false.
bool CellEditCommands::openCellMenu(
    const std::array<QTextEdit *, 38> &cells, const QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::RightButton)
        return false;
    const int k = monthcells::viewportCell(cells, watched);
    if (k < 0)
        return false;
    OnCellContextMenu(k, me->globalPosition().toPoint());
    return true;
}

void CellEditCommands::OnEditUndo()
{
    celledit::undo(cellEditTarget(m_currentCell));
}

void CellEditCommands::OnEditCut()
{
    celledit::cut(cellEditTarget(m_currentCell));
}

void CellEditCommands::OnEditCopy()
{
    celledit::copy(cellEditTarget(m_currentCell));
}

void CellEditCommands::OnEditPaste()
{
    celledit::paste(cellEditTarget(m_currentCell));
}

void CellEditCommands::OnEditSelectAll()
{
    celledit::selectAll(cellEditTarget(m_currentCell));
}

void CellEditCommands::OnDecorateAll()
{
    celledit::decorateAll(cellEditTarget(m_currentCell));
}

void CellEditCommands::OnDecorateSelection()
{
    celledit::decorateSelection(cellEditTarget(m_currentCell));
}
