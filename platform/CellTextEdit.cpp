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
    followDocument();
}

CellTextEdit::CellTextEdit(const QFont &font, QWidget *parent)
    : InertTextEdit(font, parent)
{
    followDocument();
}

void CellTextEdit::followDocument()
{
    // Whatever reaches into the text from code (a caret or a selection set, an edit through a cursor) sees
    // it laid out whole.
    connect(this, &QTextEdit::cursorPositionChanged, this, &CellTextEdit::layOutAll);
    connect(this, &QTextEdit::selectionChanged, this, &CellTextEdit::layOutAll);
    // A caret set from code is shown (scrolled to) before the signals above, where it stands in the text as
    // held back: the text edit's own text control asks for it to be shown, and the cell asks again once the
    // text is laid out whole, so it follows the caret as it would in the whole text.
    for (QObject *child : children()) {
        if (child->inherits("QWidgetTextControl")) {
            connect(child, SIGNAL(visibilityRequest(QRectF)), this, SLOT(showCaretInWholeText()));
            break;
        }
    }
    connect(document(), &QTextDocument::contentsChanged, this, &CellTextEdit::layOutAll);
    // A change of the text after a fill, even one that leaves the same text, is no longer the fill.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_filling)
            m_filledFrom.clear();
    });
}

void CellTextEdit::showCaretInWholeText()
{
    if (layOutAll())
        ensureCursorVisible();
}

void CellTextEdit::setFilledFrom(std::string what)
{
    m_filledFrom = std::move(what);
    m_filledCaret = textCursor().charFormat();
}

bool CellTextEdit::standsAsFilledFrom(const std::string &what) const
{
    const QTextDocument *doc = document();
    const QTextCursor caret = textCursor();
    return !m_filling && !what.empty() && what == m_filledFrom && !doc->isModified()
        && !doc->isUndoAvailable() && !doc->isRedoAvailable() && caret.position() == 0
        && !caret.hasSelection() && caret.charFormat() == m_filledCaret && !hasFocus()
        && verticalScrollBar()->value() == 0 && horizontalScrollBar()->value() == 0;
}

void CellTextEdit::beginFill()
{
    m_filling = true;
    m_filledFrom.clear();
    removeHeightCarriers();
    // The fill empties the document, which ends any hiding and any short line.
    m_heldBack = false;
    m_cutLines = false;
    m_firstCut = -1;
    // The faces stay from fill to fill and are shared by the cells: measuring a face and asking it for
    // characters again was a good part of a fill. Only the format indices belong to the document the fill
    // empties.
    m_faceOfFormat.clear();
    m_plainLines.clear();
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
    m_cutLines = canCutLines();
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
    // A focused cell may see an input method's text at any moment, which takes the same place in the layout:
    // its lines are laid out whole where carriers would be needed.
    if (m_cutLines && !hasFocus())
        addHeightCarriers();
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

// The carrier of a face's height: a character of no width that draws nothing.
constexpr char16_t kCarrier = 0x200B;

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

bool CellTextEdit::plainLine(const QTextBlock &b)
{
    // Asked of a paragraph for its height carriers and again when it is laid out short: the answer stays
    // while the filled text does.
    const auto n = static_cast<std::size_t>(b.blockNumber());
    if (n >= m_plainLines.size())
        m_plainLines.resize(n + 1, 0);
    if (m_plainLines[n] == 0)
        m_plainLines[n] = isPlainLine(b) ? 1 : -1;
    return m_plainLines[n] > 0;
}

CellTextEdit::LineCut CellTextEdit::layOutCut(const QTextBlock &b)
{
    if (!plainLine(b))
        return LineCut::NotLaidOut;
    QTextLayout *tl = b.layout();
    // Where a later run's face is higher than the first run's, the text past the cut would most likely
    // make the line higher: the line is cut only where carriers of those faces stand ahead of its text.
    const int carried = tl->preeditAreaPosition() == 0 ? static_cast<int>(tl->preeditAreaText().size()) : 0;
    qreal largest = 0;
    bool mayCut = true;
    const Face *head = nullptr;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const Face &face = runFace(it.fragment());
        if (!head)
            head = &face;
        largest = std::max(largest, face.height);
        mayCut = mayCut && (carried > 0 || within(face, *head));
    }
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
            // the line goes on past what the cell shows, and what it holds back must start at least one of
            // its highest characters further right (see below). Each run the line reaches is shaped whole, so
            // the line reaches no further than that asks.
            line.setLineWidth(viewport()->width() + 2 * largest);
            line.setPosition(QPointF(0, 0));
        }
        tl->endLayout();
        tl->setTextOption(option);
        if (!line.isValid())
            return LineCut::NotLaidOut;
        const int end = line.textStart() + line.textLength() - carried;
        // A character wider than the room left past the edge would be held back although it starts inside
        // the cell, or close enough to reach into it: such a line is laid out whole.
        const bool clearOfEdge = line.naturalTextWidth() >= viewport()->width() + largest;
        if (end > 0 && end < b.length() - 1 && clearOfEdge && cutKeepsHeight(b, end, line))
            return LineCut::Cut;
        // A line laid out whole holds its faces itself: their carriers go, and the document lays it out.
        if (carried > 0) {
            tl->setPreeditArea(-1, QString());
            tl->clearFormats();
            return LineCut::NotLaidOut;
        }
        if (end >= b.length() - 1)
            return LineCut::Whole;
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

CellTextEdit::FaceStore &CellTextEdit::faceStore()
{
    static FaceStore store;
    return store;
}

