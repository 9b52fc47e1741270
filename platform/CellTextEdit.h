#pragma once

#include "platform/InertTextEdit.h"

#include <QFontMetricsF>
#include <QList>
#include <QSizeF>
#include <QTextCharFormat>
#include <QTextLayout>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QTextBlock;
class QTextFragment;
class QTextLine;

// A day cell of a month page. A page fill writes all its cells at once, and laying out their whole text was
// most of a month step, although a cell shows only its first lines. A filled cell lays out its text only as
// far down as it shows; the paragraphs below stay out of the layout, as hidden blocks, until the cell is
// used (focus, a key, the mouse, the wheel, a drop, a font or style change). Until then nothing can reach
// them: the caret stays where the fill put it, at the start, and the viewport is covered by laid-out text
// whenever any is held back. Where lines do not wrap, a cell shows only the start of a long one: each line
// shown is laid out (and so shaped and drawn) only a little past the cell's right edge, unless the text
// beyond might make it higher, and is laid out whole when the cell is used. Where a line's later runs are
// in a higher face than its first (a Latin word in a Japanese line), the line laid out short is given their
// height by a character of no width in each such face, set ahead of the text in the paragraph's layout only
// (never in the document), and taken out when the cell is used. The text itself is whole all the time:
// reading it, saving it and the hover popup see every paragraph.
class CellTextEdit : public InertTextEdit
{
    Q_OBJECT

public:
    explicit CellTextEdit(QWidget *parent = nullptr);
    // In the given font from the start (see InertTextEdit).
    CellTextEdit(const QFont &font, QWidget *parent);

    // Holds the layout back while the cell is filled: a document lays itself out at every change of its
    // content (emptied, then filled), and would lay out each cell's text twice.
    void beginFill();
    // Lays out the filled text, once and only as far down as the cell shows.
    void endFill();

    // Names what the cell was just filled from, in the filler's own terms.
    void setFilledFrom(std::string what);
    // True where the cell still stands as the fill named what left it: its text untouched, nothing to undo
    // or redo, the caret at the start in the format the fill gave it with nothing selected, nothing
    // scrolled, and the cell not in use.
    bool standsAsFilledFrom(const std::string &what) const;

    // True while paragraphs of the filled text are still held out of the layout.
    bool holdsTextBack() const { return m_heldBack; }
    // Lays out the whole text (nothing if nothing is held back); true where it laid out anything.
    bool layOutAll();

protected:
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private slots:
    // Shows the caret as it stands in the whole text, once that is laid out.
    void showCaretInWholeText();

private:
    // Follows the document: what reaches into its text lays it out whole; a change ends the fill.
    void followDocument();
    // Brings held-back paragraphs into the layout until the laid-out text covers the viewport.
    void layOutShownPart();
    // The lowest point of the document the cell shows.
    qreal shownBottom() const;
    // A line of the cell's font: the least a paragraph reaches down.
    qreal lineHeight() const;
    // True where the cell's document lays its lines out unwrapped from the left edge, unscrolled.
    bool canCutLines() const;
    enum class LineCut { NotLaidOut, Whole, Cut };
    // Lays out a plain paragraph as one line only as far across as the cell shows.
    LineCut layOutCut(const QTextBlock &b);
    // True where a paragraph of the filled text is laid out as one plain line from the left edge.
    bool plainLine(const QTextBlock &b);
    // True where the text of b from end on, past the cut line, would not have made the line higher.
    bool cutKeepsHeight(const QTextBlock &b, int end, const QTextLine &line);
    struct Face
    {
        QTextCharFormat format;
        QFontMetricsF metrics;
        // The metrics' figures, read once.
        qreal ascent;
        qreal descent;
        qreal leading;
        qreal height;
        // The face with every font property set, as a carrier of its height wears it.
        QTextCharFormat carrier;
        // Whether the face holds a character, as asked so far.
        std::unordered_map<char32_t, bool> holds;
    };
    // The face of a run of the filled text.
    Face &runFace(const QTextFragment &f);
    // True where the face draws c itself, without another font.
    static bool holds(Face &face, char32_t c);
    // True where a face is no higher than another above and below the baseline and in its leading.
    static bool within(const Face &face, const Face &other);
    // The faces of b's runs that a line holding only its first run would be lower than, one format each;
    // false where a line cut short could not be given their height.
    bool tallerFaces(const QTextBlock &b, QList<QTextLayout::FormatRange> &faces);
    // Gives each paragraph whose later runs are in higher faces than its first those faces' height.
    void addHeightCarriers();
    // Takes the carriers out again; the position of the first paragraph that held one, or -1.
    int removeHeightCarriers();

    QSizeF m_pageSize;
    bool m_filling = false;
    bool m_heldBack = false;
    // The filled lines are laid out only as far across as the cell shows.
    bool m_cutLines = false;
    // Where the first paragraph laid out short starts, or -1.
    int m_firstCut = -1;
    // Paragraphs carry the height of their higher faces ahead of their text.
    bool m_carriers = false;
    // The faces of the filled texts' formats, each looked up once for every cell: the cells of a page are
    // filled with the same few formats, month after month. Beyond kKeptFaces the store starts afresh (a cell
    // keeps the faces its text uses).
    static constexpr std::size_t kKeptFaces = 32;
    struct FaceStore
    {
        std::vector<std::shared_ptr<Face>> faces;
        QFont applicationFont; // what a run without a face of its own was measured in
    };
    static FaceStore &faceStore();
    // The face of each format index of the filled document (whose formats are only ever added to until it
    // is emptied).
    std::vector<std::shared_ptr<Face>> m_faceOfFormat;
    // Whether each paragraph of the filled text is a plain line, as asked so far (0: not asked yet).
    std::vector<signed char> m_plainLines;
    // What the last fill was made from, emptied by any change of the text after it, and the format the fill
    // left at the caret.
    std::string m_filledFrom;
    QTextCharFormat m_filledCaret;
};
