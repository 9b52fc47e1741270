#include "mainwnd/MonthCells.h"

#include "mainwnd/GridLayout.h"
#include "mainwnd/MainSettings.h"
#include "mainwnd/PageCellRule.h"
#include "page/MonthPage.h"
#include "platform/CellTextEdit.h"
#include "platform/Cp932.h"
#include "platform/InertTextEdit.h"
#include "platform/PasteCost.h"
#include "platform/ProfileFile.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileLoader.h"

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

QTextEdit *createHiddenRich(QWidget *window)
{
    auto *e = new InertTextEdit(window);
    e->setGeometry(0, 0, 0, 0);
    e->hide();
    return e;
}

QTextEdit *create(QWidget *window, int k, bool wrap)
{
    auto *c = new CellTextEdit(window);
    c->setPasteLimit(kMaxDataFileBytes);
    c->setObjectName(QStringLiteral("cell%1").arg(k, 2, 10, QLatin1Char('0')));
    c->setFrameStyle(QFrame::NoFrame);
    c->setAcceptRichText(false);
    c->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    c->setContextMenuPolicy(Qt::NoContextMenu);
    c->installEventFilter(window);
    c->viewport()->installEventFilter(window);
    return c;
}

long long pasteRoom(const RecordTable &records, const MonthPage &mainPage, const PageCell &cell, int richMode)
{
    const bool rich = richMode != 0;
    const int month = mainPage.m_shownYear * 12 + mainPage.m_shownMonth;
    const std::string &protectedLines = rich ? cell.m_richPrefixPlain : cell.m_plainPrefix;
    return kMaxDataFileBytes - datafile::sizeWithoutMonths(records, rich, month, 2)
        + pastecost::ofText(cp932::toWidgetText(protectedLines), rich);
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

void write(QTextEdit *c, const PageCell &pc, int richMode, const CellColours &colours)
{
    // A palette set, even unchanged, goes round every child of the cell: the text and background colours
    // are set together, and only when one of them changes. (The window's paint still gives today's cell its
    // own background.)
    const QPalette &now = c->palette();
    if (now.color(QPalette::Text) != colours.article || now.color(QPalette::Base) != colours.background) {
        QPalette pal = now;
        pal.setColor(QPalette::Text, colours.article);
        pal.setColor(QPalette::Base, colours.background);
        c->setPalette(pal);
    }
    // Decoration belongs to the text that had it: the caret's format would carry the last text's bold or
    // underline over to the next day's text, and into plain mode. (With a selection the format would go to
    // the selected text instead of the caret.)
    QTextCursor caret = c->textCursor();
    caret.clearSelection();
    c->setTextCursor(caret);
    QTextCharFormat fresh;
    fresh.setForeground(colours.article);
    c->setCurrentCharFormat(fresh);
    if (richMode == 0) {
        c->setAcceptRichText(false);
        c->setPlainText(cp932::toWidgetText(pc.m_savedPlain));
    } else {
        c->setAcceptRichText(true);
        c->clear();
        if (!pc.m_savedRich.empty()) {
            std::string copy = pc.m_savedRich;
            RtfStreamInCallback(*c->document(), copy);
        }
        // The caret went along with the streamed text; left at its end, a cell that does not wrap would
        // show the end of a long line and hide its start.
        QTextCursor cur = c->textCursor();
        cur.setPosition(0);
        c->setTextCursor(cur);
    }
    c->document()->setModified(false);
}

void writeAll(const Cells &cells, const MonthPage &page, int richMode, const CellColours &colours)
{
    for (int k = 0; k < kCells; ++k) {
        QTextEdit *c = cells[static_cast<std::size_t>(k)];
        auto *cell = qobject_cast<CellTextEdit *>(c);
        if (cell)
            cell->beginFill();
        write(c, page.m_cells[static_cast<std::size_t>(k)], richMode, colours);
        if (cell)
            cell->endFill();
    }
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

} // namespace monthcells
