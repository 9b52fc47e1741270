/*
 * Routes every message box through one path: show, choose, showAboveAll and showApp fill a
 * Request, and showRequest moves its parent to a window already on screen, runs the before-box
 * hook, fills an empty caption, then hands the request to the installed handler or to a real
 * QMessageBox. The handler, the hook and the count of boxes up are function-local statics shared
 * by all calls. A box left without an answer comes back as IdClosed and becomes the request's
 * escape answer or the box's usual one.
 */
#include "platform/MessageBox.h"

#include "platform/ProgramInfo.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace msgbox {
namespace {

// One handler for the whole program; it stays empty, meaning real boxes, until setHandler installs
// one.
Handler &currentHandler()
{
    static Handler h;
    return h;
}

// Read by boxesUp; UpScope raises it for the whole of one box, handler or real alike, and lowers
// it on any way out, an exception included.
int &upCount()
{
    static int n = 0;
    return n;
}

struct UpScope
{
    UpScope() { ++upCount(); }
    ~UpScope() { --upCount(); }
    UpScope(const UpScope &) = delete;
    UpScope &operator=(const UpScope &) = delete;
};

// 0 and any id not listed give NoButton, so a request that names no answer sets nothing.
QMessageBox::StandardButton standardOf(int answer)
{
    switch (answer) {
    case IdOk: return QMessageBox::Ok;
    case IdCancel: return QMessageBox::Cancel;
    case IdRetry: return QMessageBox::Retry;
    case IdYes: return QMessageBox::Yes;
    case IdNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// The answers of a Choices box are buttons of their own; Escape and the close button press the one named.
int execChoices(QMessageBox &box, const Request &r)
{
    std::vector<QPushButton *> buttons;
    for (const QString &label : r.choices)
        buttons.push_back(box.addButton(label, QMessageBox::AcceptRole));
    // An index outside the choices gives no button, which leaves that default or escape to the
    // box.
    const auto at = [&](int i) { return i >= 0 && i < int(buttons.size()) ? buttons[i] : nullptr; };
    if (QPushButton *def = at(r.defaultAnswer))
        box.setDefaultButton(def);
    if (QPushButton *esc = at(r.escapeAnswer))
        box.setEscapeButton(esc);
    box.exec();
    // A close that pressed none of these buttons gives IdClosed, which showRequest turns into
    // escapeAnswer.
    const auto hit = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return hit == buttons.end() ? IdClosed : int(hit - buttons.begin());
}

int showReal(const Request &r)
{
    QMessageBox box(r.parent);
    box.setWindowTitle(r.caption);
    // Every text is plain: a path or a program's name in it that looks like markup is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    if (r.aboveAll)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (r.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (r.buttons == Buttons::Choices)
        return execChoices(box, r);
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton def = QMessageBox::Ok;
    switch (r.buttons) {
    case Buttons::Ok: buttons = QMessageBox::Ok; break;
    case Buttons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; def = QMessageBox::Yes; break;
    case Buttons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; def = QMessageBox::Yes; break;
    case Buttons::RetryCancel: buttons = QMessageBox::Retry | QMessageBox::Cancel; def = QMessageBox::Retry; break;
    case Buttons::Choices: break;
    }
    // The caller's default replaces the usual one. It is set only when the box has that button:
    // IdNo on YesNo makes No the default, while IdOk on YesNo sets no default at all.
    if (const QMessageBox::StandardButton named = standardOf(r.defaultAnswer); named != QMessageBox::NoButton)
        def = named;
    box.setStandardButtons(buttons);
    if (buttons & def)
        box.setDefaultButton(def);
    // With escapeAnswer 0, esc is NoButton, the test fails, and Qt's own escape choice stands.
    if (const QMessageBox::StandardButton esc = standardOf(r.escapeAnswer); buttons & esc)
        box.setEscapeButton(esc);
    switch (box.exec()) {
    case QMessageBox::Ok: return IdOk;
    case QMessageBox::Yes: return IdYes;
    case QMessageBox::No: return IdNo;
    case QMessageBox::Retry: return IdRetry;
    case QMessageBox::Cancel: return IdCancel;
    default: return IdClosed;
    }
}

// Escape or the close button: the answer the caller named for them, else the box's usual one.
int answerOfClosed(const Request &r)
{
    // For Choices, 0 is a real index, so escapeAnswer is returned as it is. Elsewhere 0 means none
    // was named: Ok gives IdOk, YesNo gives IdNo, and the boxes with Cancel give IdCancel.
    if (r.buttons == Buttons::Choices || r.escapeAnswer != 0)
        return r.escapeAnswer;
    switch (r.buttons) {
    case Buttons::Ok: return IdOk;
    case Buttons::YesNo: return IdNo;
    default: return IdCancel;
    }
}

std::function<void()> &beforeBox()
{
    static std::function<void()> f;
    return f;
}

// A box raised while its window opens (a dialog looking at what it is to show) stands over the window that
// one opens from: the opening window has no place on the screen yet, and the box would go to a corner.
QWidget *placedOwner(QWidget *parent)
{
    QWidget *w = parent;
    // Climbs only while w's window is not mapped yet and has a parent. A null parent stays null,
    // and a top window with no parent ends the climb even when unmapped.
    while (w && !w->window()->testAttribute(Qt::WA_Mapped) && w->window()->parentWidget())
        w = w->window()->parentWidget();
    return w;
}

int showRequest(Request r)
{
    // The request is a copy, so the owner and caption filled in here reach the handler without
    // touching the caller's values.
    r.parent = placedOwner(r.parent);
    if (beforeBox())
        beforeBox()();
    if (r.caption.isEmpty())
        r.caption = programinfo::programName();
    const UpScope up;
    const int answer = currentHandler() ? currentHandler()(r) : showReal(r);
    return answer == IdClosed ? answerOfClosed(r) : answer;
}

} // namespace

int show(const QString &text, const QString &caption, Buttons buttons, Icon icon, QWidget *parent,
    int defaultAnswer, int escapeAnswer)
{
    Request r { text, caption, buttons, icon, parent, defaultAnswer };
    r.escapeAnswer = escapeAnswer;
    return showRequest(r);
}

int choose(const QString &text, const QStringList &choices, int defaultIndex, int escapeIndex, Icon icon,
    QWidget *parent)
{
    // The caption stays empty and so becomes the program's name.
    Request r { text, {}, Buttons::Choices, icon, parent, defaultIndex };
    r.escapeAnswer = escapeIndex;
    r.choices = choices;
    return showRequest(r);
}

int showAboveAll(const QString &text, const QString &caption, Buttons buttons, Icon icon)
{
    Request r { text, caption, buttons, icon };
    r.aboveAll = true;
    return showRequest(r);
}

int boxesUp()
{
    return upCount();
}

int showApp(const QString &text, const QString &caption, Buttons buttons, Icon icon, QWidget *parent,
    int defaultAnswer)
{
    if (icon == Icon::None) {
        if (buttons == Buttons::Ok || buttons == Buttons::OkCancel)
            icon = Icon::Warning;
        else if (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel)
            icon = Icon::Question;
    }
    return show(text, caption, buttons, icon, parent, defaultAnswer);
}

void setBeforeBox(std::function<void()> f)
{
    beforeBox() = std::move(f);
}

Handler setHandler(Handler handler)
{
    // The previous handler is returned so a test can put it back when it is done.
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace msgbox
