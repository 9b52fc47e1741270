#include "platform/CellGuard.h"

#include "platform/MessageBox.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace {

// The refusal being shown, program-wide: there is only ever one box.
int s_refusing = 0;
QPointer<QTextEdit> s_refusingField;
// The owner wrote the refused field while its box was up (a new page filled into the same cells): what the
// box would put back belongs to the page that is gone.
bool s_refusedFieldRewritten = false;

bool hasPreedit(const QTextEdit *field)
{
    const QTextBlock b = field->textCursor().block();
    return b.isValid() && b.layout() && !b.layout()->preeditAreaText().isEmpty();
}

std::function<void()> s_inputMethodReset;

// Tells the input method to forget what it was composing.
void forgetComposition()
{
    if (s_inputMethodReset)
        s_inputMethodReset();
    else
        QGuiApplication::inputMethod()->reset();
}

// Forgets the composition and has the input method look at the focused field afresh, so the next key is
// composed again rather than typed past it.
void resetInputMethod()
{
    forgetComposition();
    QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

} // namespace

const QString CellGuard::kNotHere = QStringLiteral(u"ここには記入できません");
const QString CellGuard::kProtectedLine
    = QStringLiteral(u"この行は編集できません\n（特定日の記事は「特定日登録」で編集してください）");

CellGuard::CellGuard(QWidget *messageParent, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_messageParent(messageParent)
    , m_hooks(std::move(hooks))
{ }

CellGuard::~CellGuard()
{
    // A refusal that never got to show its box must not hold every guard of the program.
    if (m_pendingRefusals > 0) {
        s_refusing -= m_pendingRefusals;
        s_refusingField = nullptr;
    }
}

void CellGuard::setInputMethodReset(std::function<void()> reset)
{
    s_inputMethodReset = std::move(reset);
}

bool CellGuard::refusing()
{
    return s_refusing > 0;
}

void CellGuard::watch(QTextEdit *field, int index)
{
    m_fields[field] = index;
    field->installEventFilter(this);
    field->viewport()->installEventFilter(this);
    connect(field, &QTextEdit::textChanged, this, [this, field, index] { changed(field, index); });
    connect(field, &QObject::destroyed, this, [this](QObject *o) {
        m_fields.erase(o);
        m_standing.erase(o);
    });
}

bool CellGuard::onProtectedLine(const QTextEdit *field, int position, int lastProtected)
{
    const QTextDocument *doc = field->document();
    const int caretLine = doc->findBlock(std::max(0, position)).blockNumber();
    const QTextBlock last = doc->findBlock(std::max(0, lastProtected));
    const int protectedLine = last.isValid() ? last.blockNumber() : doc->blockCount() - 1;
    return caretLine <= protectedLine;
}

bool CellGuard::refusedAt(const QTextEdit *field, int index, int position, Place *place) const
{
    const Rule r = m_hooks.rule ? m_hooks.rule(index) : Rule();
    *place = r.place;
    switch (r.place) {
    case Place::Blank:
    case Place::Closed:
        return true;
    case Place::Protected:
        return onProtectedLine(field, position, r.lastProtected);
    case Place::Free:
        break;
    }
    return false;
}

void CellGuard::wakeFor(const QObject *watched, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
        break;
    default:
        return;
    }
    if (!m_hooks.wake || !m_hooks.active || m_hooks.active())
        return;
    // The field itself, or its viewport (the mouse and drops come there).
    if (!m_fields.count(const_cast<QObject *>(watched))
        && !(watched->parent() && m_fields.count(watched->parent())))
        return;
    m_hooks.wake();
}

// A drop is judged where it would land, before it lands: judged afterwards, a drop that moves text would
// already have taken the text out of the field it came from, and putting this field back would not bring
// it back there. Where nothing may be written the field takes no drop, the pointer says so, and neither
// side changes.
bool CellGuard::refusesDrop(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Drops come to the field's viewport.
    QObject *owner = watched->parent();
    const auto it = owner ? m_fields.find(owner) : m_fields.end();
    if (it == m_fields.end() || (!refusing() && m_hooks.active && !m_hooks.active()))
        return false;
    auto *field = static_cast<QTextEdit *>(owner);
    auto *drop = static_cast<QDropEvent *>(event);
    Place place = Place::Free;
    const int position = field->cursorForPosition(drop->position().toPoint()).position();
    if (!refusing() && !refusedAt(field, it->second, position, &place))
        return false;
    // A field with protected lines is entered over them on the way to its article: it is judged as the
    // drop moves.
    if (type == QEvent::DragEnter && place == Place::Protected)
        return false;
    drop->setDropAction(Qt::IgnoreAction);
    drop->ignore();
    return true;
}

