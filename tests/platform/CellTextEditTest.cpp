#include "platform/CellTextEdit.h"
#include "platform/RtfCodec.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/TempDir.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// A day cell's text: twelve paragraphs of several runs, enough that a small cell shows only the first few.
// big: the first paragraph in a large face and the rest small, so the first guess of the lines shown
// falls short and the cell has to look further.
void fillText(QTextEdit &c, bool big)
{
    QTextCursor cur(c.document());
    for (int i = 0; i < 12; ++i) {
        if (i > 0)
            cur.insertBlock();
        QTextCharFormat f;
        f.setFontPointSize(big ? (i == 0 ? 20 : 6) : 10);
        cur.insertText(QStringLiteral(u"%1行目の記事、今日は晴れ ").arg(i + 1), f);
        f.setFontWeight(QFont::Bold);
        f.setForeground(Qt::red);
        cur.insertText(QStringLiteral("No.%1 important").arg(i), f);
    }
    c.moveCursor(QTextCursor::Start);
}

// A face of an article at 12 points: the Japanese face and the Latin one are as large, the Latin one a
// little higher above and below the baseline.
QTextCharFormat articleFace(const QString &family)
{
    QTextCharFormat f;
    f.setFontFamilies({ family });
    f.setFontPointSize(12);
    return f;
}

// Two cells side by side in a window that keeps the focus itself, as a month window does after a fill.
struct Cell
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    CellTextEdit *held = new CellTextEdit(window.get());
    // The same cell laid out whole, as a text field always was.
    CellTextEdit *whole = new CellTextEdit(window.get());

    Cell(bool wrap, bool big)
        : Cell(wrap, [big](QTextEdit &c) { fillText(c, big); })
    {
    }
    Cell(bool wrap, const std::function<void(QTextEdit &)> &fill)
    {
        window->setFocusPolicy(Qt::StrongFocus);
        window->resize(300, 300);
        whole->move(150, 0);
        for (QTextEdit *c : { static_cast<QTextEdit *>(held), static_cast<QTextEdit *>(whole) }) {
            c->setFrameStyle(QFrame::NoFrame);
            c->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            c->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            c->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
            c->resize(120, 70);
        }
        window->show();
        QApplication::setActiveWindow(window.get());
        window->setFocus();
        QCoreApplication::processEvents();
        held->beginFill();
        held->clear();
        fill(*held);
        held->endFill();
        fill(*whole);
        QCoreApplication::processEvents();
    }

    qreal laidOut(const QTextEdit &c) const
    {
        return c.document()->documentLayout()->documentSize().height();
    }
    bool looksTheSame() const { return held->grab().toImage() == whole->grab().toImage(); }
    // Each paragraph laid out stands where, and is as high as, it is in the whole text.
    void expectParagraphsStandAsInTheWhole() const
    {
        QTextBlock w = whole->document()->begin();
        for (QTextBlock b = held->document()->begin(); b.isValid() && b.isVisible();
             b = b.next(), w = w.next()) {
            const QRectF h = held->document()->documentLayout()->blockBoundingRect(b);
            const QRectF x = whole->document()->documentLayout()->blockBoundingRect(w);
            EXPECT_EQ(h.top(), x.top()) << b.blockNumber();
            EXPECT_EQ(h.height(), x.height()) << b.blockNumber();
        }
    }
    // True where the lines of each paragraph laid out hold all its text.
    static bool linesWhole(const QTextEdit &c)
    {
        for (QTextBlock b = c.document()->begin(); b.isValid(); b = b.next()) {
            const QTextLayout *l = b.layout();
            if (!b.isVisible() || l->lineCount() == 0)
                continue;
            const QTextLine last = l->lineAt(l->lineCount() - 1);
            if (last.textStart() + last.textLength() < b.length() - 1)
                return false;
        }
        return true;
    }
};

struct Shape
{
    const char *name;
    bool wrap;
    bool big;
};
const Shape kShapes[] = {
    { "lines", false, false },
    { "wrapped paragraphs", true, false },
    { "a large first line over small ones", false, true },
};

