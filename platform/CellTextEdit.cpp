#include "platform/CellTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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
    // The fill empties the document, which ends any hiding.
    m_heldBack = false;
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
    const int guess = lineWrapMode() == QTextEdit::NoWrap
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
        for (int n = 0; n < more && b.isValid(); ++n, b = b.next(), ++shown) {
            b.setVisible(true);
            to = b.position() + b.length();
        }
        doc->markContentsDirty(from, to - from);
    }
    m_heldBack = b.isValid();
}

void CellTextEdit::layOutAll()
{
    if (!m_heldBack)
        return;
    m_heldBack = false;
    QTextDocument *doc = document();
    int from = -1;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!b.isVisible()) {
            if (from < 0)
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
    // A taller cell shows more of its text.
    layOutShownPart();
}
