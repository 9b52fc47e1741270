#pragma once

#include <QTextDocument>
#include <QTextEdit>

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
// from the clipboard or a drop, but no image or other object and never a resource named in them.
class InertTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit InertTextEdit(QWidget *parent = nullptr);

    // The most characters the field may hold, each at least a byte where its text is saved. A paste or a
    // drop that would bring it over is refused with a message before its text is parsed: parsing a large
    // HTML fragment holds the window for a minute and takes gigabytes, for text that could never be saved.
    // 0: no limit.
    void setPasteLimit(qint64 characters) { m_pasteLimit = characters; }
    // The message of a refused paste, for the given limit.
    static QString pasteTooLargeText(qint64 characters);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool fits(const QMimeData *source, bool html) const;

    qint64 m_pasteLimit = 0;
};
