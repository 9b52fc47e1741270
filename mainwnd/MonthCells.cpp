#include "mainwnd/MonthCells.h"

#include <algorithm>

#include "mainwnd/GridLayout.h"
#include "mainwnd/MainSettings.h"
#include "mainwnd/PageCellRule.h"
#include "page/MonthPage.h"
#include "platform/ArticleSizes.h"
#include "platform/CellTextEdit.h"
#include "platform/Cp932.h"
#include "platform/InertTextEdit.h"
#include "platform/PasteCost.h"
#include "platform/ProfileFile.h"
#include "platform/RtfCodec.h"
#include "platform/RtfReading.h"
#include "records/DataFileFormat.h"
#include "records/DataFileLoader.h"

#include <QTextBlock>
#include <QTextEdit>

namespace monthcells {

void readCellFonts(MainSettings &settings, const ProfileFile &ini)
{
    const std::string face = defaultFaceName();
    settings.KijiFont = ini.readString("Hyouji", "KijiFont", face, 256);
    settings.KijiCharSet = ini.readInt("Hyouji", "KijiCharSet", 128);
    settings.KijiFontSize = ini.readInt("Hyouji", "KijiFontSize", 12);
    settings.MemoFont = ini.readString("Hyouji", "MemoFont", face, 256);
    settings.MemoCharSet = ini.readInt("Hyouji", "MemoCharSet", 128);
    settings.MemoFontSize = ini.readInt("Hyouji", "MemoFontSize", 12);
    settings.KijiOrikaeshi = ini.readInt("Settings", "KijiOrikaeshi", 0);
}

QFont cellFont(const MainSettings &settings, int k)
{
    const bool memo = k == GridLayout::kMemoCell;
    QFont f(cp932::decode(memo ? settings.MemoFont : settings.KijiFont));
    f.setPointSizeF(articlesizes::cellPointSize(memo ? settings.MemoFontSize : settings.KijiFontSize));
    return f;
}

void applyFonts(const Cells &cells, QTextEdit *hiddenRich, const MainSettings &settings)
{
    auto setCellFont = [](QTextEdit *c, const QFont &f) {
        if (c->font() != f)
            c->setFont(f);
        if (c->document()->defaultFont() != f)
            c->document()->setDefaultFont(f);
    };
    const QFont kiji = cellFont(settings, 0);
    for (int k = 0; k < GridLayout::kMemoCell; ++k)
        setCellFont(cells[static_cast<std::size_t>(k)], kiji);
    if (hiddenRich->document()->defaultFont() != kiji)
        hiddenRich->document()->setDefaultFont(kiji);
    setCellFont(cells[GridLayout::kMemoCell], cellFont(settings, GridLayout::kMemoCell));
}

QTextEdit *createHiddenRich(QWidget *window)
{
    auto *e = new InertTextEdit(window);
    e->setGeometry(0, 0, 0, 0);
    e->hide();
    return e;
}

QTextEdit *create(QWidget *window, int k, bool wrap, const std::optional<QFont> &font)
{
    auto *c = font ? new CellTextEdit(*font, window) : new CellTextEdit(window);
    c->setPasteLimit(kMaxDataFileBytes);
    c->setObjectName(QStringLiteral("cell%1").arg(k, 2, 10, QLatin1Char('0')));
    c->setFrameStyle(QFrame::NoFrame);
    c->setAcceptRichText(false);
    c->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    c->setContextMenuPolicy(Qt::NoContextMenu);
    // Tab and Shift+Tab go from cell to cell, as in a dialog's fields; a tab character is never typed.
    c->setTabChangesFocus(true);
    c->installEventFilter(window);
    c->viewport()->installEventFilter(window);
    return c;
}

namespace {

// What a cell's row takes besides its text, at the least: its date ("2026,12,08,"), the separator before the
// image paths and the line end.
constexpr qint64 kRowOverhead = 11 + 1 + 2;

qint64 protectedCost(const PageCell &cell, bool rich)
{
    return pastecost::ofText(cp932::toWidgetText(rich ? cell.m_richPrefixPlain : cell.m_plainPrefix), rich);
}

} // namespace

long long cellsCost(const Cells &cells, const MonthPage &page, int except, int richMode)
{
    const bool rich = richMode != 0;
    long long cost = 0;
    for (int k = 0; k < kCells; ++k) {
        const QTextEdit *c = cells[static_cast<std::size_t>(k)];
        if (!c || k == except)
            continue;
        const qint64 text = pastecost::ofText(c->toPlainText(), rich)
            - protectedCost(page.m_cells[static_cast<std::size_t>(k)], rich);
        if (text > 0)
            cost += text + kRowOverhead;
    }
    return cost;
}

long long pasteRoom(const RecordTable &records, const MonthPage &mainPage, const PageCell &cell, int richMode,
    long long otherCells, int monthsInCells)
{
    const bool rich = richMode != 0;
    const int month = mainPage.m_shownYear * 12 + mainPage.m_shownMonth;
    // The cell holds text after the paste: its row takes its share besides.
    return kMaxDataFileBytes - datafile::sizeWithoutMonths(records, rich, month, monthsInCells) - otherCells
        - kRowOverhead + protectedCost(cell, rich);
}

GridLayout layOut(const QWidget &window, const Cells &cells)
{
    const GridLayout layout = GridLayout::compute(window.width(), window.height());
    for (int k = 0; k < kCells; ++k)
        if (QTextEdit *c = cells[static_cast<std::size_t>(k)])
            c->setGeometry(layout.cellRect(k));
    return layout;
}

int viewportCell(const Cells &cells, const QObject *watched)
{
    for (int k = 0; k < kCells; ++k) {
        const QTextEdit *c = cells[static_cast<std::size_t>(k)];
        if (c && watched == c->viewport())
            return k;
    }
    return -1;
}

int cellOf(const Cells &cells, const QObject *watched)
{
    for (int k = 0; k < kCells; ++k) {
        const QTextEdit *c = cells[static_cast<std::size_t>(k)];
        if (c && (watched == c || watched == c->viewport()))
            return k;
    }
    return -1;
}

namespace {

// Gives a cell the page's colours. A palette set, even unchanged, goes round every child of the cell: the
// text and background colours are set together, and only when one of them changes. (The window's paint still
// gives today's cell its own background.)
void setColours(QTextEdit *c, const CellColours &colours)
{
    const QPalette &now = c->palette();
    if (now.color(QPalette::Text) != colours.article || now.color(QPalette::Base) != colours.background) {
        QPalette pal = now;
        pal.setColor(QPalette::Text, colours.article);
        pal.setColor(QPalette::Base, colours.background);
        c->setPalette(pal);
    }
}

// The format a cell's caret starts from at a fill: the article colour and nothing else.
QTextCharFormat freshFormat(const CellColours &colours)
{
    QTextCharFormat fresh;
    fresh.setForeground(colours.article);
    return fresh;
}

// What a fill of a cell is made from: the text as the mode writes it, and for a text the colours, which plain
// text takes into its format. (An empty cell takes the article colour only at its caret.)
std::string fillSource(const PageCell &pc, int richMode, const CellColours &colours)
{
    const std::string &text = richMode == 0 ? pc.m_savedPlain : pc.m_savedRich;
    std::string what(1, richMode == 0 ? 'p' : 'r');
    if (text.empty())
        return what;
    what.reserve(text.size() + 9);
    for (const QRgb rgb : { colours.article.rgba(), colours.background.rgba() })
        what.append(reinterpret_cast<const char *>(&rgb), sizeof rgb);
    what += text;
    return what;
}

// The readings of the RTF the cells were filled with. A user steps back and forth between a few months,
// which fills each cell with the same few texts again; the document is then built without reading them.
rtf::ReadingCache &readings()
{
    static rtf::ReadingCache cache;
    return cache;
}

// True where writing the cell again would leave it as it stands.
bool standsWritten(const CellTextEdit &c, const std::string &what)
{
    return !CellGuard::refusing() && c.standsAsFilledFrom(what);
}

} // namespace

void write(QTextEdit *c, const PageCell &pc, int richMode, const CellColours &colours)
{
    setColours(c, colours);
    c->setAcceptRichText(richMode != 0);
    if (richMode != 0 && !pc.m_savedRich.empty()) {
        // The reading empties the document itself, and its text brings its own formats: what the caret had
        // (a decoration, a selection) goes with the old text.
        readings().readInto(*c->document(), pc.m_savedRich);
        // The caret went along with the streamed text; left at its end, a cell that does not wrap would
        // show the end of a long line and hide its start.
        QTextCursor cur = c->textCursor();
        cur.setPosition(0);
        c->setTextCursor(cur);
        c->document()->setModified(false);
        return;
    }
    // Decoration belongs to the text that had it: the caret's format would carry the last text's bold or
    // underline over to the next day's text, and into plain mode. (With a selection the format would go to
    // the selected text instead of the caret.)
    QTextCursor caret = c->textCursor();
    if (caret.hasSelection()) {
        caret.clearSelection();
        c->setTextCursor(caret);
    }
    c->setCurrentCharFormat(freshFormat(colours));
    if (richMode == 0)
        c->setPlainText(cp932::toWidgetText(pc.m_savedPlain));
    else
        c->clear(); // keeps the caret's format for what is typed into the empty cell
    c->document()->setModified(false);
}

namespace {

// Writes a cell of a page fill, made from what, as write does, laid out once it is written and only as far
// down as it shows; a cell that shows the same as before and was left as it was keeps its text and its
// layout.
void fill(QTextEdit *c, const PageCell &pc, int richMode, const CellColours &colours, std::string what)
{
    auto *cell = qobject_cast<CellTextEdit *>(c);
    if (!cell) {
        write(c, pc, richMode, colours);
        return;
    }
    // A blank cell around the month, a day with the same text: only today's background may have moved.
    if (standsWritten(*cell, what)) {
        setColours(c, colours);
        if (what.size() == 1) {
            // The caret of an empty cell types in the page's article colour, as after a fill.
            c->setCurrentCharFormat(freshFormat(colours));
            cell->setFilledFrom(std::move(what));
        }
        return;
    }
    cell->beginFill();
    write(c, pc, richMode, colours);
    cell->endFill();
    cell->setFilledFrom(std::move(what));
}

// True where a kept cell would show a text as its shown twin does: the same place and size, the same
// fonts, the same wrap.
bool twins(const QTextEdit &shown, const QTextEdit &kept)
{
    return shown.geometry() == kept.geometry() && !kept.testAttribute(Qt::WA_PendingResizeEvent)
        && shown.font() == kept.font() && shown.document()->defaultFont() == kept.document()->defaultFont()
        && shown.lineWrapMode() == kept.lineWrapMode()
        && shown.lineWrapColumnOrWidth() == kept.lineWrapColumnOrWidth()
        && shown.layoutDirection() == kept.layoutDirection();
}

} // namespace

void writeAll(const Cells &cells, const MonthPage &page, int richMode, const CellColours &colours)
{
    for (int k = 0; k < kCells; ++k) {
        const PageCell &pc = page.m_cells[static_cast<std::size_t>(k)];
        fill(cells[static_cast<std::size_t>(k)], pc, richMode, colours, fillSource(pc, richMode, colours));
    }
}

bool writeAllKeeping(
    Cells &shown, Cells &kept, const MonthPage &page, int richMode, const CellColours &colours)
{
    // While a refusal's box is up the guard holds on to the field it refused: every cell stays where it is.
    const bool refusing = CellGuard::refusing();
    bool allTwins = true;
    for (int k = 0; k < kCells; ++k) {
        QTextEdit *&s = shown[static_cast<std::size_t>(k)];
        QTextEdit *&o = kept[static_cast<std::size_t>(k)];
        const PageCell &pc = page.m_cells[static_cast<std::size_t>(k)];
        std::string what = fillSource(pc, richMode, colours);
        auto *sc = qobject_cast<CellTextEdit *>(s);
        auto *oc = qobject_cast<CellTextEdit *>(o);
        allTwins = allTwins && sc && oc && twins(*s, *o);
        // The cell the user is in (or comes back to when the window is active again) stays, with its caret,
        // its input method and its undo, and is written again as it always was; so does a cell that stands.
        const QWidget *focus = s->window()->focusWidget();
        if (refusing || !allTwins || s->hasFocus() || (focus && (focus == s || focus == s->viewport()))
            || standsWritten(*sc, what)) {
            fill(s, pc, richMode, colours, std::move(what));
            continue;
        }
        // The kept cell takes the page's text (it already holds it where it showed this page last and was
        // left as it was); the shown one keeps the text it had for a step back to its month.
        fill(o, pc, richMode, colours, std::move(what));
        // It takes its twin's place among the cells the focus goes through.
        QWidget::setTabOrder(s, o);
        o->show();
        s->hide();
        std::swap(s, o);
    }
    return allTwins;
}

void restore(QTextEdit *c, const PageCell &pc, int richMode)
{
    c->clear();
    if (richMode == 0) {
        c->setPlainText(cp932::toWidgetText(pc.m_savedPlain));
    } else {
        std::string copy = pc.m_savedRich;
        RtfStreamInCallback(*c->document(), copy);
        QTextCursor cur = c->textCursor();
        cur.setPosition(0);
        c->setTextCursor(cur);
    }
}

CellGuard::Hooks guardHooks(const int &cellsReady, const MonthPage &page, const int &richMode,
    std::function<void(int)> restore, std::function<void(int)> accepted)
{
    CellGuard::Hooks h;
    h.active = [&cellsReady] { return cellsReady != 0; };
    h.rule = [&page, &richMode](int k) { return pageCellRule(page, k, richMode == 1); };
    h.restore = std::move(restore);
    h.accepted = std::move(accepted);
    return h;
}

Typing typingIn(const Cells &cells, QWidget *focus)
{
    const auto it = std::find(cells.begin(), cells.end(), focus);
    if (!focus || it == cells.end())
        return {};
    return { *it, (*it)->textCursor().position() };
}

void afterRefill(const Cells &cells, const Typing &typing, bool sameMonth, QWidget *window)
{
    if (!typing.cell || std::find(cells.begin(), cells.end(), typing.cell) == cells.end())
        return;
    if (sameMonth) {
        QTextCursor cursor = typing.cell->textCursor();
        cursor.setPosition(std::min(typing.caret, typing.cell->document()->characterCount() - 1));
        typing.cell->setTextCursor(cursor);
        return;
    }
    typing.cell->clearFocus();
    window->setFocus();
}

} // namespace monthcells
