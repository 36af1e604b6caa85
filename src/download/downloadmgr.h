#pragma once

// DownloadMgr: the one program-wide download manager. It keeps the ordered list of tasks, makes
// tasks and items, accepts, pauses, resumes and removes tasks, answers queries about them and
// reports every change through five signals that always arrive on the GUI thread.
//
// Threads: the object lives on the GUI thread (created there, without a parent, once at start-up,
// never destroyed before the process ends). Every operation may be called from any thread. An
// operation running on the GUI thread emits directly; elsewhere it posts the emission to the GUI
// thread as a queued call carrying a copy of the snapshot, so emissions arrive in posting order.
// Snapshots are taken under taskMutex and posted after it is let go, so two threads may post theirs
// in the other order: each carries a revision, and on the GUI thread a report of a task older than
// one already delivered is dropped (itemAdded and itemRemoved then carry the newer one), as is an
// active count older than one delivered. The last report delivered is always the newest state.
//
// Locks: taskMutex (recursive) guards tasks, runningIds, the target claims and every field of every
// task, item and URL entry; it is held only for list and field work (and the removal of a cache
// nobody has claimed), never across a database call or an emission (except the reports of
// removeAll). extractMutex serialises extractions.

#include "download/downloadtypes.h"

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_set>

namespace db {
struct Game;
struct Emulator;
struct DownloadTask;
} // namespace db
namespace dadezo {
struct ModuleInfo;
struct DownloadUrl;
} // namespace dadezo

class DownloadMgr : public QObject {
    Q_OBJECT
public:
    DownloadMgr();
    ~DownloadMgr() override;

    // The instance made at start-up; null before it and after it is gone.
    static DownloadMgr *instance();

    // --- Tasks and items (no manager state apart from the id counter; any thread) ----------------
    // Game item: id and typeId = game id, folder = save_menu, file name from the game's platform,
    // extracted for platforms 119, 129, 133, 138, 140 and 142; addresses come later.
    static DownloadTaskItemPtr makeGameItem(const db::Game &game);
    // Emulator item: id = platform + 1000, one address, folder = the emulator's install folder,
    // file "{name}.zip", extracted. An emulator name that is not a plain name gives an item
    // without folder and file name, which the pipeline refuses.
    static DownloadTaskItemPtr makeEmulatorItem(const db::Emulator &emulator);
    // Component item: id = component id + 10000, one address, folder = the data folder's "tmp",
    // the address's file name, extracted when the address ends in ".zip".
    static DownloadTaskItemPtr makeModuleItem(const dadezo::ModuleInfo &module);
    DownloadTaskPtr createEmulatorTask(const db::Emulator &emulator);
    DownloadTaskPtr createModuleTask(const dadezo::ModuleInfo &module);
    // Rebuilds a stored task: id, name, status and icon, and the one item of its game, emulator or
    // component (none when the row's thing is gone). Items have no addresses yet; the stored
    // total and, for an unfinished task, the bytes of its ".cache" files stand for its sizes
    // until a run probes them. A finished row's stored text stays its text.
    static DownloadTaskPtr taskFromRow(const db::DownloadTask &row);
    // Snapshot of a task with the next revision; callers hold taskMutex.
    static DownloadInfo makeInfo(const DownloadTaskPtr &task);
    static int64_t sumItemSize(const tagDownloadTaskItem &item);
    // Item id back to the type id: emulator - 1000, component - 10000, others unchanged.
    static int32_t itemTypeId(int32_t type, int32_t id);
    // Stable sort of a task's items: emulator, game, component, anything else.
    static void sortItems(DownloadTask &task);

    // --- Game download addresses (any thread; callers sharing the item hold taskMutex) -----------
    // Fills the item's addresses, volume flag and MD5 from the portal's answer. True when the item
    // has at least one address afterwards.
    static bool setGameDownloadUrl(uint64_t gameId, const DownloadTaskItemPtr &item,
                                   const dadezo::DownloadUrl &url);
    static void fillSingleFileUrls(const dadezo::DownloadUrl &url, tagDownloadTaskItem &item);
    static void dedupeUrls(std::vector<tagDownloadTaskItemUrl> &urls);
    // The archive name of a game item whose stored row lost it (platforms whose archive is named
    // by the portal): the portal record's file name when plain, else the last segment of the first
    // address when plain; empty when neither is usable.
    static std::string recoverGameFileName(const std::string &portalFileName,
                                           const std::vector<tagDownloadTaskItemUrl> &urls);
    // Gives a game item without a file name the recovered one, asking the portal for the game's
    // record (a blocking call; taskMutex is not held across it). True when the item has a usable
    // file name afterwards; false means the item must fail with "无效地址(-2)".
    bool restoreGameFileName(const DownloadTaskItemPtr &item);

