#pragma once

// TaskPipeline: one run of one download task, from READY to FINISHED or to a failure. It prepares
// every unfinished item (fresh addresses for games, the one address that answers, the size of
// every file), transfers every file (DownloadMgr::download), checks the sizes on disk, extracts
// archives, and finishes each item by its type: games and emulators are marked installed in the
// library, runtime components are installed. A component whose installer fails or is refused
// fails a task that brings only components; any other task finishes and says in its text which
// component is missing and why. A component whose installer was refused this run (not trusted, or
// the runner cannot start it) is not fetched again (ModuleUtil::wasRefused): the same download
// would be refused the same way.
//
// Threads: doDownloadTask runs on a worker of the manager's pool "DownloadWorkers", one worker per
// task (the scheduler guarantees it). Portal calls, probes, transfers, extraction and installers
// run without taskMutex; the lock is taken only to read or replace addresses and fields. Two tasks
// that need the same file claim it (DownloadMgr::claimTarget): the second waits. Once its claim is
// made, waited for or not, a task takes the item as finished when the thing was installed since
// its probe (another task completed the file); else its transfer goes on from the cache as it is
// then. Installers run one at a time across all workers. Library rows of finished items are written on the GUI thread (Handler::runInMain).

#include "download/downloadmgr.h"
#include "download/moduleutil.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The pieces tests replace: the pause between size probes and between looks at a claimed file,
// and the installer of a downloaded component.
struct PipelineHooks {
    std::chrono::milliseconds probePause{1500};
    std::chrono::milliseconds claimPause{500};
    // Runs the installer; problem says why the component is still missing on false.
    // ModuleUtil::installModule when empty.
    std::function<bool(const dadezo::ModuleInfo &module, InstallerProblem &problem)> installModule;
};

class TaskPipeline {
public:
    explicit TaskPipeline(DownloadMgr &mgr, PipelineHooks hooks = {});

    // The whole run; true when the task reached FINISHED. False on a failure (status FAILED with
    // its reason, already reported) or an interruption (the pause, removal or shutdown stands).
    bool doDownloadTask(const DownloadTaskPtr &task);
    // Fresh addresses of a game item from the portal, read past the response cache; the network
    // call runs without taskMutex and the answer is applied under it. False for other items.
    bool refreshGameUrls(const DownloadTaskItemPtr &item);
    // A game or emulator item of the list is finished. Callers hold taskMutex.
    static bool isCoreReady(const std::vector<DownloadTaskItemPtr> &items);

private:
    bool prepareItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item);
    // Replaces the item's addresses by the first that answers (after a refresh, for a game).
    void resolveAddress(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item);
    bool probeSizes(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item);
    // A game item whose folder was made in a game folder refused now (stored by an earlier version,
    // or before the user chose another) writes nothing there: while the stored game folder is
    // usable the item and the game's library row move to the same place below it, and the item's
    // files are fetched there anew; otherwise the task fails for good with the folder's reason.
    // False when the run must stop.
    bool placeGameItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item);
    // Claims the item's files, then looks at them again: true in satisfied when the thing got
    // installed since the probe. False when the run must stop.
    bool claimItemFiles(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item, bool &satisfied);
    bool fetchItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item);
    bool checkSizes(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item,
                    const std::vector<std::string> &files);
    bool extractItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item,
                     const std::vector<std::string> &files);
    bool finishItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item);
    bool installComponent(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item);
    // The component item's record when its installer was refused this run for the same download
    // (and it is still not installed), with why; null otherwise.
    const dadezo::ModuleInfo *refusedComponent(const DownloadTaskItemPtr &item, InstallerProblem *why = nullptr);
    // A component its installer left missing: the task fails when no game or emulator of it is
    // finished, else it goes on and its finished text will name the component and why.
    bool componentMissing(const DownloadTaskPtr &task, const dadezo::ModuleInfo &module, const InstallerProblem &why);
    // Reports FAILED with the reason; always false.
    bool fail(const DownloadTaskPtr &task, const std::string &reason);
    // The same, and the task is not retried: the next run would fail the same way.
    bool failForGood(const DownloadTaskPtr &task, const std::string &reason);
    // The user paused or removed the task, or the program is shutting down ("shutdown" marked).
    bool interrupted(const DownloadTaskPtr &task);
    // The item's thing is installed now: an emulator whose file another task completed since the
    // probe (completedElsewhere) or whose row says so, a component found installed.
    bool installedMeanwhile(const DownloadTaskItemPtr &item, bool completedElsewhere);

    DownloadMgr &mgr_;
    PipelineHooks hooks_;
};
