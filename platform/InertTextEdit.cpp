#include "platform/InertTextEdit.h"

#include "platform/MessageBox.h"
#include "platform/PasteCost.h"
#include "platform/RtfCodec.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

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

InertTextEdit::InertTextEdit(const QFont &font, QWidget *parent)
    : QTextEdit(parent)
{
    // The document QTextEdit starts with has no page size yet, so the font costs it no layout; the field's
    // own document takes the font before it is first laid out, as the document is given to the field.
    setFont(font);
    auto *doc = new InertTextDocument(this);
    doc->setDefaultFont(this->font());
    setDocument(doc);
}

namespace {

// The names RTF goes by on the clipboard.
constexpr const char *kRtfTypes[] = { "text/rtf", "application/rtf", "text/richtext" };

bool hasRtf(const QMimeData *source)
{
    for (const char *type : kRtfTypes)
        if (source->hasFormat(QString::fromLatin1(type)))
            return true;
    return false;
}

// The RTF another program put on the clipboard; null for none.
QByteArray rtfOf(const QMimeData *source)
{
    for (const char *type : kRtfTypes) {
        const QString name = QString::fromLatin1(type);
        if (source->hasFormat(name))
            return source->data(name);
    }
    return {};
}

} // namespace

bool InertTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Asked at every move of a drag: the formats tell, without the bytes.
    return source->hasText() || (acceptRichText() && (source->hasHtml() || hasRtf(source)));
}

namespace {

// Writes a document's text into another as plain paragraphs: blocks stay paragraphs with their character
// formats; a table row becomes one paragraph, its cells apart by tabs, the paragraphs of a cell apart by
// spaces. The empty paragraph a document keeps on either side of a table holds nothing the user wrote:
// kept, it would stand as an empty line above the rows.
class Flattener
{
public:
    explicit Flattener(QTextDocument &to) : m_out(&to) { }

    void frame(QTextFrame *frame, bool inCell)
    {
        struct Item
        {
            QTextFrame *frame;
            QTextBlock block;
        };
        std::vector<Item> items;
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it)
            items.push_back({ it.currentFrame(), it.currentBlock() });
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (QTextFrame *child = items[i].frame) {
                if (auto *t = qobject_cast<QTextTable *>(child))
                    table(t, inCell);
                else
                    this->frame(child, inCell);
                continue;
            }
            const QTextBlock &b = items[i].block;
            const bool besideFrame
                = (i > 0 && items[i - 1].frame) || (i + 1 < items.size() && items[i + 1].frame);
            if (b.length() == 1 && besideFrame)
                continue;
            if (inCell)
                apart(QStringLiteral(" "));
            else
                paragraph(b.charFormat());
            text(b);
        }
    }

private:
    void table(QTextTable *t, bool inCell)
    {
        for (int r = 0; r < t->rows(); ++r) {
            if (inCell)
                apart(QStringLiteral(" "));
            else
                paragraph(t->cellAt(r, 0).firstCursorPosition().blockCharFormat());
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // A cell spanning several places is written once, where it starts.
                if (cell.row() != r || cell.column() != c)
                    continue;
                if (c > 0)
                    m_out.insertText(QStringLiteral("\t"));
                m_sinceApart = false;
                for (QTextFrame::iterator it = cell.begin(); it != cell.end(); ++it) {
                    if (QTextFrame *child = it.currentFrame()) {
                        if (auto *inner = qobject_cast<QTextTable *>(child))
                            table(inner, true);
                        else
                            frame(child, true);
                    } else {
                        apart(QStringLiteral(" "));
                        text(it.currentBlock());
                    }
                }
            }
        }
    }

    // Starts a paragraph (the document's first takes the empty one it starts with).
    void paragraph(const QTextCharFormat &format)
    {
        if (m_started)
            m_out.insertBlock(QTextBlockFormat(), format);
        else
            m_out.setBlockCharFormat(format);
        m_started = true;
        m_sinceApart = false;
    }

    // Sets text apart from the text before it in the same paragraph.
    void apart(const QString &with)
    {
        if (m_sinceApart)
            m_out.insertText(with);
        m_sinceApart = false;
    }

    void text(const QTextBlock &b)
    {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            m_out.insertText(f.text(), f.charFormat());
            m_sinceApart = true;
        }
        m_started = true;
    }

    QTextCursor m_out;
    bool m_started = false;
    bool m_sinceApart = false;
};

