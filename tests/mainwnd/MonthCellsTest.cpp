#include "mainwnd/MonthCells.h"
#include "page/MonthPage.h"
#include "platform/CellTextEdit.h"
#include "platform/RtfCodec.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The cells of a page, in a window that is never shown; every cell is written from the same page cell.
struct Page
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    monthcells::Cells cells {};
    MonthPage page;

    Page()
    {
        window->resize(400, 400);
        for (int k = 0; k < monthcells::kCells; ++k) {
            cells[static_cast<std::size_t>(k)] = monthcells::create(window.get(), k, false);
            cells[static_cast<std::size_t>(k)]->resize(120, 40);
        }
    }
    void write(const PageCell &pc, int richMode, const monthcells::CellColours &colours)
    {
        page.m_cells.fill(pc);
        monthcells::writeAll(cells, page, richMode, colours);
    }
    QTextEdit *cell() const { return cells[0]; }
};

std::string richText(const QString &text)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    c.insertText(text.left(2), red);
    c.insertText(text.mid(2));
    return rtf::write(doc);
}

} // namespace

// A page written again keeps a cell that still stands as the same fill left it (a blank cell, a day with the
// same text): its text and layout stay. A cell anything may have changed since (an edit taken back, the
// caret, a format at the caret, the scroll, other colours for its text) is written afresh. Either way it ends
// as a first fill leaves it: nothing to undo, the caret at the start in the fill's format, the page's
// colours.
TEST(MonthCells, ARefillKeepsACellOnlyWhereItStandsAsTheSameFillLeftIt)
{
    const monthcells::CellColours colours { QColor(10, 20, 30), QColor(250, 240, 230) };
    const monthcells::CellColours others { QColor(200, 0, 0), QColor(0, 0, 40) };
    PageCell lines;
    lines.m_savedPlain = "day\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix";
    PageCell rich;
    rich.m_savedRich = richText(QStringLiteral("Decorated\nand more\nand more\nand more"));
    const PageCell blank;
    auto typeAndUndo = [](QTextEdit &c) {
        c.moveCursor(QTextCursor::End);
        c.insertPlainText(QStringLiteral("x"));
        c.undo();
    };
    auto boldAtCaret = [](QTextEdit &c) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.mergeCurrentCharFormat(bold);
    };
    auto none = [](QTextEdit &) {};
    struct Case
    {
        const char *name;
        int richMode;
        const PageCell &pc;
        std::function<void(QTextEdit &)> touch;
        bool otherColours;
        bool kept;
    };
    const Case kCases[] = {
        { "a blank cell", 0, blank, none, false, true },
        { "a day's lines", 0, lines, none, false, true },
        { "a rich day", 1, rich, none, false, true },
        { "a blank rich cell", 1, blank, none, false, true },
        { "an edit taken back", 0, lines, typeAndUndo, false, false },
        { "an edit taken back in a blank cell", 0, blank, typeAndUndo, false, false },
        { "the caret moved", 0, lines, [](QTextEdit &c) { c.moveCursor(QTextCursor::Down); }, false, false },
        { "bold at the caret", 1, rich, boldAtCaret, false, false },
        { "bold at the caret of a blank rich cell", 1, blank, boldAtCaret, false, false },
        { "scrolled", 0, lines,
            [](QTextEdit &c) {
                static_cast<CellTextEdit &>(c).layOutAll();
                c.verticalScrollBar()->setValue(20);
            },
            false, false },
        { "other colours", 0, lines, none, true, false },
        // An empty cell takes other colours at its caret only.
        { "other colours, blank", 0, blank, none, true, true },
        { "other colours, blank rich", 1, blank, none, true, true },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.write(c.pc, c.richMode, colours);
        c.touch(*page.cell());
        const int revision = page.cell()->document()->revision();
        const monthcells::CellColours &now = c.otherColours ? others : colours;
        page.write(c.pc, c.richMode, now);
        EXPECT_EQ(page.cell()->document()->revision() == revision, c.kept);

        Page first;
        first.write(c.pc, c.richMode, now);
        const QTextEdit *a = page.cell();
        const QTextEdit *b = first.cell();
        EXPECT_EQ(a->toPlainText(), b->toPlainText());
        EXPECT_EQ(rtf::write(*a->document()), rtf::write(*b->document()));
        EXPECT_FALSE(a->document()->isUndoAvailable());
        EXPECT_FALSE(a->document()->isModified());
        EXPECT_EQ(a->textCursor().position(), 0);
        EXPECT_FALSE(a->textCursor().hasSelection());
        EXPECT_EQ(a->textCursor().charFormat(), b->textCursor().charFormat());
        EXPECT_EQ(a->verticalScrollBar()->value(), 0);
        EXPECT_EQ(a->palette().color(QPalette::Text), now.article);
        EXPECT_EQ(a->palette().color(QPalette::Base), now.background);
    }
}

