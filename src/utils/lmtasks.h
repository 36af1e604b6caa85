#pragma once
// The gamepad-presence poller and the control-mode decision.
//
// LmTasks: one instance, made by start-up (lmTasksInstance). doWork() runs on one worker of the
// program's thread pool until the stop flag is set (by stop() from the GUI thread at shutdown,
// or by the destructor; a stop asked for before the loop starts ends it at once); gamepadsChanged
// is emitted on that worker, so GUI receivers get it queued. getControlMode() runs on the caller's thread (launch worker, settings dialog).

#include <QObject>

#include <atomic>
#include <chrono>

class LmTasks : public QObject
{
    Q_OBJECT

public:
    // tick: the loop's sleep between checks (pads are polled every 10th tick).
    explicit LmTasks(QObject *parent = nullptr, std::chrono::milliseconds tick = std::chrono::milliseconds(200));
    ~LmTasks() override;

    // The poller's loop: polls slots 0 to 3 on ticks 0, 10, 20, ... and emits gamepadsChanged
    // whenever the set of answering slots differs from the last one reported.
    void doWork();
    // Runs doWork on one worker of the program's thread pool (the main window calls it once,
    // after the library tidy).
    void start();
    void stop() { m_stop = true; }
    int padCount() const { return m_padCount; }

signals:
    void gamepadsChanged(int num);

private:
    std::chrono::milliseconds m_tick;
    std::atomic<int> m_padCount{0};
    std::atomic<bool> m_stop{false};
};

// The control mode in effect: the setting ControlMode when it is not 0; else LastMappingMode
// when it is 1 or 2; else 1 (gamepad) when any slot answers, otherwise 2 (keyboard).
int getControlMode();

// The program's poller; null until start-up made it.
extern LmTasks *lmTasksInstance;
