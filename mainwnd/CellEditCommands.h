#pragma once

#include "platform/Colorref.h"

#include <QPoint>
#include <array>

class CHiyomiDlg;
class QEvent;
class QObject;
class QTextEdit;
class QWidget;
struct MainSettings;
struct MonthPage;
struct PageCell;

// What the cell menu and the edit commands of a month window act on: one cell of the window's page, with
// the window's settings that shape the commands.
struct CellEditTarget
{
    QWidget *window = nullptr; // owner of the menu, the refusal and the font dialog
    QTextEdit *cell = nullptr; // null: there is no current cell and every command does nothing
    int slot = -1; // 0-36 a day slot, 37 the memo
    const PageCell *pageCell = nullptr; // the page's entry of the cell: where its protected lines end
    int richMode = 0;
    // The main window, whose hidden plain edit relays plain text between the cells of both windows in
    // plain mode; null: no relay.
    CHiyomiDlg *relay = nullptr;
    int kijiCharSet = 128;
    COLORREF styleColour = 0; // offered by the font dialog of the decoration commands
    // The next-month window decorates with the desktop's plain font dialog, which offers no style colour.
    bool offersStyleColour = true;
};

namespace celledit {

// Cell k (-1: none) of a month window's cells and page, decorated in the article colour of the window's
// current month colours.
CellEditTarget targetOf(QWidget *window, const std::array<QTextEdit *, 38> &cells, int k,
    const MonthPage &page, int richMode, const MainSettings &settings, CHiyomiDlg *relay);

// The right-click menu of a cell; the chosen command acts on the same cell. A selection that starts in the
// protected lines gets the refusal instead of the menu.
void contextMenu(const CellEditTarget &t, const QPoint &globalPos);

void undo(const CellEditTarget &t);
void cut(const CellEditTarget &t);
void copy(const CellEditTarget &t);
// In plain mode what is pasted is the relay's text, the plain text of the last cut or copy in a cell.
void paste(const CellEditTarget &t);
// The memo: everything; a day cell: its article after the protected lines.
void selectAll(const CellEditTarget &t);
// Select all, then the font dialog on the selection; the caret goes to the start.
void decorateAll(const CellEditTarget &t);
// The font dialog on the selection, which then collapses to its start.
void decorateSelection(const CellEditTarget &t);

} // namespace celledit

// The cell menu and the edit command members of a month window, acting on its current cell. The window
// says through cellEditTarget what a cell of its own is to the commands.
class CellEditCommands
{
public:
    virtual ~CellEditCommands() = default;

    // The menu of cell k, which becomes the current cell.
    void OnCellContextMenu(int k, const QPoint &globalPos);
    void OnEditUndo();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnDecorateAll();
    void OnDecorateSelection();

    // A right button release on a cell's viewport opens that cell's menu. True when it did: the window's
    // event filter then takes the event.
    bool openCellMenu(const std::array<QTextEdit *, 38> &cells, const QObject *watched, QEvent *event);

    // The cell (0-37) the last cell event came from; -1 after an event from anything else.
    int m_currentCell = -1;

protected:
    // Cell k of the window (-1: none) as the commands see it.
    virtual CellEditTarget cellEditTarget(int k) = 0;
};