CellTextEdit::Face &CellTextEdit::runFace(const QTextFragment &f)
{
    // The runs of a filled text share a few formats: their faces are looked up once a fill.
    const int index = f.charFormatIndex();
    const auto at = static_cast<std::size_t>(index);
    if (index >= 0 && at < m_faceOfFormat.size() && m_faceOfFormat[at])
        return *m_faceOfFormat[at];
    const QTextCharFormat format = f.charFormat();
    FaceStore &store = faceStore();
    // A run without a face of its own is measured in the application's font.
    if (const QFont now; !(store.applicationFont == now)) {
        store.faces.clear();
        store.applicationFont = now;
    }
    auto found = std::find_if(store.faces.begin(), store.faces.end(),
        [&format](const std::shared_ptr<Face> &face) { return face->format == format; });
    if (found == store.faces.end()) {
        if (store.faces.size() >= kKeptFaces)
            store.faces.clear();
        QTextCharFormat carrier;
        carrier.setFont(format.font(), QTextCharFormat::FontPropertiesAll);
        const QFontMetricsF metrics(format.font());
        store.faces.push_back(std::make_shared<Face>(Face { format, metrics, metrics.ascent(), metrics.descent(),
            metrics.leading(), metrics.height(), carrier, {} }));
        found = store.faces.end() - 1;
    }
    std::shared_ptr<Face> face = *found;
    if (index >= 0) {
        if (at >= m_faceOfFormat.size())
            m_faceOfFormat.resize(at + 1);
        m_faceOfFormat[at] = face;
    }
    return *face;
}

bool CellTextEdit::within(const Face &face, const Face &other)
{
    return face.ascent <= other.ascent && face.descent <= other.descent && face.leading <= other.leading;
}

bool CellTextEdit::holds(Face &face, char32_t c)
{
    const auto [it, added] = face.holds.try_emplace(c, false);
    if (added)
        it->second = face.metrics.inFontUcs4(c);
    return it->second;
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
        Face &face = runFace(f);
        if (face.ascent > line.ascent() || face.descent > line.descent() || face.leading > line.leading())
            return false;
        for (int i = from; i < to; ++i) {
            char32_t c = text.at(i).unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < to && text.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            }
            if (!holds(face, c))
                return false;
        }
    }
    return true;
}

bool CellTextEdit::tallerFaces(const QTextBlock &b, QList<QTextLayout::FormatRange> &faces)
{
    faces.clear();
    const Face *head = nullptr;
    QVarLengthArray<const Face *, 4> carried;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        Face &face = runFace(it.fragment());
        // A raised or lowered run is set in a face of its own size.
        if (face.format.verticalAlignment() != QTextCharFormat::AlignNormal)
            return false;
        if (!head) {
            head = &face;
            continue;
        }
        auto carries = [&face](const Face *c) { return within(face, *c); };
        if (within(face, *head) || std::any_of(carried.begin(), carried.end(), carries))
            continue;
        // A carrier another font drew would bring that font's height instead.
        if (!holds(face, kCarrier))
            return false;
        // Every property of the face set, so nothing of the first run's format shows through.
        faces.append({ static_cast<int>(carried.size()), 1, face.carrier });
        carried.append(&face);
    }
    // Only a paragraph that needs carriers is asked whether it is a plain line: most are in one face.
    return faces.isEmpty() || plainLine(b);
}

void CellTextEdit::addHeightCarriers()
{
    QTextDocument *doc = document();
    int first = -1;
    QList<QTextLayout::FormatRange> faces;
    // The last paragraph is laid out by the document's layout, and so is never cut.
    for (QTextBlock b = doc->begin(); b.isValid() && b.next().isValid(); b = b.next()) {
        if (!tallerFaces(b, faces) || faces.isEmpty())
            continue;
        b.layout()->setPreeditArea(0, QString(faces.size(), QChar(kCarrier)));
        b.layout()->setFormats(faces);
        if (first < 0)
            first = b.position();
    }
    // Each layout tells the document it changed; told now, while every paragraph is held out of the layout,
    // that costs nothing and cannot reach a paragraph laid out short later.
    if (first >= 0) {
        m_carriers = true;
        doc->markContentsDirty(first, 0);
    }
}

int CellTextEdit::removeHeightCarriers()
{
    if (!m_carriers)
        return -1;
    m_carriers = false;
    int first = -1;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        QTextLayout *tl = b.layout();
        if (tl->preeditAreaPosition() < 0)
            continue;
        tl->setPreeditArea(-1, QString());
        tl->clearFormats();
        if (first < 0)
            first = b.position();
    }
    return first;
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

bool CellTextEdit::layOutAll()
{
    const int carried = removeHeightCarriers();
    if (!m_heldBack && m_firstCut < 0 && carried < 0)
        return false;
    m_heldBack = false;
    m_cutLines = false;
    m_plainLines.clear();
    QTextDocument *doc = document();
    int from = std::exchange(m_firstCut, -1);
    if (carried >= 0 && (from < 0 || carried < from))
        from = carried;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!b.isVisible()) {
            if (from < 0 || b.position() < from)
                from = b.position();
            b.setVisible(true);
        }
    }
    if (from >= 0)
        doc->markContentsDirty(from, doc->characterCount() - from);
    return true;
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
    case QEvent::ApplicationFontChange:
        // A run without a face of its own is measured in the application's font: the store sees the change
        // at its next look-up.
        m_faceOfFormat.clear();
        break;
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