    // --- Transfer of one file (transfer.cpp; the worker thread of the task) ------------------------
    // Fetches the item's URL entry urlIndex into filePath through filePath + ".cache": resumes from
    // the bytes the cache holds now (the entry's cacheSize follows them) with a range request,
    // promotes a complete cache without a request, skips a file already present with the item's
    // MD5, and verifies that MD5 over the whole file afterwards. Only 200 and 206 bodies reach the
    // cache. True when the file is in place; false with the task marked FAILED (no report), or
    // unchanged when a pause, removal or shutdown stopped it (the cache then stays). The transfer
    // works on a copy of the entry; its sizes are written back under taskMutex to the entry at
    // that index while it still holds the same address (a resume or an address refresh may
    // replace the list meanwhile).
    bool download(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item, size_t urlIndex,
                  const std::string &filePath);
    // Progress of a transfer (bytes of this answer so far, its length): records downloadSize in
    // the transfer's copy of the entry (and, by entryAt, in the item) and reports the task at most
    // once a second; false stops the transfer (the task left DOWNLOADING, or shutdown is set).
    bool onProgress(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item, size_t urlIndex,
                    tagDownloadTaskItemUrl &url, uint64_t current, uint64_t total);
    // The item's entry at index while it still holds that address, else null. Callers hold taskMutex.
    static tagDownloadTaskItemUrl *entryAt(const DownloadTaskItemPtr &item, size_t index,
                                           const std::string &address);
    // The file an entry is saved to: saveMenu + "/" + the address's last segment for a volume
    // item, else + fileName. Empty when that name is not a plain file name. Callers hold taskMutex.
    static std::string itemFilePath(const DownloadTaskItemPtr &item, const tagDownloadTaskItemUrl &url);
    // A game item whose folder was made in a game folder that is refused now
    // (GameFolder::madeInRefusedFolder): nothing may be written there. Callers hold taskMutex.
    static bool inRefusedFolder(const tagDownloadTaskItem &item);

    // --- The task list ----------------------------------------------------------------------------
    // Start-up load of the stored tasks; GUI thread, right after construction. Emits nothing.
    // The tasks it drops (removed, failed, not a game) lose their ".cache" files, except in the
    // folders of the tasks it keeps.
    void init();
    // Start-up, before anything is extracted: removes the staging folders extractions killed
    // mid-way left beside their targets: in the data folder (components), in each platform
    // folder of the emulators and of gameFolder, and beside the folder of every library game.
    static void sweepExtractionLeftovers(const std::string &gameFolder);
    // Adds a new task with its missing dependencies; false (nothing emitted) when its id is taken.
    bool insertTask(const DownloadTaskPtr &task);
    void pause(int32_t taskId);
    // Puts a task back to waiting (status IDLE; failed checksums count anew) and starts the
    // scheduler. Refused (false, a log line) while a worker still holds the task (a pause that
    // has not wound down yet: resume again once it has) and for a removed task; false for an
    // unknown id.
    bool resume(int32_t taskId);
    void remove(int32_t taskId);
    void removeAll();
    // Snapshots of every task, largest id first.
    void getTasks(std::vector<DownloadInfo> &out);
    DownloadTaskItemPtr findItem(int32_t itemId);
    // The task is in the list and not removed: its stored row may still be written. A report
    // delivered after the task's removal belongs to a task the manager no longer holds.
    bool holdsTask(int64_t taskId);
    // A task that is neither finished nor removed holds an item of that type and type id.
    bool isItemQueued(int32_t type, int32_t typeId);
    bool isGameQueued(int64_t gameId);
    // Sets and reports a status by id (the user's road: pause, resume, remove).
    void setTaskStatus(int32_t taskId, int32_t status, const std::string &text);
    // Marks a task FAILED with the reason, without a report (the pipeline reports right after).
    // A task the user paused or removed keeps that status.
    void setTaskStatus(const DownloadTaskPtr &task, const std::string &reason);
    // The same, and the failure is final: the scheduler does not retry it (DownloadTask::noRetry).
    void setFinalFailure(const DownloadTaskPtr &task, const std::string &reason);
    // Sets status and text and always reports. A pause or removal of the user is never replaced
    // here: the task then keeps it and the report carries it.
    void emitTaskStatusChanged(const DownloadTaskPtr &task, int32_t status, const std::string &text);
    void emitItemsChanged();
    // Emits taskStatusChanged with a snapshot taken by the caller (delivery rule above; a snapshot
    // without revision is always delivered).
    void postStatus(const DownloadInfo &info);
    // Deletes the ".cache" files in the folders of the task's items, except those whose target
    // another task has claimed (looked at under taskMutex as each file goes).
    void delCache(const DownloadTaskPtr &task);
    // Starts the scheduler loop once per run (through schedulerStart, once that is set).
    void startThreadIfNeed();
    // The end of a worker's run of the task: a task removed meanwhile leaves the list (its caches
    // go; itemRemoved, a report of REMOVED, itemsChanged); any other frees its slot (itemsChanged).
    // Its target claims are released either way.
    void taskRunEnded(const DownloadTaskPtr &task);

