#include "platform/CellTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <utility>

CellTextEdit::CellTextEdit(QWidget *parent)
    : InertTextEdit(parent)
{
    // Whatever reaches into the text from code (a caret or a selection set, an edit through a cursor) sees
    // it laid out whole.
    connect(this, &QTextEdit::cursorPositionChanged, this, &CellTextEdit::layOutAll);
    connect(this, &QTextEdit::selectionChanged, this, &CellTextEdit::layOutAll);
    connect(document(), &QTextDocument::contentsChanged, this, &CellTextEdit::layOutAll);
}

void CellTextEdit::beginFill()
{
    m_filling = true;
    // The fill empties the document, which ends any hiding and any short line.
    m_heldBack = false;
    m_cutLines = false;
    m_firstCut = -1;
    m_metrics.clear();
    m_pageSize = document()->pageSize();
    document()->setPageSize(QSizeF(0, 0));
}

void CellTextEdit::endFill()
{
    if (!m_filling)
        return;
    m_filling = false;
    QTextDocument *doc = document();
    // Each layout change of the document reaches the cell (its scroll range, its repaint), so the lines the
    // cell shows are guessed at first and laid out at once: a line of the cell's font a paragraph, or where
    // paragraphs wrap, the first paragraph alone.
    // A cell that does not wrap may lay out its lines only as far across as it shows; it then lays out
    // every paragraph itself, and the document's own layout only places them.
    m_cutLines = canCutLines() && facesFitFirst();
    const int guess = m_cutLines ? 0
        : lineWrapMode() == QTextEdit::NoWrap
        ? std::max(1, static_cast<int>(std::ceil((shownBottom() - 2 * doc->documentMargin()) / lineHeight())))
        : 1;
    int i = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next(), ++i) {
        // A layout throws its shaped glyphs away once laid out, and the paint that follows at once would
        // shape the page again: the filled text keeps them.
        b.layout()->setCacheEnabled(true);
        if (i >= guess) {
            b.setVisible(false);
            m_heldBack = true;
        }
    }
    doc->setPageSize(m_pageSize);
    layOutShownPart();
}

bool CellTextEdit::canCutLines() const
{
    const QTextDocument *doc = document();
    // The document lays lines out from the left edge, unscrolled, in the widget's direction, in one frame.
    if (lineWrapMode() != QTextEdit::NoWrap || doc->pageSize().width() != 0
        || horizontalScrollBar()->value() != 0 || layoutDirection() != Qt::LeftToRight
        || !doc->rootFrame()->childFrames().isEmpty())
        return false;
    const Qt::Alignment align = doc->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask;
    return align == 0 || align == Qt::AlignLeft;
}

namespace {

// True where a paragraph is laid out as one plain line from the left edge: no margins, indent, alignment,
// line height of its own, right-to-left text, line break inside it or inline objects.
bool isPlainLine(const QTextBlock &b)
{
    const QTextBlockFormat f = b.blockFormat();
    if (b.textDirection() != Qt::LeftToRight || f.leftMargin() != 0 || f.rightMargin() != 0 || f.indent() != 0
        || f.textIndent() != 0 || f.lineHeightType() != QTextBlockFormat::SingleHeight
        || f.nonBreakableLines() || !f.tabPositions().isEmpty())
        return false;
    if (f.hasProperty(QTextFormat::BlockAlignment)) {
        const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
        if (align != 0 && align != Qt::AlignLeft)
            return false;
    }
    const QString text = b.text();
    return !text.contains(QChar::ObjectReplacementCharacter) && !text.contains(QChar::LineSeparator);
}

} // namespace

