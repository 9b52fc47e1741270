#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QEvent;
class QTextDocument;
class QTextEdit;
class QWidget;

// Judges what the user types into a set of text fields and refuses it where the field says it may not
// go: everywhere in a blank cell, or on the protected lines at the top of a cell. Only committed input is
// judged: while an input method composes, its preedit text is not part of the document and no refusal can
// fire; the commit is judged before it lands, so refused text never reaches the document, and its box
// shows once the input method has finished handing the commit over. Changes that do not come from an input
// method (keys without one, paste, delete, drop, undo) are judged afterwards and the field is then put back
// to what it held after its last change that stood, so a refusal takes back only the refused change and
// never the user's other typing in that field. One refusal is shown at a time in the whole program:
// anything that reaches a guarded field while its box is up is dropped or undone quietly. After each
// refusal the input method is reset, so the next key goes through it again.
class CellGuard : public QObject
{
    Q_OBJECT
public:
    enum class Place {
        Free, // anything may be typed
        Blank, // nothing may be typed (the cells around the month)
        Protected, // nothing may be typed on the lines up to lastProtected
        Closed, // nothing may be typed, and the field keeps what the owner wrote into it
    };
    struct Rule
    {
        Place place = Place::Free;
        int lastProtected = 0; // Protected: the position of the last protected character
    };
    struct Hooks
    {
        // False while the owner writes its fields: nothing is judged and nothing is accepted.
        std::function<bool()> active;
        std::function<Rule(int index)> rule;
        // Puts a protected field back to what the owner last wrote into it, after a refusal that came before
        // any change of it stood (blank fields are cleared by the guard itself).
        std::function<void(int index)> restore;
        // A committed change stands.
        std::function<void(int index)> accepted;
        // The user reaches a field (a key, an input method, a click, a drop) while the fields are not
        // active: the owner makes them active at once where its fields are written and only wait for their
        // moment, so that what the user does now is judged and kept like any later change; true when it did.
        std::function<bool()> wake;
    };

    static const QString kNotHere;
    static const QString kProtectedLine;

    CellGuard(QWidget *messageParent, Hooks hooks, QObject *parent = nullptr);
    ~CellGuard() override;

    // Guards a field under an index of the owner's choosing; the guard takes over its change notification
    // and sees the input that reaches the field and its viewport.
    void watch(QTextEdit *field, int index);

    // A refusal's box is showing somewhere in the program.
    static bool refusing();

    // Stands in for the platform input method's reset (tests play an input method that keeps what it
    // composed until it is reset).
    static void setInputMethodReset(std::function<void()> reset);

    // The line of a field that holds a position, and whether the caret would stand on a protected line.
    static bool onProtectedLine(const QTextEdit *field, int position, int lastProtected);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed(QTextEdit *field, int index);
    // Input reaching a field while the fields are not active: the owner may wake them.
    void wakeFor(const QObject *watched, const QEvent *event);
    bool refusesDrop(QObject *watched, QEvent *event);
    // later: the box is shown once the event being handled has finished (a commit of an input method).
    void refuse(QTextEdit *field, int index, Place place, bool later);
    void showRefusal(QTextEdit *field, int index, Place place);
    void putBack(QTextEdit *field, int index, Place place);
    bool refusedAt(const QTextEdit *field, int index, int position, Place *place) const;
    void dropPreedit(QTextEdit *field);
    // Keeps what a protected field holds now that a change of it stood.
    void keepStanding(QTextEdit *field, int index);

    QWidget *m_messageParent = nullptr;
    Hooks m_hooks;
    std::map<QObject *, int> m_fields;
    // The field whose input-method event the guard is delivering, and whether its document changed.
    QTextEdit *m_delivering = nullptr;
    bool m_deliveredChange = false;
    // Changes the guard makes itself (putting a field back, dropping a preedit) are never judged.
    int m_ownChanges = 0;
    int m_pendingRefusals = 0;
    // Per protected field, its content after the last change that stood since the owner last wrote it.
    std::map<QObject *, std::unique_ptr<QTextDocument>> m_standing;
};