TEST(CellTextEdit, AFilledCellLaysOutWhatItShowsAndLooksAndReadsAsTheWholeText)
{
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(s.name);
        Cell cell(s.wrap, s.big);
        EXPECT_TRUE(cell.held->holdsTextBack());
        EXPECT_LT(cell.laidOut(*cell.held), cell.laidOut(*cell.whole));
        EXPECT_GE(cell.laidOut(*cell.held), cell.held->viewport()->height());
        EXPECT_TRUE(cell.looksTheSame());
        // Lines that do not wrap run far past the cell's edge, and are laid out only a little past it.
        EXPECT_EQ(Cell::linesWhole(*cell.held), s.wrap);
        // What is read from the cell (the save, the hover popup) is the whole text.
        EXPECT_EQ(cell.held->toPlainText(), cell.whole->toPlainText());
        EXPECT_EQ(rtf::write(*cell.held->document()), rtf::write(*cell.whole->document()));
    }
}

TEST(CellTextEdit, WhateverReachesBelowWhatTheCellShowsFindsTheWholeTextLaidOut)
{
    const std::pair<const char *, std::function<void(CellTextEdit &)>> kWays[] = {
        { "the focus", [](CellTextEdit &c) { c.setFocus(); } },
        { "the arrow keys", [](CellTextEdit &c) { QTest::keyClick(&c, Qt::Key_Down); } },
        { "a click", [](CellTextEdit &c) { QTest::mouseClick(c.viewport(), Qt::LeftButton); } },
        { "the wheel",
            [](CellTextEdit &c) {
                QWheelEvent e(QPointF(5, 5), c.viewport()->mapToGlobal(QPointF(5, 5)), {}, { 0, -120 },
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(c.viewport(), &e);
            } },
        { "a drag",
            [](CellTextEdit &c) {
                QMimeData data;
                data.setText(QStringLiteral("x"));
                QDragEnterEvent e(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(c.viewport(), &e);
            } },
        { "a font change", [](CellTextEdit &c) { c.setFont(QFont(c.font().family(), 7)); } },
        { "the caret set from code", [](CellTextEdit &c) { c.moveCursor(QTextCursor::End); } },
        { "select all from code", [](CellTextEdit &c) { c.selectAll(); } },
        { "an edit through a cursor",
            [](CellTextEdit &c) { QTextCursor(c.document()).insertText(QStringLiteral("a")); } },
    };
    for (const auto &[name, reach] : kWays) {
        SCOPED_TRACE(name);
        Cell cell(false, false);
        ASSERT_TRUE(cell.held->holdsTextBack());
        reach(*cell.held);
        EXPECT_FALSE(cell.held->holdsTextBack());
        for (QTextBlock b = cell.held->document()->begin(); b.isValid(); b = b.next())
            ASSERT_TRUE(b.isVisible() && b.layout()->lineCount() > 0) << b.blockNumber();
        EXPECT_TRUE(Cell::linesWhole(*cell.held));
    }
}

// A line laid out short shows what the whole line shows, whatever lies past the cut; where the text past it
// would make the line higher (a larger face, a character of another font) the line is laid out whole.
TEST(CellTextEdit, ALineLaidOutShortLooksAsTheWholeLine)
{
    auto runs = [](std::vector<std::pair<QString, QTextCharFormat>> parts) {
        return [parts](QTextEdit &c) {
            QTextCursor cur(c.document());
            for (int line = 0; line < 3; ++line) {
                if (line > 0)
                    cur.insertBlock();
                for (const auto &[text, format] : parts)
                    cur.insertText(text, format);
            }
            c.moveCursor(QTextCursor::Start);
        };
    };
    QTextCharFormat plain;
    plain.setFontPointSize(10);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    QTextCharFormat large = plain;
    large.setFontPointSize(28);
    QTextCharFormat red = plain;
    red.setForeground(Qt::red);
    red.setFontWeight(QFont::Bold);
    // Each character wider than the room a short line leaves past the edge.
    QTextCharFormat spaced = plain;
    spaced.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    spaced.setFontLetterSpacing(100);
    const QTextCharFormat gothic = articleFace(QStringLiteral("IPAPGothic"));
    const QTextCharFormat arial = articleFace(QStringLiteral("Liberation Sans"));
    const QString japanese = QStringLiteral(u"今日は晴れ、大事な予定を忘れないように書いておきます。");
    const QString latin = QStringLiteral("The quick brown fox jumps over the lazy dog, twice. ");
    const std::pair<const char *, std::function<void(QTextEdit &)>> kTexts[] = {
        { "Japanese and Latin mixed", runs({ { japanese, plain }, { latin, red }, { japanese, plain } }) },
        { "italics across the edge", runs({ { latin + latin, italic } }) },
        { "a larger face past the cut",
            runs({ { latin + latin, plain }, { QStringLiteral("Big"), large } }) },
        { "a line broken inside its paragraph",
            runs({ { latin + QChar(QChar::LineSeparator) + latin, plain }, { japanese, red } }) },
        { "a face as large but higher past the cut",
            runs({ { japanese, gothic }, { QStringLiteral(" No.12 "), arial }, { japanese, gothic } }) },
        { "a character starting inside the cell and ending far past it", runs({ { latin, spaced } }) },
        { "a character another font draws past the cut",
            runs({ { latin + latin, plain }, { QString::fromUcs4(U"\U0001F600\u0E01\u0E32"), plain } }) },
    };
    for (const auto &[name, fill] : kTexts) {
        SCOPED_TRACE(name);
        Cell cell(false, fill);
        EXPECT_TRUE(cell.looksTheSame());
        cell.held->resize(280, 70);
        cell.whole->resize(280, 70);
        EXPECT_TRUE(cell.looksTheSame()) << "made wider";
    }
}

TEST(CellTextEdit, TheCaretWalksDownIntoTextTheFillHeldBack)
{
    Cell cell(false, false);
    cell.held->setFocus();
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(cell.held, Qt::Key_Down);
    EXPECT_EQ(cell.held->textCursor().blockNumber(), 11);
    EXPECT_GT(cell.held->verticalScrollBar()->value(), 0);
}

TEST(CellTextEdit, ACellMadeTallerShowsMoreOfItsTextAndARefillHoldsBackAgain)
{
    Cell cell(true, false);
    cell.held->resize(120, 200);
    cell.whole->resize(120, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(cell.laidOut(*cell.held), 200);
    EXPECT_TRUE(cell.looksTheSame());

    cell.held->setFocus();
    ASSERT_FALSE(cell.held->holdsTextBack());
    cell.window->setFocus();
    cell.held->beginFill();
    cell.held->clear();
    fillText(*cell.held, false);
    cell.held->endFill();
    EXPECT_TRUE(cell.held->holdsTextBack());
    EXPECT_TRUE(cell.looksTheSame());
}

// An article's line, Japanese with a Latin word in a higher face far past what the cell shows: the line is
// laid out short all the same, as high as the whole line, and nothing of what gives it that height reaches
// the text, before or after the cell is used (a key, an input method's text).
TEST(CellTextEdit, ALineWithAHigherFacePastTheCutIsLaidOutShortAtItsWholeHeight)
{
    const std::pair<const char *, std::function<void(CellTextEdit &)>> kUses[] = {
        { "a key", [](CellTextEdit &c) {
             c.setFocus();
             QTest::keyClick(&c, Qt::Key_A);
         } },
        { "an input method", [](CellTextEdit &c) {
             c.setFocus();
             QInputMethodEvent composing(QStringLiteral(u"か"), {});
             QApplication::sendEvent(&c, &composing);
             QInputMethodEvent done;
             done.setCommitString(QStringLiteral(u"か"));
             QApplication::sendEvent(&c, &done);
         } },
    };
    const QString japanese = QStringLiteral(u"第1行目の記事です。今日は晴れ、大事な予定");
    const QString tail = QStringLiteral(u"を忘れないように書いておきます。");
    auto fill = [&](QTextEdit &c) {
        QTextCursor cur(c.document());
        for (int line = 0; line < 6; ++line) {
            if (line > 0)
                cur.insertBlock();
            cur.insertText(japanese, articleFace(QStringLiteral("IPAPGothic")));
            cur.insertText(
                QStringLiteral(" No.%1 ").arg(line), articleFace(QStringLiteral("Liberation Sans")));
            cur.insertText(tail, articleFace(QStringLiteral("IPAPGothic")));
        }
        c.moveCursor(QTextCursor::Start);
    };
    for (const auto &[name, use] : kUses) {
        SCOPED_TRACE(name);
        Cell cell(false, fill);
        EXPECT_FALSE(Cell::linesWhole(*cell.held));
        cell.expectParagraphsStandAsInTheWhole();
        EXPECT_TRUE(cell.looksTheSame());
        EXPECT_EQ(cell.held->toPlainText(), cell.whole->toPlainText());
        EXPECT_EQ(rtf::write(*cell.held->document()), rtf::write(*cell.whole->document()));

        use(*cell.held);
        EXPECT_TRUE(Cell::linesWhole(*cell.held));
        for (QTextBlock b = cell.held->document()->begin(); b.isValid(); b = b.next())
            EXPECT_LT(b.layout()->preeditAreaPosition(), 0) << b.blockNumber();
        const QString text = cell.held->toPlainText();
        EXPECT_FALSE(text.contains(QChar(0x200B)));
        EXPECT_EQ(text.size(), cell.whole->toPlainText().size() + 1);
    }
}

// The caret put from code into text the fill held back: at its end the cell scrolls to show it, as a field
// laid out whole does, and text typed there shows; a selection of all of it scrolls nowhere, as there.
TEST(CellTextEdit, ACaretPutFromCodeIntoHeldBackTextIsShown)
{
    const std::pair<const char *, std::function<void(QTextEdit &)>> kWays[] = {
        { "the caret at the end", [](QTextEdit &c) { c.moveCursor(QTextCursor::End); } },
        { "select all", [](QTextEdit &c) { c.selectAll(); } },
    };
    for (const auto &[name, put] : kWays) {
        SCOPED_TRACE(name);
        Cell cell(false, false);
        put(*cell.held);
        put(*cell.whole);
        EXPECT_EQ(cell.held->verticalScrollBar()->value(), cell.whole->verticalScrollBar()->value());
        EXPECT_EQ(cell.held->horizontalScrollBar()->value(), cell.whole->horizontalScrollBar()->value());
        EXPECT_TRUE(cell.looksTheSame());
        cell.held->insertPlainText(QStringLiteral("x"));
        cell.whole->insertPlainText(QStringLiteral("x"));
        EXPECT_TRUE(cell.looksTheSame()) << "typed";
    }
}

// A cell made in its font stands as one given the font afterwards: the same font, resolved the same from its
// window, and its document's default font the same. Its document loads nothing its text names: a FIFO named
// by an image or a style sheet is never opened, and a data: address gives nothing either.
TEST(CellTextEdit, ACellMadeInItsFontHasItAndLoadsNothingItsTextNames)
{
    QWidget window;
    QFont windowFont = window.font();
    windowFont.setItalic(true);
    window.setFont(windowFont);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSizeF(14.5);
    auto *made = new CellTextEdit(font, &window);
    auto *setLater = new CellTextEdit(&window);
    setLater->setFont(font);
    EXPECT_EQ(made->font(), setLater->font());
    EXPECT_EQ(made->font().resolveMask(), setLater->font().resolveMask());
    EXPECT_TRUE(made->font().italic());
    EXPECT_EQ(made->document()->defaultFont(), made->font());

    TempDir dir;
    const QString fifo = dir.file(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0) << errno;
    FifoWatch watch(fifo);
    const QUrl names[] = { QUrl::fromLocalFile(fifo), QUrl(QStringLiteral("data:text/plain;base64,aGk=")) };
    for (const QUrl &name : names) {
        for (const int type : { int(QTextDocument::ImageResource), int(QTextDocument::StyleSheetResource) }) {
            const QVariant r = made->document()->resource(type, name);
            EXPECT_TRUE(r.toByteArray().isEmpty()) << name.toString().toStdString();
            EXPECT_TRUE(r.value<QImage>().isNull()) << name.toString().toStdString();
        }
    }
    EXPECT_EQ(watch.opens(), 0);
}

// The faces the cells measure are kept for every cell to come. A run without a face of its own is measured
// in the application's font: a cell filled after that font changed measures it anew, and its lines laid out
// short stand as high as in the whole text.
TEST(CellTextEdit, ARunWithoutAFaceOfItsOwnIsMeasuredInTheApplicationFontOfItsFill)
{
    const QFont before = QApplication::font();
    const QString japanese = QStringLiteral(u"第1行目の記事です。今日は晴れ、大事な予定");
    auto fill = [&](QTextEdit &c) {
        QTextCursor cur(c.document());
        QTextCharFormat noFace;
        noFace.setFontPointSize(12);
        for (int line = 0; line < 6; ++line) {
            if (line > 0)
                cur.insertBlock();
            cur.insertText(japanese, articleFace(QStringLiteral("IPAPGothic")));
            cur.insertText(QStringLiteral(" No.%1 ").arg(line), noFace);
            cur.insertText(japanese, articleFace(QStringLiteral("IPAPGothic")));
        }
        c.moveCursor(QTextCursor::Start);
    };
    for (const char *family : { "IPAPGothic", "Liberation Sans", "IPAPGothic" }) {
        SCOPED_TRACE(family);
        QApplication::setFont(QFont(QString::fromLatin1(family)));
        Cell cell(false, fill);
        EXPECT_FALSE(Cell::linesWhole(*cell.held));
        cell.expectParagraphsStandAsInTheWhole();
        EXPECT_TRUE(cell.looksTheSame());
    }
    QApplication::setFont(before);
}

} // namespace