CellTextEdit::LineCut CellTextEdit::layOutCut(const QTextBlock &b)
{
    if (!isPlainLine(b))
        return LineCut::NotLaidOut;
    // Where a later run's face is higher than the first run's, the text past the cut would most likely
    // make the line higher, and the line is laid out whole at once.
    qreal largest = 0;
    bool mayCut = true;
    const QFontMetricsF *head = nullptr;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QFontMetricsF &m = runFace(it.fragment());
        if (!head)
            head = &m;
        largest = std::max(largest, m.height());
        mayCut = mayCut && m.ascent() <= head->ascent() && m.descent() <= head->descent()
            && m.leading() <= head->leading();
    }
    QTextLayout *tl = b.layout();
    // The option the document's layout gives the paragraph; only the wrap differs while it is laid out, so
    // the line ends past the cut instead of running to the end of the paragraph.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setTabs({});
    const QTextBlockFormat blockFormat = b.blockFormat();
    Qt::Alignment align = blockFormat.hasProperty(QTextFormat::BlockAlignment) ? blockFormat.alignment()
                                                                               : option.alignment();
    if (!(align & Qt::AlignHorizontal_Mask))
        align |= Qt::AlignLeft;
    option.setAlignment(align | Qt::AlignAbsolute);
    if (mayCut) {
        QTextOption cut = option;
        cut.setWrapMode(QTextOption::WrapAnywhere);
        tl->setTextOption(cut);
        tl->beginLayout();
        QTextLine line = tl->createLine();
        if (line.isValid()) {
            line.setLeadingIncluded(true);
            // A glyph past the cut may reach back left of where it starts (italics, negative bearings):
            // the line goes on for a few of its largest characters past what the cell shows.
            line.setLineWidth(viewport()->width() + 4 * largest);
            line.setPosition(QPointF(0, 0));
        }
        tl->endLayout();
        tl->setTextOption(option);
        if (!line.isValid())
            return LineCut::NotLaidOut;
        const int end = line.textStart() + line.textLength();
        if (end >= b.length() - 1)
            return LineCut::Whole;
        if (cutKeepsHeight(b, end, line))
            return LineCut::Cut;
    }
    // The line is laid out whole, as the document's layout would.
    tl->setTextOption(option);
    tl->beginLayout();
    QTextLine line = tl->createLine();
    if (!line.isValid()) {
        tl->endLayout();
        return LineCut::NotLaidOut;
    }
    line.setLeadingIncluded(true);
    line.setLineWidth(0);
    line.setLineWidth(line.naturalTextWidth());
    line.setPosition(QPointF(0, 0));
    tl->endLayout();
    return LineCut::Whole;
}

bool CellTextEdit::facesFitFirst()
{
    // Text in a face higher than the first run's would make its line higher wherever it stood past the
    // cut; such a text is laid out whole by the document, as it always was.
    const QFontMetricsF *first = nullptr;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QFontMetricsF &m = runFace(it.fragment());
            if (!first)
                first = &m;
            if (m.ascent() > first->ascent() || m.descent() > first->descent() || m.leading() > first->leading())
                return false;
        }
    }
    return true;
}

const QFontMetricsF &CellTextEdit::runFace(const QTextFragment &f)
{
    // The runs of a filled text share a few formats: their faces are looked up once a fill.
    const QTextCharFormat format = f.charFormat();
    for (const auto &[known, metrics] : m_metrics) {
        if (known == format)
            return metrics;
    }
    m_metrics.emplace_back(format, QFontMetricsF(format.font()));
    return m_metrics.back().second;
}

bool CellTextEdit::cutKeepsHeight(const QTextBlock &b, int end, const QTextLine &line)
{
    // A line is as high as the highest font its text uses: the text past the cut must not have made it
    // higher, as a larger face or a character another font draws would.
    const QString text = b.text();
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int from = std::max(end, f.position() - b.position());
        const int to = f.position() - b.position() + f.length();
        if (from >= to)
            continue;
        const QFontMetricsF &m = runFace(f);
        if (m.ascent() > line.ascent() || m.descent() > line.descent() || m.leading() > line.leading())
            return false;
        for (int i = from; i < to; ++i) {
            char32_t c = text.at(i).unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < to && text.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            }
            if (!m.inFontUcs4(c))
                return false;
        }
    }
    return true;
}