    // Target files of running transfers: a task claims a file before writing it and releases its
    // claims when its run ends. False when another task holds the claim.
    bool claimTarget(int64_t taskId, const std::string &path);
    void releaseTargets(int64_t taskId);
    // Releases the task's claims on files whose item it has finished (the file in place,
    // extracted, installed): each of them counts as completed once more.
    void completeTargets(int64_t taskId);
    // How often a task has completed the file since start. Read before the file's state (its
    // cache), a larger count after a claim says another task finished the file meanwhile.
    uint64_t targetCompletions(const std::string &path);

    // --- Members shared with the scheduler and the pipeline ---------------------------------------
    std::vector<DownloadTaskPtr> tasks;
    std::recursive_mutex taskMutex;
    std::mutex extractMutex;
    std::atomic_bool threadStarted{false};
    std::unordered_set<int64_t> runningIds;
    QThreadPool workers; // "DownloadWorkers", at most 5 threads
    std::atomic<int64_t> lastTaskId{0};
    std::atomic_bool shutdown{false};
    std::map<std::string, int64_t> claimedTargets; // target path -> task id
    std::map<std::string, uint64_t> completedTargets; // target path -> completions
    // Starts the scheduler loop; set by the scheduler. Called at most once.
    std::function<void()> schedulerStart;

signals:
    void taskStatusChanged(DownloadInfo info);
    void itemAdded(DownloadInfo info);
    void itemRemoved(DownloadInfo info);
    void dbGameFinished(uint64_t dbGameId);
    void itemsChanged(size_t num);

private:
    // Runs fn on the GUI thread: now when already there, else queued in posting order.
    void post(std::function<void()> fn);
    // The next revision of a snapshot (any thread; taken under taskMutex with the snapshot).
    static uint64_t nextRevision();
    // GUI thread: the report to deliver for info. fresh when no newer report of its task was
    // delivered (info then counts as delivered and is returned); else that newer report.
    DownloadInfo newestReport(const DownloadInfo &info, bool &fresh);
    void report(const DownloadTaskPtr &task, int32_t status, const std::string &text, bool userChange);
    // Sets status and text (a pause or removal of the user stands unless userChange) and gives the
    // snapshot to report; takes taskMutex.
    DownloadInfo applyStatus(const DownloadTaskPtr &task, int32_t status, const std::string &text,
                             bool userChange);
    // A task with the next id holding one item.
    DownloadTaskPtr newTask(const std::string &name, DownloadTaskItemPtr item);
    void addDependencies(DownloadTask &task);
    DownloadTaskPtr findTask(int64_t taskId);
    void eraseTask(int64_t taskId);

    // GUI thread only: the newest report delivered for each task, the revision of the last active
    // count delivered.
    std::map<int64_t, DownloadInfo> delivered_;
    uint64_t deliveredCount_ = 0;
};
