#pragma once

#include "platform/Choosers.h"
#include "platform/MessageBox.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// Captures every message box while it lives and answers each from a script (OK / the first button / a
// choice box's default when the script is empty; msgbox::IdClosed for Escape or the close button), so no
// test ever waits in a modal loop.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        m_previous = msgbox::setHandler([this](const msgbox::Request &r) {
            boxes.push_back(r);
            // What happens in the program while the box is up (timers keep firing in its loop).
            if (whileUp)
                whileUp(r);
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            if (answerWith)
                return answerWith(r);
            if (r.buttons == msgbox::Buttons::Choices)
                return r.defaultAnswer;
            return (r.buttons == msgbox::Buttons::YesNo || r.buttons == msgbox::Buttons::YesNoCancel)
                       ? int(msgbox::IdYes)
                       : int(msgbox::IdOk);
        });
    }
    ~MessageRecorder() { msgbox::setHandler(std::move(m_previous)); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QStringList texts() const
    {
        QStringList l;
        for (const auto &b : boxes)
            l << b.text;
        return l;
    }

    std::vector<msgbox::Request> boxes;
    std::deque<int> answers;
    std::function<void(const msgbox::Request &)> whileUp;
    // Answers a box when the script is empty (a random answer that suits the box, say).
    std::function<int(const msgbox::Request &)> answerWith;

private:
    msgbox::Handler m_previous;
};

// Answers file choosers from a script of path lists (an empty list = cancelled) and records each request.
class ChooserScript
{
public:
    ChooserScript()
    {
        m_previous = choosers::setFileHandler([this](const choosers::FileRequest &r) {
            requests.push_back(r);
            if (answers.empty())
                return QStringList();
            QStringList a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~ChooserScript() { choosers::setFileHandler(std::move(m_previous)); }
    ChooserScript(const ChooserScript &) = delete;
    ChooserScript &operator=(const ChooserScript &) = delete;

    std::vector<choosers::FileRequest> requests;
    std::deque<QStringList> answers;

private:
    choosers::FileHandler m_previous;
};