// A page written over a shown set of cells with a hidden one beside it: the kept cell takes a cell that has
// to be written (and is left as it stands where it already shows that text), and the two swap sets; a shown
// cell that stands stays, the focused cell stays and is written in place, and a kept cell of another size,
// font or wrap never shows (the call says the kept set is of no further use).
TEST(MonthCells, AKeptTwinTakesACellThatMustBeWrittenAndIsNeverShownInAnotherShape)
{
    const monthcells::CellColours colours { QColor(10, 20, 30), QColor(250, 240, 230) };
    PageCell before;
    before.m_savedPlain = "before\r\ntwo";
    PageCell after;
    after.m_savedPlain = "after\r\ntwo\r\nthree";
    auto none = [](QTextEdit &) {};
    struct Case
    {
        const char *name;
        const PageCell &shownHolds;
        const PageCell &keptHolds;
        std::function<void(QTextEdit &)> touchShown;
        std::function<void(QTextEdit &)> touchKept;
        bool swapped;
        bool keptWrittenAgain;
        bool twins;
    };
    const Case kCases[] = {
        { "the kept cell shows the text", before, after, none, none, true, false, true },
        { "the kept cell shows another text", before, before, none, none, true, true, true },
        { "the shown cell stands", after, after, none, none, false, false, true },
        { "the kept cell was typed into", before, after, none,
            [](QTextEdit &c) { c.insertPlainText(QStringLiteral("x")); }, true, true, true },
        { "the shown cell has the focus", before, after, [](QTextEdit &c) { c.setFocus(); }, none, false,
            false, true },
        { "the kept cell is narrower", before, after, none, [](QTextEdit &c) { c.resize(100, 40); }, false,
            false, false },
        { "the kept cell has another font", before, after, none,
            [](QTextEdit &c) {
                QFont f = c.font();
                f.setPointSizeF(f.pointSizeF() + 3);
                c.setFont(f);
            },
            false, false, false },
        { "the kept cell wraps", before, after, none,
            [](QTextEdit &c) { c.setLineWrapMode(QTextEdit::WidgetWidth); }, false, false, false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // Both sets in a shown window, each cell at its twin's place; the page fills every cell alike.
        QWidget window;
        window.resize(400, 400);
        window.show();
        monthcells::Cells shown {};
        monthcells::Cells kept {};
        MonthPage page;
        for (monthcells::Cells *set : { &shown, &kept }) {
            for (int k = 0; k < monthcells::kCells; ++k) {
                QTextEdit *e = monthcells::create(&window, k, false);
                e->setGeometry(0, 0, 120, 40);
                e->show();
                if (set == &kept)
                    e->hide();
                (*set)[static_cast<std::size_t>(k)] = e;
            }
            page.m_cells.fill(set == &shown ? c.shownHolds : c.keptHolds);
            monthcells::writeAll(*set, page, 0, colours);
        }
        QTextEdit *s = shown[0];
        QTextEdit *o = kept[0];
        c.touchShown(*s);
        c.touchKept(*o);
        const int keptRevision = o->document()->revision();

        page.m_cells.fill(after);
        EXPECT_EQ(monthcells::writeAllKeeping(shown, kept, page, 0, colours), c.twins);

        EXPECT_EQ(shown[0] == o, c.swapped);
        EXPECT_EQ(kept[0] == s, c.swapped);
        EXPECT_FALSE(shown[0]->isHidden());
        EXPECT_TRUE(kept[0]->isHidden());
        EXPECT_EQ(shown[0]->toPlainText(), QStringLiteral("after\ntwo\nthree"));
        EXPECT_FALSE(shown[0]->document()->isUndoAvailable());
        if (c.swapped) {
            EXPECT_EQ(o->document()->revision() != keptRevision, c.keptWrittenAgain);
        }
    }
}
