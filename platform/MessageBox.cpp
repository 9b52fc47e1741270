#include "platform/MessageBox.h"

#include "platform/ProgramInfo.h"

#include <QMessageBox>

namespace msgbox {
namespace {

Handler &currentHandler()
{
    static Handler h;
    return h;
}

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
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton def = QMessageBox::Ok;
    switch (r.buttons) {
    case Buttons::Ok: buttons = QMessageBox::Ok; break;
    case Buttons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; def = QMessageBox::Yes; break;
    case Buttons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; def = QMessageBox::Yes; break;
    case Buttons::RetryCancel: buttons = QMessageBox::Retry | QMessageBox::Cancel; def = QMessageBox::Retry; break;
    }
    switch (r.defaultAnswer) {
    case IdOk: def = QMessageBox::Ok; break;
    case IdCancel: def = QMessageBox::Cancel; break;
    case IdRetry: def = QMessageBox::Retry; break;
    case IdYes: def = QMessageBox::Yes; break;
    case IdNo: def = QMessageBox::No; break;
    default: break;
    }
    box.setStandardButtons(buttons);
    if (buttons & def)
        box.setDefaultButton(def);
    switch (box.exec()) {
    case QMessageBox::Ok: return IdOk;
    case QMessageBox::Yes: return IdYes;
    case QMessageBox::No: return IdNo;
    case QMessageBox::Retry: return IdRetry;
    default: return r.buttons == Buttons::YesNo ? IdNo : IdCancel;
    }
}

int showRequest(Request r)
{
    if (r.caption.isEmpty())
        r.caption = programinfo::programName();
    const UpScope up;
    if (currentHandler())
        return currentHandler()(r);
    return showReal(r);
}

} // namespace

int show(const QString &text, const QString &caption, Buttons buttons, Icon icon, QWidget *parent,
    int defaultAnswer)
{
    return showRequest(Request { text, caption, buttons, icon, parent, defaultAnswer });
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

Handler setHandler(Handler handler)
{
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace msgbox