qreal CellTextEdit::shownBottom() const
{
    return verticalScrollBar()->value() + viewport()->height();
}

qreal CellTextEdit::lineHeight() const
{
    return std::max<qreal>(1, QFontMetricsF(document()->defaultFont()).lineSpacing());
}

void CellTextEdit::layOutShownPart()
{
    if (!m_heldBack)
        return;
    QTextDocument *doc = document();
    const qreal bottom = shownBottom();
    const qreal line = lineHeight();
    QTextBlock b = doc->begin();
    int shown = 0;
    while (b.isValid() && b.isVisible()) {
        b = b.next();
        ++shown;
    }
    while (b.isValid()) {
        // The document's bottom margin is blank: the text laid out must reach the bottom without it, or
        // the top of the next line would be missing there.
        const qreal laidOut = doc->documentLayout()->documentSize().height() - doc->documentMargin();
        if (laidOut >= bottom)
            break;
        // As many more paragraphs as the ones laid out say are needed, at least a line each.
        const qreal perParagraph = std::max(line, (laidOut - doc->documentMargin()) / std::max(1, shown));
        const int more = std::max(1, static_cast<int>(std::ceil((bottom - laidOut) / perParagraph)));
        const int from = b.position();
        int to = from;
        QVarLengthArray<QTextBlock, 8> ownLayout;
        for (int n = 0; n < more && b.isValid(); ++n, b = b.next(), ++shown) {
            b.setVisible(true);
            to = b.position() + b.length();
            // The last paragraph is laid out by the document's layout, below.
            if (!m_cutLines || !b.next().isValid())
                continue;
            const LineCut c = layOutCut(b);
            if (c == LineCut::Cut && m_firstCut < 0)
                m_firstCut = b.position();
            if (c == LineCut::NotLaidOut)
                ownLayout.append(b);
        }
        if (!m_cutLines) {
            doc->markContentsDirty(from, to - from);
            continue;
        }
        // A paragraph of its own shape is laid out by the document, each on its own: a change that ends
        // before the next paragraph leaves that one as laid out here.
        for (const QTextBlock &own : ownLayout)
            doc->markContentsDirty(own.position(), own.length() - 1);
        // A change of no length at the end of the text: the document's layout places the paragraphs laid
        // out here as they are (and lays out the last paragraph of the text again, if shown).
        doc->markContentsDirty(doc->characterCount() - 1, 0);
    }
    m_heldBack = b.isValid();
}

void CellTextEdit::layOutAll()
{
    if (!m_heldBack && m_firstCut < 0)
        return;
    m_heldBack = false;
    m_cutLines = false;
    QTextDocument *doc = document();
    int from = std::exchange(m_firstCut, -1);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!b.isVisible()) {
            if (from < 0 || b.position() < from)
                from = b.position();
            b.setVisible(true);
        }
    }
    if (from >= 0)
        doc->markContentsDirty(from, doc->characterCount() - from);
}

bool CellTextEdit::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::FocusIn:
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
        layOutAll();
        break;
    default:
        break;
    }
    const bool taken = InertTextEdit::event(e);
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        // Laid out again in the new metrics, the held-back text may be needed higher up.
        layOutAll();
        break;
    default:
        break;
    }
    return taken;
}

bool CellTextEdit::viewportEvent(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        layOutAll();
        break;
    default:
        break;
    }
    return InertTextEdit::viewportEvent(e);
}

void CellTextEdit::resizeEvent(QResizeEvent *e)
{
    InertTextEdit::resizeEvent(e);
    // A wider cell shows more of its lines than were laid out.
    if (m_firstCut >= 0 && e->size().width() > e->oldSize().width())
        layOutAll();
    // A taller cell shows more of its text.
    layOutShownPart();
}
