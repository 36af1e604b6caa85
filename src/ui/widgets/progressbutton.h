#pragma once
// A QProgressButton bound to one download item (a game, an emulator, the update or a runtime
// component): it starts a task for it, follows the download manager's reports for that item and
// turns clicks into pause (while downloading), resume (while paused) or removal (while queued).
// A game's task is resumed only while the stored game folder can be used; otherwise the click asks
// for a folder (GameFolder::readyOrAsk: a toast and the settings dialog, in a nested event loop)
// and the task stays paused. In states 1, 4, 5 and 6 a click does nothing here: the owner's own
// click handler starts a task, launches or retries.
//
// Binding: the owner sets itemType and typeId (games 1 and the game id, emulators 2 and the emulator
// id, the update 3 and 0, components 4 and the component id) and the first state (usually from
// AppUtil2::gameButtonState); from then on the button follows the reports of that item by itself
// and adopts the id of the task that reports for it. GUI thread; reports arrive through a queued
// connection to the manager that exists when the button is made.

#include "app/taskbutton.h"
#include "download/downloadtypes.h"
#include "ui/widgets/qprogressbutton.h"

#include <cstdint>

class ProgressButton : public QProgressButton, public TaskButton
{
    Q_OBJECT
public:
    explicit ProgressButton(QWidget *parent = nullptr);

    uint32_t typeId = 0;          // id of the bound game, emulator or component
    int32_t itemType = ITEM_GAME; // DownloadItemType
    int64_t taskId = 0;           // the task followed; 0 when none

    // Binds the button to a new task and hands it to the download manager with status 0. Refused
    // (a warning log line, nothing changes, false) for a task without items, while a task is
    // bound, when the manager already has a live task for the same item, and without a manager.
    bool start(const DownloadTaskPtr &task) override;
    // Removes the bound task from the manager (its report then sets the state); without a task the
    // state becomes 1. The button is unbound either way.
    void removeTask();

    // TaskButton (the launch and download roads)
    QObject *taskButtonObject() override { return this; }
    std::int64_t boundTaskId() const override { return taskId; }
    int buttonState() const override { return state(); }

public slots:
    void onTaskStatusChanged(DownloadInfo info);
    void onClicked();
};
