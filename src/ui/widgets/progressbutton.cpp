#include "ui/widgets/progressbutton.h"

#include "app/gamefolder.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"

#include <spdlog/spdlog.h>

ProgressButton::ProgressButton(QWidget *parent) : QProgressButton(parent)
{
    if (DownloadMgr *mgr = DownloadMgr::instance())
        connect(mgr, &DownloadMgr::taskStatusChanged, this, &ProgressButton::onTaskStatusChanged,
                Qt::QueuedConnection);
    connect(this, &QPushButton::clicked, this, &ProgressButton::onClicked);
}

bool ProgressButton::start(const DownloadTaskPtr &task)
{
    if (!task)
        return false;
    if (task->items.empty()) {
        SPDLOG_WARN("task {} items is empty. id {}", task->name, task->id);
        return false;
    }
    if (taskId != 0) {
        SPDLOG_WARN("the task id neq 0 at start");
        return false;
    }
    DownloadMgr *mgr = DownloadMgr::instance();
    if (!mgr) {
        SPDLOG_WARN("no download manager: task {} not started. id {}", task->name, task->id);
        return false;
    }
    const DownloadTaskItemPtr &first = task->items.front();
    if (mgr->isItemQueued(first->type, first->typeId)) {
        SPDLOG_WARN("skip start: item type={} tid={} already active", first->type, first->typeId);
        return false;
    }
    taskId = task->id;
    typeId = static_cast<uint32_t>(first->typeId);
    itemType = first->type;
    task->status = IDLE;
    if (!mgr->insertTask(task)) {
        SPDLOG_WARN("task id {} is taken: task {} not started", task->id, task->name);
        taskId = 0;
        return false;
    }
    return true;
}

void ProgressButton::removeTask()
{
    if (taskId != 0) {
        if (DownloadMgr *mgr = DownloadMgr::instance())
            mgr->remove(static_cast<int32_t>(taskId));
    } else {
        setState(Get);
    }
    taskId = 0;
}

void ProgressButton::onTaskStatusChanged(DownloadInfo info)
{
    if (static_cast<uint32_t>(info.typeId) != typeId || info.itemType != itemType)
        return;
    taskId = info.id;
    switch (info.status) {
    case IDLE:
        setState(Get);
        break;
    case READY:
        setState(Ready);
        break;
    case DOWNLOADING:
    case INSTALLING: {
        setState(info.status == DOWNLOADING ? Downloading : Extracting);
        const uint64_t total = static_cast<uint64_t>(info.totalSize);
        const uint64_t done = static_cast<uint64_t>(info.cacheSize) + static_cast<uint64_t>(info.downloadSize);
        setProgress(total == 0 ? 0.0f : static_cast<float>(done * 100 / total));
        break;
    }
    case PAUSE:
        setState(Paused);
        break;
    case UNZIPING:
        setState(Extracting);
        break;
    case FAILED:
        setState(Retry);
        taskId = 0;
        break;
    case FINISHED:
        setState(Launch);
        taskId = 0;
        break;
    case REMOVED: {
        taskId = 0;
        // Only a game can be in the library: an installed one keeps its state (launch).
        db::Game game;
        const bool installedGame = itemType == ITEM_GAME && typeId != 0 &&
                                   DbUtil::getById(static_cast<int64_t>(typeId), game) && game.installed;
        if (!installedGame)
            setState(Get);
        break;
    }
    default: // READY_OK and unknown values
        break;
    }
}

void ProgressButton::onClicked()
{
    if (taskId == 0)
        return;
    DownloadMgr *mgr = DownloadMgr::instance();
    if (!mgr)
        return;
    switch (state()) {
    case Downloading:
        mgr->pause(static_cast<int32_t>(taskId));
        break;
    case Paused: {
        // A game's task writes below the stored game folder: while that cannot be used the task
        // stays paused, the toast says why and the settings dialog asks for a folder. The dialog
        // waits in a nested event loop, during which this button (with its card) may be deleted:
        // the task is held by its id, and nothing of the button is touched after the ask.
        const auto id = static_cast<int32_t>(taskId);
        if (itemType == ITEM_GAME && !GameFolder::readyOrAsk("game download resume"))
            return;
        if (DownloadMgr *now = DownloadMgr::instance())
            now->resume(id);
        break;
    }
    case Ready:
        removeTask();
        break;
    default:
        break;
    }
}