// The text and formats of an HTML fragment as the data file keeps them, without its images and other
// objects: laid flat (see Flattener) and taken through the RTF the file stores, so the field shows from the
// paste on what a save and a reload will show.
QTextDocumentFragment textOfHtml(const QString &html, const QFont &font)
{
    InertTextDocument scratch;
    scratch.setUndoRedoEnabled(false);
    scratch.setDefaultFont(font);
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
    InertTextDocument flat;
    if (!scratch.rootFrame()->childFrames().isEmpty()) {
        flat.setUndoRedoEnabled(false);
        flat.setDefaultFont(font);
        Flattener(flat).frame(scratch.rootFrame(), false);
    }
    const QTextDocument &text = scratch.rootFrame()->childFrames().isEmpty() ? scratch : flat;
    InertTextDocument kept;
    kept.setDefaultFont(font);
    rtf::readInto(kept, rtf::write(text));
    return QTextDocumentFragment(&kept);
}

// The text and formats of another program's RTF as the data file keeps them: read, and taken through the RTF
// the file stores (what the reader takes no part of, a picture, is left out).
QTextDocumentFragment textOfRtf(const QByteArray &rtf, const QFont &font)
{
    InertTextDocument read;
    read.setUndoRedoEnabled(false);
    read.setDefaultFont(font);
    rtf::readInto(read, std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size())));
    InertTextDocument kept;
    kept.setDefaultFont(font);
    rtf::readInto(kept, rtf::write(read));
    return QTextDocumentFragment(&kept);
}

} // namespace

void InertTextEdit::timerEvent(QTimerEvent *e)
{
    // The text edit's one timer scrolls while a selection is drawn past the field's edge, and hands the
    // field a move with the left button held. A drag of the selection that such a move started takes the
    // button's release with it, and the timer runs on: its next move would start a second drag, waiting for
    // a release that never comes, the window deaf to every click and key. With the button up, the scroll
    // ends as the release would have ended it.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport()->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, QGuiApplication::keyboardModifiers());
        mouseReleaseEvent(&release);
        return;
    }
    QTextEdit::timerEvent(e);
}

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
// selection, and the pasted text (for HTML, the text it shows, read from its source). In characters, each at
// least a byte, with the HTML source in place of its text (its parse costs what its source holds); then in
// the bytes it all takes in the data file at the least.
bool InertTextEdit::fits(const QString &text, const QString &html) const
{
    if (m_pasteLimit <= 0)
        return true;
    const QTextCursor cur = textCursor();
    const qint64 keptCharacters = document()->characterCount() - 1 - (cur.selectionEnd() - cur.selectionStart());
    const qint64 room = m_pasteLimit - keptCharacters;
    if (text.size() > room || html.size() > room)
        return false;
    const bool rich = acceptRichText();
    const QString held = document()->toPlainText();
    const qint64 kept = pastecost::ofText(QStringView(held).left(cur.selectionStart()), rich)
        + pastecost::ofText(QStringView(held).mid(cur.selectionEnd()), rich);
    const qint64 pasted = html.isNull() ? pastecost::ofText(text, rich) : pastecost::ofHtml(html, rich);
    return kept + pasted <= (m_pasteRoom ? m_pasteRoom() : m_pasteLimit);
}

// Only HTML and RTF (with rich text accepted, in that order, as a rich field takes them) and plain text:
// markdown would bring images of its own.
void InertTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source)
        return;
    const QString html = acceptRichText() && source->hasHtml() ? source->html() : QString();
    const QByteArray rtf = acceptRichText() && html.isNull() ? rtfOf(source) : QByteArray();
    if (!rtf.isNull()) {
        // Its text is no longer than its bytes, which are all read: counted so before the read, and as the
        // text it shows after it.
        QTextDocumentFragment fragment;
        if (m_pasteLimit <= 0 || rtf.size() <= m_pasteLimit)
            fragment = textOfRtf(rtf, document()->defaultFont());
        if (m_pasteLimit > 0 && (rtf.size() > m_pasteLimit || !fits(fragment.toPlainText(), {}))) {
            msgbox::show(
                pasteTooLargeText(m_pasteLimit), {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, window());
            return;
        }
        QTextCursor cur = textCursor();
        cur.insertFragment(fragment);
        setTextCursor(cur);
        ensureCursorVisible();
        return;
    }
    QString text = source->hasText() ? source->text() : QString();
    // A NUL in another program's text can be neither saved nor meant: left out here, the field shows what
    // its file will keep.
    text.remove(QChar(0));
    if (!fits(text, html)) {
        msgbox::show(
            pasteTooLargeText(m_pasteLimit), {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, window());
        return;
    }
    QTextDocumentFragment fragment;
    if (!html.isNull()) {
        fragment = textOfHtml(html, document()->defaultFont());
    } else {
        if (text.isNull())
            return;
        fragment = QTextDocumentFragment::fromPlainText(text);
    }
    QTextCursor cur = textCursor();
    cur.insertFragment(fragment);
    setTextCursor(cur);
    ensureCursorVisible();
}
