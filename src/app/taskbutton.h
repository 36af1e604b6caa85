#pragma once
// The progress button of a game card or a dialog as the launch and download roads see it: the
// roads read its state, and hand it a new task so that it follows that task. The widget
// (ProgressButton) implements it. GUI thread only.
//
// The roads wait in nested event loops (portal requests, dialogs), during which the card that
// owns the button may be destroyed: they hold the button through TaskButtonRef, never a bare
// pointer across such a wait.

#include "download/downloadtypes.h"

#include <QObject>
#include <QPointer>
#include <cstdint>

class TaskButton
{
public:
    // The painted states the roads tell apart (the same values as the widget's).
    static constexpr int kStateGet = 1;
    static constexpr int kStateLaunch = 5;

    virtual ~TaskButton() = default;
    // The widget itself, so that holders notice when it is destroyed.
    virtual QObject *taskButtonObject() = 0;
    // The id of the task the button follows; 0 when none.
    virtual std::int64_t boundTaskId() const = 0;
    virtual int buttonState() const = 0;
    // Binds the button to the new task and hands the task to the download manager. False when
    // the button refused it (a task already bound, a live task for the same item, no manager).
    virtual bool start(const DownloadTaskPtr &task) = 0;
};

// A button held across nested event loops: get() is null once the widget is gone.
class TaskButtonRef
{
public:
    TaskButtonRef() = default;
    explicit TaskButtonRef(TaskButton *button)
        : m_object(button ? button->taskButtonObject() : nullptr), m_button(button)
    {
    }
    TaskButton *get() const { return m_object ? m_button : nullptr; }

private:
    QPointer<QObject> m_object;
    TaskButton *m_button = nullptr;
};
