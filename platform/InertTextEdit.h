#pragma once

#include <QTextDocument>
#include <QTextEdit>

#include <functional>

// A document that never loads a resource its text names. An image pasted or dropped from a web page names
// its file or address; loading it would read that file on the window's thread, where a pipe blocks for good
// and a device such as /dev/zero never ends. Such an image is drawn as the empty placeholder instead.
class InertTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// A text field (a day cell, an article field) that takes text, and with rich text accepted its formats,
// from the clipboard or a drop, but no image or other object and never a resource named in them. Pasted
// rich text is taken as the data file keeps it, so the field shows what it will show again after a save:
// a table becomes lines of text, a row a line with its cells apart by tabs, and whatever the file's RTF
// does not hold (paragraph layout, list marks, background colours, relative sizes) is left behind.
class InertTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit InertTextEdit(QWidget *parent = nullptr);
    // A field in the given font from the start, its document's default font the same: the empty document is
    // laid out once, in that font, and not once more when the font is set afterwards.
    InertTextEdit(const QFont &font, QWidget *parent);

    // The most bytes the data file holds, and so the most characters the field may hold, each at least a
    // byte where its text is saved. A paste or a drop that could not be saved is refused with a message
    // before its text is parsed: parsing a large HTML fragment holds the window for a minute and takes
    // gigabytes, for text that could never be saved. What the field holds and what is pasted are counted
    // in the bytes they take in the file at the least, as Shift-JIS text and, where the field takes rich
    // text, as RTF besides. 0: no limit.
    void setPasteLimit(qint64 characters) { m_pasteLimit = characters; }
    // The bytes of the data file this field's text may take, the rest of the file taking its own share
    // (without it, the whole limit). Asked at each paste.
    void setPasteRoom(std::function<qint64()> room) { m_pasteRoom = std::move(room); }
    // The message of a refused paste, for the given limit.
    static QString pasteTooLargeText(qint64 characters);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void timerEvent(QTimerEvent *e) override;

private:
    bool fits(const QString &text, const QString &html) const;

    qint64 m_pasteLimit = 0;
    std::function<qint64()> m_pasteRoom;
};
