#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every message box of both programs goes through here, so tests can capture each box and answer it
// from a script instead of blocking in a modal loop.
namespace msgbox {

enum class Buttons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel,
    Choices, // the request's own answers (choose); the answer is the index of the one chosen
};
enum class Icon { None, Information, Warning, Error, Question };

// The answers, numbered as the desktop's own message box numbers them. IdClosed is what a handler returns for
// Escape or the box's close button: no answer, which the box turns into the request's escapeAnswer.
enum Answer { IdClosed = -1, IdOk = 1, IdCancel = 2, IdRetry = 4, IdYes = 6, IdNo = 7 };

struct Request
{
    QString text;
    QString caption; // already defaulted to the program's name
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    QWidget *parent = nullptr;
    // The answer Return and Space give (one of the box's own buttons); 0 leaves the usual one: the first.
    int defaultAnswer = 0;
    // The answer Escape and the close button give: they are no answer, so a question that could lose text
    // names the answer that keeps it. 0 leaves the usual one: "no" or "cancel".
    int escapeAnswer = 0;
    // Buttons::Choices: the answers' words, in order; defaultAnswer and escapeAnswer are indexes into them.
    QStringList choices {};
    // Kept above every window, those kept on top among them.
    bool aboveAll = false;
};

// Shows a box and returns the answer. An empty caption becomes the program's name.
int show(const QString &text, const QString &caption = {}, Buttons buttons = Buttons::Ok,
    Icon icon = Icon::None, QWidget *parent = nullptr, int defaultAnswer = 0, int escapeAnswer = 0);

// A question whose answers are more than yes and no, each in its own words. Returns the index of the answer
// chosen; Return gives defaultIndex, Escape and the close button escapeIndex.
int choose(const QString &text, const QStringList &choices, int defaultIndex, int escapeIndex,
    Icon icon = Icon::Question, QWidget *parent = nullptr);

// A box with no window of its own to stand over, kept above every window: a second start's warning must
// not open behind the running copy's window when that one is kept on top.
int showAboveAll(
    const QString &text, const QString &caption = {}, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);

// Runs before every box, a test's recorded ones too: a program whose icon is set late sets it there, so a
// box shown before the main window carries it.
void setBeforeBox(std::function<void()> beforeBox);

// The application-level box: without an icon of its own it gets the exclamation icon for OK and OK/Cancel
// boxes and the question icon for Yes/No boxes.
int showApp(const QString &text, const QString &caption = {}, Buttons buttons = Buttons::Ok,
    Icon icon = Icon::None, QWidget *parent = nullptr, int defaultAnswer = 0);

// How many boxes are up now (a box's loop runs timers, which must not end the window under it).
int boxesUp();

using Handler = std::function<int(const Request &)>;

// Replaces the handler (an empty one restores the real boxes); returns the previous one.
Handler setHandler(Handler handler);

} // namespace msgbox
