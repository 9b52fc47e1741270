#include "platform/InertTextEdit.h"

#include "platform/MessageBox.h"

#include <QLocale>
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

QString InertTextEdit::pasteTooLargeText(qint64 characters)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions); // with thousands separators
    return QStringLiteral(u"貼り付ける文字が多すぎるので、貼り付けませんでした。\n"
                          u"（データファイルに保存できるのは、全部で%1バイトまでです）\n\n"
                          u"文字を減らしてコピーし直してから、もう一度貼り付けてください。")
        .arg(c.toString(characters));
}

// What the field holds after the paste, counted before anything is parsed: the text kept outside the
// selection, and the pasted text (or, for HTML, its source, whose text and formats are saved in its place).
bool InertTextEdit::fits(const QMimeData *source, bool html) const
{
    if (m_pasteLimit <= 0)
        return true;
    const QTextCursor cur = textCursor();
    const qint64 kept = document()->characterCount() - 1 - (cur.selectionEnd() - cur.selectionStart());
    const qint64 room = m_pasteLimit - kept;
    if (source->hasText() && source->text().size() > room)
        return false;
    return !html || source->html().size() <= room;
}

// Only HTML (with rich text accepted) and plain text: markdown would bring images of its own.
void InertTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source)
        return;
    const bool html = acceptRichText() && source->hasHtml();
    if (!fits(source, html)) {
        msgbox::show(
            pasteTooLargeText(m_pasteLimit), {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, window());
        return;
    }
    QTextDocumentFragment fragment;
    if (html) {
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
