#pragma once

#include "platform/CellGuard.h"

#include <QColor>
#include <QFont>
#include <array>
#include <functional>
#include <optional>

class ProfileFile;
class RecordTable;
class QObject;
class QTextEdit;
class QWidget;
struct GridLayout;
struct MainSettings;
struct MonthPage;
struct PageCell;

// The cells of a month window's page (the main window or the next-month window): 38 text fields laid
// over the page's grid, 37 the memo.
namespace monthcells {

constexpr int kCells = 38;
using Cells = std::array<QTextEdit *, kCells>;

// The cells' fonts and the wrap switch as the settings file holds them.
void readCellFonts(MainSettings &settings, const ProfileFile &ini);
// The font of cell k as the settings name it: the memo cell's own, the article font for the others. Sizes
// are stored in points and given to the cells as twips = trunc(points * 15.1 + 0.5).
QFont cellFont(const MainSettings &settings, int k);
// Gives every cell and the hidden rich field the fonts the settings name. A document lays itself out again
// whenever its default font is set, even to the font it has (a filled rich page would be laid out twice at
// its first showing): only a change is set.
void applyFonts(const Cells &cells, QTextEdit *hiddenRich, const MainSettings &settings);

// The hidden rich field the window keeps beside its cells.
QTextEdit *createHiddenRich(QWidget *window);

// A new cell k of the window: no frame, no scroll bars and no menu of its own (the window's cell menu
// stands in), wrapped at the cell width when wrap is set; the window sees the cell's and its viewport's
// events. Given a font, the cell is made in it.
QTextEdit *create(QWidget *window, int k, bool wrap, const std::optional<QFont> &font = std::nullopt);

// What the rows of a window's cells take in the data file at the least (a cell with text makes a row; its
// protected lines are no part of it); the cell `except` is not counted (-1: all are).
long long cellsCost(const Cells &cells, const MonthPage &page, int except, int richMode);

// The bytes of the data file a cell may take, asked at a paste: the file's limit less what the rest of the
// main window's table takes at the least and what the other cells of the windows hold (`otherCells`, from
// cellsCost: the rows of the `monthsInCells` months from the main page's come back from the cells and are
// left out of the table), with room for the protected lines the cell shows on top, which are no part of its
// row.
long long pasteRoom(const RecordTable &records, const MonthPage &mainPage, const PageCell &cell, int richMode,
    long long otherCells, int monthsInCells);

// The grid for the window's size, with every cell that exists put at its place in it.
GridLayout layOut(const QWidget &window, const Cells &cells);

// The cell whose viewport an event came to; -1 for none.
int viewportCell(const Cells &cells, const QObject *watched);
// The cell an event came to, to the cell itself or to its viewport; -1 for none.
int cellOf(const Cells &cells, const QObject *watched);

// The colours of a page's cells: its article text on its background.
struct CellColours
{
    QColor article;
    QColor background;
};

// Writes a cell as the page holds it, in the page's colours: the plain text, or in rich mode its RTF; the
// cell's document is then unmodified.
void write(QTextEdit *c, const PageCell &pc, int richMode, const CellColours &colours);

// Writes every cell of a page fill as write does, each laid out once it is written and only as far down as
// it shows.
void writeAll(const Cells &cells, const MonthPage &page, int richMode, const CellColours &colours);

// The same over a window's shown cells with a second set of cells beside them, hidden, made as the shown ones
// were and put at their places, that holds the page shown before: where a kept cell would show a page cell
// as its shown twin does and the shown one would have to be written again, the kept one takes the text (a
// step back to the month it holds finds it there, laid out, and writes only what was changed since) and is
// shown in its twin's place, and the two swap sets. The cell that has the focus stays. False where a kept
// cell was no twin of its shown one (another size or font): the kept cells are then of no further use.
bool writeAllKeeping(
    Cells &shown, Cells &kept, const MonthPage &page, int richMode, const CellColours &colours);

// Puts a cell back to the text it holds in the page (rich mode: with the caret at the start), after the
// guard has refused a change.
void restore(QTextEdit *c, const PageCell &pc, int richMode);

// Where the user is typing among the cells: the cell that has the window's focus, and its caret.
struct Typing
{
    QTextEdit *cell = nullptr;
    int caret = 0;
};
Typing typingIn(const Cells &cells, QWidget *focus);

// After a fill the user did not ask for (a new day), while typing: the fill writes every cell anew with its
// caret at the start. A page of the same month has the caret put back where the user was typing; a page of
// another month takes it from the cells (the window holds the keyboard), as the end of every fill does.
void afterRefill(const Cells &cells, const Typing &typing, bool sameMonth, QWidget *window);

// The guard of the window's cells: it judges while the cells are ready, by the page's rule for the mode,
// puts a refused cell back with restore and reports a change that stands to accepted.
CellGuard::Hooks guardHooks(const int &cellsReady, const MonthPage &page, const int &richMode,
    std::function<void(int)> restore, std::function<void(int)> accepted);

} // namespace monthcells
