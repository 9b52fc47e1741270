#include "platform/InertTextEdit.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <vector>

QVariant InertTextDocument::loadResource(int, const QUrl &)
{
    return QVariant();
}

InertTextEdit::InertTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setDocument(new InertTextDocument(this));
}

bool InertTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText() || (acceptRichText() && source->hasHtml());
}

namespace {

// The text and formats of an HTML fragment without its images and other objects.
QTextDocumentFragment textOfHtml(const QString &html)
{
    InertTextDocument scratch;
    scratch.setHtml(html);
    std::vector<std::pair<int, int>> objects; // position and length, in document order
    for (QTextBlock block = scratch.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().objectType() != QTextFormat::NoObject)
                objects.emplace_back(f.position(), f.length());
        }
    }
    QTextCursor cur(&scratch);
    for (auto at = objects.rbegin(); at != objects.rend(); ++at) {
        cur.setPosition(at->first);
        cur.setPosition(at->first + at->second, QTextCursor::KeepAnchor);
        cur.removeSelectedText();
    }
    return QTextDocumentFragment(&scratch);
}

} // namespace

// Only HTML (with rich text accepted) and plain text: markdown would bring images of its own.
void InertTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source)
        return;
    QTextDocumentFragment fragment;
    if (acceptRichText() && source->hasHtml()) {
        fragment = textOfHtml(source->html());
    } else {
        const QString text = source->text();
        if (text.isNull())
            return;
        fragment = QTextDocumentFragment::fromPlainText(text);
    }
    QTextCursor cur = textCursor();
    cur.insertFragment(fragment);
    setTextCursor(cur);
    ensureCursorVisible();
}
