// The task list of the download manager: start-up load, insertion with dependencies, pause,
// resume, removal, queries and the delivery of signals to the GUI thread.

#include "download/downloadmgr.h"

#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "download/moduleutil.h"
#include "download/ziputil.h"
#include "utils/apppaths.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <deque>
#include <set>
#include <spdlog/spdlog.h>

namespace {
// Points at the live manager: the constructor sets it and the destructor clears it.
std::atomic<DownloadMgr *> g_instance{nullptr};
}

// Registers DownloadInfo so it can cross queued connections, caps the worker pool at 5 threads and
// publishes this object as the instance, replacing any earlier one.
DownloadMgr::DownloadMgr()
{
    qRegisterMetaType<DownloadInfo>("DownloadInfo");
    workers.setObjectName(QStringLiteral("DownloadWorkers"));
    workers.setMaxThreadCount(5);
    g_instance = this;
}

DownloadMgr::~DownloadMgr()
{
    DownloadMgr *self = this;
    // Clears the pointer only while it still holds this object. Destroying an older manager after
    // a newer one was constructed leaves the newer one published.
    g_instance.compare_exchange_strong(self, nullptr);
}

DownloadMgr *DownloadMgr::instance() { return g_instance; }

// Runs fn immediately on the manager's own thread; from any other thread it is queued to the
// manager's event loop. Either way, every emit inside fn happens on the manager's thread.
void DownloadMgr::post(std::function<void()> fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// One counter for the whole process, starting at 1. That leaves 0 free to mean an unversioned
// report, which newestReport passes through untouched.
uint64_t DownloadMgr::nextRevision()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// Keeps the last delivered report per task id. A report whose revision is below the stored one is
// stale: fresh becomes false and the stored report is returned instead. For example, with revision
// 7 delivered, an arriving 5 yields the 7 report and no signal. An equal revision counts as fresh.
// Every caller shown runs it inside post, so delivered_ is touched only on the manager's thread.
DownloadInfo DownloadMgr::newestReport(const DownloadInfo &info, bool &fresh)
{
    fresh = true;
    if (info.revision == 0)
        return info;
    const auto [it, added] = delivered_.try_emplace(info.id, info);
    if (!added) {
        fresh = info.revision >= it->second.revision;
        if (!fresh) {
            SPDLOG_DEBUG("drop report of task {} ({}), older than one delivered ({})", info.id,
                         statusName(info.status), statusName(it->second.status));
            return it->second;
        }
        it->second = info;
    }
    return info;
}

// Linear scan under taskMutex. The returned shared pointer keeps the task alive even after
// eraseTask drops it from the list.
DownloadTaskPtr DownloadMgr::findTask(int64_t taskId)
{
    std::lock_guard lock(taskMutex);
    for (const auto &t : tasks)
        if (t->id == taskId)
            return t;
    return nullptr;
}

// Drops every list entry with this id; holders of the pointer keep the object.
void DownloadMgr::eraseTask(int64_t taskId)
{
    std::lock_guard lock(taskMutex);
    std::erase_if(tasks, [taskId](const DownloadTaskPtr &t) { return t->id == taskId; });
}

// Rebuilds the task list from the stored rows. Rows already REMOVED are deleted from the database,
// and running or waiting statuses become PAUSE so nothing restarts by itself. A row whose game or
// emulator is gone becomes REMOVED. Only game tasks that are neither removed nor failed are kept;
// the rest are deleted and their caches swept. Rows whose lookup failed are neither loaded nor
// deleted, so they sit in the database but not in memory for this run.
void DownloadMgr::init()
{
    std::vector<db::DownloadTask> rows;
    DbUtil::getAll(rows);
    std::vector<DownloadTaskPtr> loaded, dropped;
    for (auto &row : rows) {
        if (row.status == REMOVED) {
            SPDLOG_INFO("drop removed download task id={} name={}", row.id, row.name);
            DbUtil::remove<db::DownloadTask>(row.id);
            dropped.push_back(taskFromRow(row));
            continue;
        }
        bool changed = false;
        if (row.status != FAILED && row.status != FINISHED) {
            row.status = PAUSE;
            changed = true;
        }
        // Only a row that is known to be gone removes the task: a failed read keeps the stored
        // task untouched for the next start.
        DbRead thing = DbRead::Found;
        if (row.item_type == ITEM_GAME) {
            db::Game game;
            thing = DbUtil::findById(row.tid, game);
        } else if (row.item_type == ITEM_EMULATOR) {
            db::Emulator emulator;
            thing = DbUtil::findById(row.tid, emulator);
        }
        if (thing == DbRead::Failed)
            continue;
        if (thing == DbRead::NotFound)
            row.status = REMOVED, changed = true;
        if (row.status == REMOVED || row.status == FAILED || row.item_type != ITEM_GAME) {
            SPDLOG_DEBUG("delete game {}", row.name);
            DbUtil::remove<db::DownloadTask>(row.id);
            dropped.push_back(taskFromRow(row));
            continue;
        }
        // Written back only when the status changed here, which saves a database write per
        // untouched row.
        if (changed)
            DbUtil::replace(row);
        loaded.push_back(taskFromRow(row));
    }
    {
        std::lock_guard lock(taskMutex);
        tasks.insert(tasks.end(), loaded.begin(), loaded.end());
    }
    // A dropped task's ".cache" files are nobody's any more, except in a folder a kept task
    // downloads into: its files there may be the kept task's.
    std::set<std::string> keptFolders;
    for (const auto &task : loaded)
        for (const auto &item : task->items)
            keptFolders.insert(item->saveMenu);
    for (const auto &task : dropped) {
        // Shortens only the dropped task's copy of its items, which is used for nothing but the
        // following delCache call.
        std::erase_if(task->items,
                      [&](const DownloadTaskItemPtr &item) { return keptFolders.count(item->saveMenu); });
        delCache(task);
    }
}

// Collects every folder that an extraction target can sit in: the data and tmp folders, each
// platform folder under data/Emulator and under gameFolder, and the parent of each game's
// save_menu. The set removes duplicates, an empty gameFolder adds nothing, and empty entries are
// skipped before each folder's staging leftovers are removed.
void DownloadMgr::sweepExtractionLeftovers(const std::string &gameFolder)
{
    // An extraction into X stages beside X: the parents of every extraction target.
    std::set<std::string> parents{dataFolderPath, tmpFolderPath};
    for (const auto &platform : corekit::listDirectories(dataFolderPath + "/Emulator"))
        parents.insert(platform);
    if (!gameFolder.empty())
        for (const auto &platform : corekit::listDirectories(gameFolder))
            parents.insert(platform);
    std::vector<db::Game> games;
    DbUtil::getAll(games);
    for (const auto &game : games)
        if (!game.save_menu.empty())
            parents.insert(corekit::getParentPath(game.save_menu));
    for (const auto &folder : parents)
        if (!folder.empty())
            ZipUtil::removeStagingLeftovers(folder);
}

// Breadth-first walk over the task's items. A game adds its emulator when that emulator is not
// installed and has a nonzero id. A game is skipped when its row is missing, its emu_type is 138,
// or no emulator matches that type. An installed emulator is only queued, so its missing modules
// are still looked up. An emulator item adds its missing modules, looked up by the item id minus
// 1000, and they are not queued further. The items are sorted at the end.
void DownloadMgr::addDependencies(DownloadTask &task)
{
    std::deque<DownloadTaskItemPtr> queue(task.items.begin(), task.items.end());
    while (!queue.empty()) {
        const DownloadTaskItemPtr item = queue.front();
        queue.pop_front();
        if (item->type == ITEM_GAME) {
            db::Game game;
            db::Emulator emulator;
            // PC games (138) need no emulator.
            if (!DbUtil::getById(static_cast<int64_t>(item->typeId), game) || game.emu_type == 138 ||
                !DbUtil::getEmulatorByType(game.emu_type, emulator))
                continue;
            if (emulator.installed) {
                queue.push_back(makeEmulatorItem(emulator)); // only to look up its components
            } else if (emulator.id != 0) {
                auto emuItem = makeEmulatorItem(emulator);
                queue.push_back(emuItem);
                task.items.push_back(emuItem);
            }
        } else if (item->type == ITEM_EMULATOR) {
            std::vector<dadezo::ModuleInfo> missing;
            ModuleUtil::getMissingModules(item->id - 1000, missing);
            for (const auto &module : missing)
                task.items.push_back(makeModuleItem(module));
        }
    }
    sortItems(task);
}

// Returns false for a null task or an id already in the list. Title and default icon are set
// before the duplicate check, so a rejected task keeps those changes and its added dependencies.
// On success, the GUI gets itemAdded, plus taskStatusChanged when the report is fresh, then the
// new active count, and the scheduler is started if needed.
bool DownloadMgr::insertTask(const DownloadTaskPtr &task)
{
    if (!task)
        return false;
    {
        std::lock_guard lock(taskMutex);
        task->title = task->name;
        if (task->icon.empty())
            task->icon = ":/icon/ic_download.svg";
    }
    // The task is not shared yet: its items may be completed without the lock.
    addDependencies(*task);
    DownloadInfo info;
    {
        std::lock_guard lock(taskMutex);
        if (findTask(task->id)) {
            SPDLOG_DEBUG("task id {} existed", task->id);
            return false;
        }
        tasks.push_back(task);
        SPDLOG_INFO("insert new task. id:{}, name:{}", task->id, task->name);
        info = makeInfo(task);
    }
    post([this, info] {
        bool fresh = true;
        emit itemAdded(newestReport(info, fresh));
        if (fresh)
            emit taskStatusChanged(info);
    });
    emitItemsChanged();
    startThreadIfNeed();
    return true;
}

// A worker's report (userChange false) cannot replace PAUSE or REMOVED. For example, a paused task
// reported as DOWNLOADING stays paused, and the returned snapshot shows PAUSE. Nothing is written
// when both status and text are unchanged, but a snapshot is always returned, so report() posts
// even then.
DownloadInfo DownloadMgr::applyStatus(const DownloadTaskPtr &task, int32_t status, const std::string &text,
                                      bool userChange)
{
    std::lock_guard lock(taskMutex);
    // A pause or removal by the user stands until the user changes it again.
    const bool userHold = task->status == PAUSE || task->status == REMOVED;
    if ((userChange || !userHold) && (task->status != status || task->statusText != text)) {
        SPDLOG_DEBUG("status changed. name {},status {}->{}, reason: {}->{}", task->name,
                     statusName(task->status), statusName(status), task->statusText, text);
        task->status = status;
        task->statusText = text;
    }
    DownloadInfo info = makeInfo(task);
    if (info.status == DOWNLOADING)
        SPDLOG_DEBUG("name {}, progress {}", task->name, info.progress());
    return info;
}

void DownloadMgr::report(const DownloadTaskPtr &task, int32_t status, const std::string &text,
                         bool userChange)
{
    postStatus(applyStatus(task, status, text, userChange));
}

// Null-safe entry point for reports that never count as the user's change.
void DownloadMgr::emitTaskStatusChanged(const DownloadTaskPtr &task, int32_t status, const std::string &text)
{
    if (task)
        report(task, status, text, false);
}

// Marks the task FAILED in memory only and posts nothing; the caller must report the status
// itself. A paused or removed task is left alone, and a repeat of the same failure is ignored.
void DownloadMgr::setTaskStatus(const DownloadTaskPtr &task, const std::string &reason)
{
    if (!task)
        return;
    std::lock_guard lock(taskMutex);
    if (task->status == PAUSE || task->status == REMOVED)
        return; // the user's change wins over a failure noticed afterwards
    if (task->status == FAILED && task->statusText == reason)
        return;
    SPDLOG_DEBUG("status changed. name {},status {}->{}, reason: {}->{}", task->name, statusName(task->status),
                 "FAILED", task->statusText, reason);
    task->status = FAILED;
    task->statusText = reason;
}

// noRetry is set only when the task ends up FAILED, either newly or already failed with the same
// reason. A paused or removed task therefore never gets it.
void DownloadMgr::setFinalFailure(const DownloadTaskPtr &task, const std::string &reason)
{
    if (!task)
        return;
    std::lock_guard lock(taskMutex);
    setTaskStatus(task, reason);
    if (task->status == FAILED)
        task->noRetry = true;
}

// The user's status change by id; id 0 and unknown ids do nothing. For REMOVED, the retry schedule
// is cleared, and idle records whether no worker holds the task, under the same lock. After the
// database row is deleted, an idle task loses its caches and its list entry here. A held task is
// left to taskRunEnded.
void DownloadMgr::setTaskStatus(int32_t taskId, int32_t status, const std::string &text)
{
    if (taskId == 0)
        return;
    DownloadTaskPtr task;
    DownloadInfo info;
    bool idle = false, same = false;
    {
        // The new status and the look at the worker's hold in one step, so a worker ending its run
        // now either still sees the task running (and leaves its removal to us) or has let go.
        std::lock_guard lock(taskMutex);
        task = findTask(taskId);
        if (!task)
            return;
        if (status == REMOVED) {
            task->nextRetryTime = 0;
            task->retryBaseText.clear();
            idle = !runningIds.count(task->id);
        }
        same = task->status == status && task->statusText == text;
        if (!same)
            info = applyStatus(task, status, text, true);
    }
    if (!same)
        postStatus(info);
    if (status != REMOVED)
        return;
    DbUtil::remove<db::DownloadTask>(task->id);
    SPDLOG_INFO("removed download task from db. id={} name={}", task->id, task->name);
    if (idle) {
        delCache(task);
        eraseTask(task->id);
    }
    emitItemsChanged();
}

void DownloadMgr::pause(int32_t taskId)
{
    {
        std::lock_guard lock(taskMutex);
        if (auto task = findTask(taskId)) {
            task->nextRetryTime = 0;
            task->retryBaseText.clear();
            // A paused task keeps its empty text, so a second pause reports nothing.
            if (task->status != PAUSE)
                task->statusText.clear();
        }
    }
    setTaskStatus(taskId, PAUSE, "");
}

// Refused, returning false, while a worker holds the task or it is REMOVED. Otherwise the retry
// schedule and checksum failure counts are cleared, and the status is set to IDLE directly,
// bypassing applyStatus's hold rule. A status signal is posted only when something changed, but
// the scheduler is started either way.
bool DownloadMgr::resume(int32_t taskId)
{
    DownloadInfo info;
    bool changed = false;
    {
        std::lock_guard lock(taskMutex);
        const auto task = findTask(taskId);
        if (!task)
            return false;
        // A worker still winding the task down owns its files until its run ends, and a removed
        // task only waits to leave the list: neither may go back to the waiting state.
        if (runningIds.count(task->id) || task->status == REMOVED) {
            SPDLOG_INFO("resume refused. id={} status={} held={}", task->id, statusName(task->status),
                        runningIds.count(task->id) != 0);
            return false;
        }
        task->nextRetryTime = 0;
        task->retryBaseText.clear();
        // The user's resume tries again: failed checksums count anew.
        for (const auto &item : task->items)
            item->md5Failures = 0;
        // Set with the checks above under one lock, so a removal cannot slip in between; reported
        // after it.
        if (task->status != IDLE || !task->statusText.empty()) {
            SPDLOG_DEBUG("status changed. name {},status {}->{}, reason: {}->{}", task->name,
                         statusName(task->status), "IDLE", task->statusText, "");
            task->status = IDLE;
            task->statusText.clear();
            info = makeInfo(task);
            changed = true;
        }
    }
    if (changed)
        postStatus(info);
    startThreadIfNeed();
    return true;
}

void DownloadMgr::remove(int32_t taskId) { setTaskStatus(taskId, REMOVED, ""); }

// Under one lock, every task not yet REMOVED is reported removed as the user's change. Idle tasks
// lose their caches and list entries; held ones wait for taskRunEnded. Afterwards all stored rows
// are deleted, including those of held tasks.
void DownloadMgr::removeAll()
{
    std::vector<int64_t> ids;
    {
        std::lock_guard lock(taskMutex);
        std::vector<DownloadTaskPtr> idle;
        for (const auto &task : tasks) {
            ids.push_back(task->id);
            if (task->status != REMOVED)
                report(task, REMOVED, "", true);
            if (!runningIds.count(task->id))
                idle.push_back(task);
        }
        // Erased only after the loop, because eraseTask changes the list the loop walks.
        for (const auto &task : idle) {
            delCache(task);
            eraseTask(task->id);
        }
    }
    DbUtil::removeAll<db::DownloadTask>();
    for (auto id : ids)
        SPDLOG_DEBUG("removeAll cleared db task id={}", id);
    emitItemsChanged();
}

// Delivers on the manager's thread; newestReport decides whether the signal is emitted.
void DownloadMgr::postStatus(const DownloadInfo &info)
{
    post([this, info] {
        bool fresh = true;
        newestReport(info, fresh);
        if (fresh)
            emit taskStatusChanged(info);
    });
}

// The active count and its revision are taken under one lock, so a higher revision always carries
// a later count. On delivery, a count with a lower revision than one already shown is dropped. For
// example, count 3 at revision 10 arriving after count 2 at revision 11 is ignored, and the GUI
// keeps 2.
void DownloadMgr::emitItemsChanged()
{
    size_t count = 0;
    uint64_t revision = 0;
    {
        std::lock_guard lock(taskMutex);
        count = std::count_if(tasks.begin(), tasks.end(),
                              [](const DownloadTaskPtr &t) { return isActiveStatus(t->status); });
        revision = nextRevision();
    }
    post([this, count, revision] {
        if (revision < deliveredCount_)
            return; // counted before a count already delivered
        deliveredCount_ = revision;
        emit itemsChanged(count);
    });
}

void DownloadMgr::getTasks(std::vector<DownloadInfo> &out)
{
    std::lock_guard lock(taskMutex);
    out.clear();
    for (const auto &task : tasks)
        out.push_back(makeInfo(task));
    // Sorted by id, highest first.
    std::sort(out.begin(), out.end(), [](const DownloadInfo &a, const DownloadInfo &b) { return a.id > b.id; });
}

// Returns the first item with this id across all tasks, or null.
DownloadTaskItemPtr DownloadMgr::findItem(int32_t itemId)
{
    std::lock_guard lock(taskMutex);
    for (const auto &task : tasks)
        for (const auto &item : task->items)
            if (item->id == itemId)
                return item;
    return nullptr;
}

// True only while the task is listed and not REMOVED.
bool DownloadMgr::holdsTask(int64_t taskId)
{
    std::lock_guard lock(taskMutex);
    const DownloadTaskPtr task = findTask(taskId);
    return task && task->status != REMOVED;
}

// Ids of 0 or below are never queued. FINISHED and REMOVED tasks are ignored, so paused and failed
// tasks still count as queueing their items.
bool DownloadMgr::isItemQueued(int32_t type, int32_t typeId)
{
    if (typeId <= 0)
        return false;
    std::lock_guard lock(taskMutex);
    for (const auto &task : tasks) {
        if (task->status == FINISHED || task->status == REMOVED)
            continue;
        for (const auto &item : task->items)
            if (item->type == type && item->typeId == typeId)
                return true;
    }
    return false;
}

// The game id is narrowed to 32 bits for the item comparison.
bool DownloadMgr::isGameQueued(int64_t gameId) { return isItemQueued(ITEM_GAME, static_cast<int32_t>(gameId)); }

// Folders are copied under the lock, and the file listing happens outside it. For each ".cache"
// file, the name without its 6-character extension is the claimed target, for example
// "/g/a.zip.cache" is checked as "/g/a.zip". A file whose target another task has claimed is kept.
void DownloadMgr::delCache(const DownloadTaskPtr &task)
{
    std::vector<std::string> folders;
    {
        std::lock_guard lock(taskMutex);
        for (const auto &item : task->items)
            folders.push_back(item->saveMenu);
    }
    for (const auto &folder : folders) {
        if (folder.empty())
            continue;
        for (const auto &file : corekit::listFiles(folder)) {
            if (corekit::getExtension(file) != "cache")
                continue;
            // The cache of a file another running task is writing stays. The claim is looked at
            // as the file goes, so a task cannot claim it in between and lose its cache.
            std::lock_guard lock(taskMutex);
            const auto it = claimedTargets.find(file.substr(0, file.size() - 6));
            if (it != claimedTargets.end() && it->second != task->id)
                continue;
            SPDLOG_DEBUG("del cache {}", file);
            corekit::removePath(file);
        }
    }
}

// The first claim of a path wins. A repeated claim by the same task succeeds, and a claim by any
// other task fails until the holder releases it.
bool DownloadMgr::claimTarget(int64_t taskId, const std::string &path)
{
    std::lock_guard lock(taskMutex);
    const auto [it, added] = claimedTargets.emplace(path, taskId);
    return added || it->second == taskId;
}

// Drops every claim this task holds, whatever its outcome.
void DownloadMgr::releaseTargets(int64_t taskId)
{
    std::lock_guard lock(taskMutex);
    std::erase_if(claimedTargets, [taskId](const auto &kv) { return kv.second == taskId; });
}

// Adds one completion for each path the task holds, then releases those paths. Counts are never
// reset here, so targetCompletions returns the running total, or 0 for a path never completed.
void DownloadMgr::completeTargets(int64_t taskId)
{
    std::lock_guard lock(taskMutex);
    for (const auto &[path, holder] : claimedTargets)
        if (holder == taskId)
            ++completedTargets[path];
    releaseTargets(taskId);
}

uint64_t DownloadMgr::targetCompletions(const std::string &path)
{
    std::lock_guard lock(taskMutex);
    const auto it = completedTargets.find(path);
    return it == completedTargets.end() ? 0 : it->second;
}

// Does nothing while no scheduler callback is set, and threadStarted stays false, so a later call
// can still start it. The exchange lets only the first call with a callback run it.
void DownloadMgr::startThreadIfNeed()
{
    if (!schedulerStart || threadStarted.exchange(true))
        return;
    SPDLOG_DEBUG("startThreadIfNeed");
    if (schedulerStart)
        schedulerStart();
}

// Claims are released first. The removal check and the erasure from runningIds share one lock,
// matching the idle test in the removal path. A task that was not removed only updates the active
// count. A removed one loses its caches and list entry, and the GUI gets itemRemoved,
// taskStatusChanged if the report is fresh, then the new count.
void DownloadMgr::taskRunEnded(const DownloadTaskPtr &task)
{
    releaseTargets(task->id);
    DownloadInfo info;
    bool removed = false;
    {
        // The outcome and the release of the hold in one step: a removal either came before and
        // left the task to this call, or comes after and finds it idle (and removes it itself).
        std::lock_guard lock(taskMutex);
        removed = task->status == REMOVED;
        info = makeInfo(task);
        runningIds.erase(task->id);
    }
    if (!removed) {
        emitItemsChanged();
        return;
    }
    SPDLOG_DEBUG("erase task->id:{}", task->id);
    delCache(task);
    eraseTask(task->id);
    post([this, info] {
        bool fresh = true;
        emit itemRemoved(newestReport(info, fresh));
        if (fresh)
            emit taskStatusChanged(info);
    });
    emitItemsChanged();
}