bool CellGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Before anything else sees the event: a key that lands in a field must find it judged, not written.
    wakeFor(watched, event);
    if (refusesDrop(watched, event))
        return true;
    if (event->type() != QEvent::InputMethod)
        return QObject::eventFilter(watched, event);
    const auto it = m_fields.find(watched);
    if (it == m_fields.end())
        return false;
    auto *field = static_cast<QTextEdit *>(watched);
    auto *ime = static_cast<QInputMethodEvent *>(event);
    const int index = it->second;

    if (refusing()) {
        // A commit that the box's focus change forces out of the input method: dropped unseen.
        event->accept();
        return true;
    }
    if (m_hooks.active && !m_hooks.active())
        return false;

    const bool commits = !ime->commitString().isEmpty() || ime->replacementLength() > 0;
    // An input method that withdraws its composition (Esc) may still hold the withdrawn text and hand it
    // over as a commit at the next focus change, into this field, long after the user saw it vanish. It
    // is told to forget it at once.
    const bool withdraws = !commits && ime->preeditString().isEmpty() && hasPreedit(field);
    if (commits) {
        const QTextCursor cur = field->textCursor();
        const int position = std::max(0, cur.selectionStart() + std::min(0, ime->replacementStart()));
        Place place = Place::Free;
        if (refusedAt(field, index, position, &place)) {
            event->accept();
            refuse(field, index, place, true);
            return true;
        }
    }

    // Delivered here so the change notifications it raises are known to be this event's: a preedit update
    // changes no text, and a commit is accepted once, after it has landed.
    m_delivering = field;
    m_deliveredChange = false;
    static_cast<QObject *>(field)->event(event);
    m_delivering = nullptr;
    if (withdraws)
        forgetComposition();
    if (commits && m_deliveredChange) {
        if (m_hooks.accepted)
            m_hooks.accepted(index);
        keepStanding(field, index);
    }
    return true;
}

void CellGuard::changed(QTextEdit *field, int index)
{
    if (m_delivering == field) {
        m_deliveredChange = true;
        return;
    }
    if (m_ownChanges > 0)
        return;
    if (m_hooks.active && !m_hooks.active()) {
        // The owner is writing the field: what it writes is what a refusal puts back from now on, and a
        // refusal of it still waiting for its box takes back nothing of the new text.
        m_standing.erase(field);
        if (field == s_refusingField)
            s_refusedFieldRewritten = true;
        return;
    }
    Place place = Place::Free;
    const bool refused = refusedAt(field, index, field->textCursor().selectionStart(), &place);
    if (refusing()) {
        // The refused field is put back when its box closes; any other change is undone without a box.
        if (field != s_refusingField && refused)
            putBack(field, index, place);
        return;
    }
    if (refused) {
        refuse(field, index, place, false);
        return;
    }
    if (m_hooks.accepted)
        m_hooks.accepted(index);
    keepStanding(field, index);
}

void CellGuard::keepStanding(QTextEdit *field, int index)
{
    // Only a field with protected lines is ever put back to a text: a blank one is cleared, a free one
    // is never refused.
    if (!m_hooks.rule || m_hooks.rule(index).place != Place::Protected) {
        m_standing.erase(field);
        return;
    }
    m_standing[field].reset(field->document()->clone());
}

void CellGuard::dropPreedit(QTextEdit *field)
{
    if (!hasPreedit(field))
        return;
    ++m_ownChanges;
    QInputMethodEvent clear;
    static_cast<QObject *>(field)->event(&clear);
    --m_ownChanges;
}

void CellGuard::putBack(QTextEdit *field, int index, Place place)
{
    ++m_ownChanges;
    if (place == Place::Blank) {
        field->clear();
    } else if (place == Place::Closed) {
        if (m_hooks.restore)
            m_hooks.restore(index);
    } else if (place == Place::Protected) {
        const auto standing = m_standing.find(field);
        if (standing != m_standing.end()) {
            // The content as the last change that stood left it, formats and all, the caret at the start
            // as after the owner's own restore.
            field->clear();
            QTextCursor cur(field->document());
            cur.insertFragment(QTextDocumentFragment(standing->second.get()));
            cur.setPosition(0);
            field->setTextCursor(cur);
        } else if (m_hooks.restore) {
            m_hooks.restore(index);
        }
    }
    --m_ownChanges;
}

void CellGuard::refuse(QTextEdit *field, int index, Place place, bool later)
{
    ++s_refusing;
    s_refusingField = field;
    s_refusedFieldRewritten = false;
    // Whatever the input method still composes must not be committed into the field when the box takes
    // the focus.
    dropPreedit(field);
    if (!later) {
        showRefusal(field, index, place);
        return;
    }
    // A commit arrives from inside the input method's own processing: the box waits until that has
    // finished, so the input method is never left halfway through a key while the box runs its loop.
    // Until then the refusal already holds, and whatever else arrives is dropped.
    ++m_pendingRefusals;
    QPointer<QTextEdit> f(field);
    QTimer::singleShot(0, this, [this, f, index, place] {
        --m_pendingRefusals;
        if (f) {
            showRefusal(f, index, place);
        } else {
            s_refusingField = nullptr;
            --s_refusing;
        }
    });
}

void CellGuard::showRefusal(QTextEdit *field, int index, Place place)
{
    forgetComposition();
    msgbox::show(place == Place::Protected ? kProtectedLine : kNotHere, {}, msgbox::Buttons::Ok,
        msgbox::Icon::None, m_messageParent);
    if (!s_refusedFieldRewritten)
        putBack(field, index, place);
    s_refusedFieldRewritten = false;
    s_refusingField = nullptr;
    --s_refusing;
    // The field takes the focus back from the box, and the input method starts afresh on it, so the next
    // key is composed again rather than typed past it.
    if (field->isVisible()) {
        field->activateWindow();
        field->setFocus();
    }
    resetInputMethod();
    QPointer<QTextEdit> back(field);
    QTimer::singleShot(0, this, [back] {
        if (back && back->hasFocus())
            resetInputMethod();
    });
}
