/*
 * Runs one download task from start to end on a worker: doDownloadTask first prepares every
 * unfinished item (address refresh and choice, size probe per file), then fetches each item in
 * list order (claim of its target files, transfer, size check, extraction, database or component
 * install) and finally marks the task finished with any note of missing components. Every step
 * reads and writes task and item fields only under the manager's taskMutex, and does network, disk
 * and installer work outside it, on copies taken under the lock. A step that cannot go on calls
 * fail or failForGood and returns false, which each caller passes straight up. failForGood also
 * sets noRetry, so the scheduler's runOneTask schedules no retry for that failure.
 */
#include "download/taskpipeline.h"

#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "db/gamefolder.h"
#include "db/gameutil.h"
#include "download/moduleutil.h"
#include "download/transfer.h"
#include "download/ziputil.h"
#include "portal/lmhttp.h"
#include "utils/appconfig.h"
#include "utils/handler.h"

#include <algorithm>
#include <filesystem>
#include <spdlog/spdlog.h>
#include <thread>

namespace {

// Installers run one at a time across all workers.
std::mutex g_installMutex;

// Seconds since the epoch from the system clock; written as a finished game's update_time.
int64_t epochSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Only installModule gets a default; the pause hooks are used as given.
TaskPipeline::TaskPipeline(DownloadMgr &mgr, PipelineHooks hooks) : mgr_(mgr), hooks_(std::move(hooks))
{
    // Tests may pass their own installer; otherwise the module utility installs it and fills in
    // the problem on failure.
    if (!hooks_.installModule)
        hooks_.installModule = [](const dadezo::ModuleInfo &module, InstallerProblem &problem) {
            return ModuleUtil::installModule(module, &problem);
        };
}

// Marks the task FAILED with the reason and returns false, so a step can end with "return
// fail(...)". Whether the scheduler retries depends on isRetryable: the text "无效地址(-2)" contains a
// final text and ends the task, while "网络异常" or "文件检验失败" contain none and get a countdown.
bool TaskPipeline::fail(const DownloadTaskPtr &task, const std::string &reason)
{
    mgr_.emitTaskStatusChanged(task, FAILED, reason);
    return false;
}

// Sets noRetry under the lock before the status is marked, so runOneTask, which reads both under
// the same lock after the pipeline returns, never starts a countdown for this failure whatever its
// text.
bool TaskPipeline::failForGood(const DownloadTaskPtr &task, const std::string &reason)
{
    {
        std::lock_guard lock(mgr_.taskMutex);
        task->noRetry = true;
    }
    return fail(task, reason);
}

// Checked between steps so a pause, removal or shutdown stops the pipeline at the next check. On
// shutdown the text "shutdown" is given, which isRetryable treats as final; a pause or removal
// keeps the status the user set, and runOneTask retries only FAILED tasks.
bool TaskPipeline::interrupted(const DownloadTaskPtr &task)
{
    if (mgr_.shutdown) {
        mgr_.setTaskStatus(task, "shutdown");
        return true;
    }
    std::lock_guard lock(mgr_.taskMutex);
    return task->status == PAUSE || task->status == REMOVED;
}

// True as soon as any game or emulator item has finished; component items do not count.
// componentMissing uses it to let a task go on without a component.
bool TaskPipeline::isCoreReady(const std::vector<DownloadTaskItemPtr> &items)
{
    return std::any_of(items.begin(), items.end(), [](const DownloadTaskItemPtr &i) {
        return (i->type == ITEM_GAME || i->type == ITEM_EMULATOR) && i->finished;
    });
}

// Returns true only when every item is fetched and FINISHED is marked; every false has already
// left a status behind. Items are copied under the lock so the loops work on a stable list of
// shared item pointers.
bool TaskPipeline::doDownloadTask(const DownloadTaskPtr &task)
{
    mgr_.emitTaskStatusChanged(task, READY, "");
    std::vector<DownloadTaskItemPtr> items;
    {
        std::lock_guard lock(mgr_.taskMutex);
        items = task->items;
    }
    // First pass: every unfinished item gets its addresses and sizes before any byte is fetched,
    // so a bad address fails the task before it starts writing files.
    for (const auto &item : items) {
        bool finished = false;
        {
            std::lock_guard lock(mgr_.taskMutex);
            finished = item->finished;
        }
        // A component refused before needs no address: it is not fetched again (fetchItem).
        if (!finished && !refusedComponent(item) && !prepareItem(task, item))
            return false;
    }
    // A pause during the last probe leaves the status the user set; READY_OK must not overwrite
    // it.
    if (interrupted(task))
        return false;
    mgr_.emitTaskStatusChanged(task, READY_OK, "");
    mgr_.emitTaskStatusChanged(task, DOWNLOADING, "");
    // Second pass: finished items (from an earlier run or a skipped refused component) are left
    // alone, so a resumed task continues where it stopped.
    for (const auto &item : items) {
        {
            std::lock_guard lock(mgr_.taskMutex);
            if (item->finished) {
                SPDLOG_INFO("task item {} finished", item->fileName);
                continue;
            }
        }
        if (!fetchItem(task, item))
            return false;
    }
    // finishNote holds the missing components componentMissing collected; empty for a plain
    // success.
    std::string note;
    {
        std::lock_guard lock(mgr_.taskMutex);
        note = task->finishNote;
    }
    // A game that cannot start must not pass for a plain success: the text names what is missing.
    mgr_.emitTaskStatusChanged(task, FINISHED, note);
    return true;
}

// --- Preparation ------------------------------------------------------------------------------------

bool TaskPipeline::prepareItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item)
{
    // Prepares one item: fills a missing address list, orders volumes or picks one working
    // address, restores the game's file name and probes every file's size into item->urls.
    if (interrupted(task))
        return false;
    // An item with no addresses is a game item whose list was never filled or was cleared;
    // refreshGameUrls asks the portal again (it does nothing for other types).
    bool noUrls = false, isVolume = false;
    {
        std::lock_guard lock(mgr_.taskMutex);
        noUrls = item->urls.empty();
    }
    if (noUrls)
        refreshGameUrls(item);
    {
        std::lock_guard lock(mgr_.taskMutex);
        // Volumes are all needed, so none is dropped for not answering; empty entries go and the
        // rest are sorted by address so the first volume comes first, as extractItem expects of
        // files.front(). For example "game.7z.002" sorts after "game.7z.001".
        isVolume = item->isVolume;
        if (isVolume) {
            std::erase_if(item->urls, [](const tagDownloadTaskItemUrl &u) { return u.url.empty(); });
            std::stable_sort(item->urls.begin(), item->urls.end(),
                             [](const tagDownloadTaskItemUrl &a, const tagDownloadTaskItemUrl &b) {
                                 return a.url < b.url;
                             });
        }
    }
    // For a single file the addresses are mirrors of each other: only the one getUrlEffective
    // picks is kept.
    if (!isVolume)
        resolveAddress(task, item);
    bool usable = false;
    {
        std::lock_guard lock(mgr_.taskMutex);
        usable = !item->urls.empty();
        if (!usable) {
            SPDLOG_ERROR("task {}-{}, name:{}, urls is empty", task->id, item->id, task->name);
        } else {
            std::string list;
            for (const auto &u : item->urls)
                list += u.url + ", ";
            SPDLOG_INFO("task {}-{}, urls {}", task->id, item->id, list);
        }
    }
    // A game item that lost its archive name gets it back before any file path is made.
    if (!usable || !mgr_.restoreGameFileName(item))
        return fail(task, downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "无效地址(-2)")));
    // The copied list is written back only when every file was probed.
    return probeSizes(task, item);
}

// Replaces the item's address list with the one address LMHttp::getUrlEffective chooses, asking
// the portal for fresh addresses once when none is chosen. The lambda copies the list under the
// lock each time, since refreshGameUrls replaces it in between.
void TaskPipeline::resolveAddress(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item)
{
    auto addresses = [this, &item] {
        std::lock_guard lock(mgr_.taskMutex);
        std::vector<std::string> out;
        for (const auto &u : item->urls)
            out.push_back(u.url);
        return out;
    };
    std::string found = LMHttp::getUrlEffective(addresses());
    SPDLOG_ERROR("task {}-{}, url: {}", task->id, item->id, found);
    if (found.empty() && refreshGameUrls(item)) {
        found = LMHttp::getUrlEffective(addresses());
        SPDLOG_INFO("task {}-{}, url after refresh: {}", task->id, item->id, found);
    }
    std::lock_guard lock(mgr_.taskMutex);
    // An emulator's or component's address cannot be asked for again: when it does not answer
    // yet it stays, so the size probe reports the network failure and a later run tries again.
    if (found.empty() && item->type != ITEM_GAME)
        return;
    // For a game item with no answering address the list ends up empty, which prepareItem turns
    // into the invalid-address failure.
    item->urls.clear();
    if (!found.empty())
        item->urls.push_back(tagDownloadTaskItemUrl{found});
}

// Only game items can be refreshed; typeId is the game's id when set, otherwise the item id is
// used. Returns true only when the portal answered with 1 and the new list was stored.
bool TaskPipeline::refreshGameUrls(const DownloadTaskItemPtr &item)
{
    int64_t gameId = 0;
    {
        std::lock_guard lock(mgr_.taskMutex);
        if (item->type != ITEM_GAME)
            return false;
        gameId = item->typeId > 0 ? item->typeId : item->id;
    }
    if (gameId <= 0)
        return false;
    // The portal call runs without taskMutex (it blocks for seconds); a dead address list must
    // not come back from the response cache.
    dadezo::DownloadUrl url;
    // Holds the portal's error message for the log on failure.
    auto msg = std::make_shared<std::string>();
    const int result = LMHttp::getDownloadUrl(static_cast<uint64_t>(gameId), url, msg, CacheRead::Skip);
    if (result != 1) {
        SPDLOG_ERROR("refresh download url failed. gameId={}, err={}", gameId, *msg);
        return false;
    }
    std::lock_guard lock(mgr_.taskMutex);
    if (!DownloadMgr::setGameDownloadUrl(static_cast<uint64_t>(gameId), item, url)) {
        SPDLOG_ERROR("setGameDownloadUrl empty after refresh. gameId={}", gameId);
        return false;
    }
    SPDLOG_INFO("refreshed download urls for gameId={}", gameId);
    return true;
}

// Probes each file's size on a copy of the list, so a probe that fails midway leaves the item's
// stored entries as they were.
bool TaskPipeline::probeSizes(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item)
{
    std::vector<tagDownloadTaskItemUrl> urls;
    {
        std::lock_guard lock(mgr_.taskMutex);
        urls = item->urls;
    }
    for (auto &entry : urls) {
        if (interrupted(task))
            return false;
        std::string base, path, filePath;
        {
            std::lock_guard lock(mgr_.taskMutex);
            filePath = DownloadMgr::itemFilePath(item, entry);
        }
        // An address that cannot be split into host and path, or an entry with no file path, can
        // never work: the invalid-address text is final for isRetryable.
        if (!splitUrl(entry.url, base, path) || filePath.empty()) {
            SPDLOG_ERROR("task {}-{}, unusable url {} or file name", task->id, item->id, entry.url);
            return fail(task, downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "无效地址(-2)")));
        }
        uint64_t size = 0;
        ProbeOutcome outcome;
        std::string error;
        // Up to three tries per file, pausing probePause between them; a size of 0 counts as a
        // failed try. With the default pauses a dead mirror costs two pauses before the failure.
        for (int attempt = 1; attempt <= 3 && size == 0; ++attempt) {
            if (interrupted(task))
                return false;
            if (attempt > 1)
                std::this_thread::sleep_for(hooks_.probePause);
            outcome = {};
            size = LMHttp::getContentLength(base, path, outcome);
            error = httplib::to_string(outcome.error);
            if (outcome.status != 0)
                error += "(" + std::to_string(outcome.status) + ")";
            if (size == 0)
                SPDLOG_WARN("task {}-{}, getFileSize attempt {} fail: {}", task->id, item->id, attempt,
                            error);
        }
        if (size == 0) {
            SPDLOG_ERROR("task {}-{}, download fail. name:{}, invalid url:{}", task->id, item->id, task->name,
                         entry.url);
            // A server status from 1 to 499 fails with the library's error name and the status,
            // e.g. "<error>(404)"; no status or 500 and above gives the general network text.
            // Neither is final, so the scheduler retries.
            return fail(task, outcome.status >= 1 && outcome.status <= 499
                                  ? error
                                  : downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "网络异常")));
        }
        entry.totalSize = static_cast<int64_t>(size);
        // completionsSeen must be taken before the cache is read: claimItemFiles compares it with
        // the count after its claim, and a completion between the two readings would otherwise go
        // unseen.
        entry.completionsSeen = mgr_.targetCompletions(filePath); // before the cache is looked at
        entry.cacheSize = static_cast<int64_t>(corekit::getFileSize(filePath + ".cache"));
        entry.downloadSize = 0;
        SPDLOG_INFO("task {}-{}, url {} total size {} cache {}", task->id, item->id, entry.url,
                    entry.totalSize, entry.cacheSize);
    }
    std::lock_guard lock(mgr_.taskMutex);
    item->urls = urls;
    return true;
}

// --- Transfer and finish ----------------------------------------------------------------------------

bool TaskPipeline::installedMeanwhile(const DownloadTaskItemPtr &item, bool completedElsewhere)
{
    // Tells whether another task made this item unneeded while this one waited for its files. Game
    // items always answer false and are fetched anyway.
    int32_t type = 0, typeId = 0, id = 0;
    {
        std::lock_guard lock(mgr_.taskMutex);
        type = item->type, typeId = item->typeId, id = item->id;
    }
    if (type == ITEM_EMULATOR) {
        // The emulator's row is marked on the GUI thread a moment after the other task completed
        // its file; the completion says so at once.
        db::Emulator emulator;
        // Either the other task completed these exact files (the caller's completedElsewhere) or
        // the database row already says installed.
        return completedElsewhere || (DbUtil::getById(static_cast<int64_t>(typeId), emulator) && emulator.installed);
    }
    if (type == ITEM_MODULE) {
        const auto *module = ModuleUtil::findModule(DownloadMgr::itemTypeId(type, id));
        return module && ModuleUtil::isModuleInstalled(*module);
    }
    return false;
}

// Moves a game item whose save folder lies in a refused place into a new folder under the
// configured game folder and points the library row there; items in a usable folder return true at
// once. For game 42 on a platform whose folder name is "psx", the new folder is
// "<RomPath>/psx/42".
bool TaskPipeline::placeGameItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item)
{
    std::string folder;
    int32_t gameId = 0;
    {
        std::lock_guard lock(mgr_.taskMutex);
        if (!DownloadMgr::inRefusedFolder(*item))
            return true;
        folder = item->saveMenu;
        gameId = item->typeId;
    }
    // The folder a new download of the game gets (as the portal's record is turned into a row),
    // and the library row follows it, so that the finished game is found where its files are.
    const std::string romPath = appConfig ? appConfig->snapshot().RomPath : std::string();
    // Checks the configured game folder itself; a folder that is not Usable cannot hold the game
    // either.
    GameFolder::Verdict verdict = GameFolder::prepare(romPath);
    db::Game game;
    const DbRead read = DbUtil::findById(static_cast<int64_t>(gameId), game);
    if (read == DbRead::Failed)
        return fail(task, downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "下载失败")));
    const std::filesystem::path old = std::filesystem::path(folder).lexically_normal();
    // The platform folder comes from the library row when one is found, otherwise from the old
    // folder's parent, e.g. ".../snes/42" gives "snes".
    const std::string platform = read == DbRead::Found ? GameUtil::platformFolderName(game.emu_type)
                                                       : old.parent_path().filename().string();
    const std::string moved = romPath + "/" + platform + "/" + std::to_string(gameId);
    // The new folder is checked too; if it would land in a refused place the verdict becomes
    // Protected.
    if (verdict == GameFolder::Verdict::Usable && GameFolder::madeInRefusedFolder(moved, gameId))
        verdict = GameFolder::Verdict::Protected;
    if (verdict != GameFolder::Verdict::Usable) {
        SPDLOG_ERROR("task {}-{}, folder {} lies in a refused place and the game folder \"{}\" is refused, {}: nothing "
                     "written",
                     task->id, item->id, folder, romPath, GameFolder::name(verdict));
        // Moving elsewhere is not possible, so a retry would meet the same verdict: failForGood
        // stops retries.
        return failForGood(task, GameFolder::problemText(verdict).toStdString());
    }
    if (read == DbRead::Found) {
        game.save_menu = moved;
        if (!DbUtil::replace(game))
            return fail(task, downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "下载失败")));
    }
    SPDLOG_WARN("task {}-{}, folder {} lies in a refused place: the game is downloaded again into {}", task->id,
                item->id, folder, moved);
    std::lock_guard lock(mgr_.taskMutex);
    item->saveMenu = moved;
    // File paths follow saveMenu, so the cache sizes read at the probe belong to the old folder;
    // they are read again for the new paths.
    for (auto &u : item->urls) {
        u.cacheSize = static_cast<int64_t>(corekit::getFileSize(DownloadMgr::itemFilePath(item, u) + ".cache"));
        u.downloadSize = 0;
    }
    return true;
}

// Claims every target file of the item for this task, waiting while another task holds one, then
// sets satisfied when that other work already made the item unneeded. Returns false only when
// interrupted while waiting.
bool TaskPipeline::claimItemFiles(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item,
                                  bool &satisfied)
{
    satisfied = false;
    std::vector<std::pair<std::string, uint64_t>> files; // path, its completions at the probe
    {
        std::lock_guard lock(mgr_.taskMutex);
        for (const auto &u : item->urls)
            files.emplace_back(DownloadMgr::itemFilePath(item, u), u.completionsSeen);
    }
    bool waited = false;
    for (const auto &[path, seen] : files) {
        // Polls every claimPause; the claim is taken file by file, so a partly claimed item keeps
        // the files already claimed while it waits for the next.
        while (!mgr_.claimTarget(task->id, path)) {
            if (!waited)
                SPDLOG_INFO("task {}-{}, {} is written by another task, waiting", task->id, item->id, path);
            waited = true;
            if (interrupted(task))
                return false;
            std::this_thread::sleep_for(hooks_.claimPause);
        }
    }
    // What the probe saw may be stale now, waited or not: another task may have finished the file
    // (its archive extracted and gone) or left more of its cache. Only the claim makes the file
    // this task's: it is looked at again now, and the transfer reads the cache as it is then.
    bool completedElsewhere = false;
    // A completion count above the one seen at the probe means another task finished the file
    // after this task probed it; for example seen 0, now 1.
    for (const auto &[path, seen] : files)
        completedElsewhere = completedElsewhere || mgr_.targetCompletions(path) > seen;
    if (installedMeanwhile(item, completedElsewhere)) {
        SPDLOG_INFO("task {}-{}, installed by another task meanwhile", task->id, item->id);
        satisfied = true;
    }
    return true;
}

// Returns the component's module only when it is a component item whose installer was refused
// before and the component is still not installed; otherwise null. why receives the earlier
// refusal when given.
const dadezo::ModuleInfo *TaskPipeline::refusedComponent(const DownloadTaskItemPtr &item, InstallerProblem *why)
{
    int32_t type = 0, id = 0;
    {
        std::lock_guard lock(mgr_.taskMutex);
        type = item->type, id = item->id;
    }
    if (type != ITEM_MODULE)
        return nullptr;
    const dadezo::ModuleInfo *module = ModuleUtil::findModule(DownloadMgr::itemTypeId(type, id));
    return module && ModuleUtil::wasRefused(*module, why) && !ModuleUtil::isModuleInstalled(*module) ? module : nullptr;
}

// Fetches and finishes one item; on success the item is finished and its target files are marked
// completed for tasks waiting on them.
bool TaskPipeline::fetchItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item)
{
    // The same download would bring the same refused installer: it is not fetched again.
    InstallerProblem why;
    if (const dadezo::ModuleInfo *module = refusedComponent(item, &why)) {
        SPDLOG_INFO("task {}-{}, installer of module {} refused before, not fetched again", task->id, item->id,
                    module->name);
        // A refused component is skipped: the task goes on with a note when its game or emulator
        // is ready, and fails otherwise.
        if (!componentMissing(task, *module, why))
            return false;
        std::lock_guard lock(mgr_.taskMutex);
        item->finished = true;
        return true;
    }
    if (!placeGameItem(task, item))
        return false;
    bool satisfied = false;
    if (!claimItemFiles(task, item, satisfied))
        return false;
    // When satisfied, the transfer, check, extraction and install are all skipped, yet the item is
    // still marked finished below.
    if (!satisfied) {
        std::vector<std::string> files;
        size_t count = 0;
        {
            std::lock_guard lock(mgr_.taskMutex);
            count = item->urls.size();
        }
        // Files are fetched by index, and the path is taken under the lock each time, as
        // placeGameItem may have moved saveMenu. curFilePath and title are what the task's status
        // shows during the transfer.
        for (size_t i = 0; i < count; ++i) {
            if (interrupted(task))
                return false;
            std::string path;
            {
                std::lock_guard lock(mgr_.taskMutex);
                path = DownloadMgr::itemFilePath(item, item->urls[i]);
                task->curFilePath = path;
                task->title = task->name;
            }
            if (!mgr_.download(task, item, i, path)) {
                // The transfer has marked the failure, or a pause, removal or shutdown stands.
                int32_t status = 0;
                std::string reason;
                {
                    std::lock_guard lock(mgr_.taskMutex);
                    status = task->status;
                    reason = task->statusText;
                }
                SPDLOG_WARN("download fail. task id:{}, name:{}, status:{}, reason:{}", task->id, task->name,
                            statusName(status), reason);
                // The status and text the transfer left are marked again as they are, so
                // runOneTask finds them and decides on a retry from that text.
                mgr_.emitTaskStatusChanged(task, status, reason);
                return false;
            }
            files.push_back(path);
        }
        // The files vector keeps the url order, which checkSizes relies on to match sizes to
        // entries by index.
        if (!checkSizes(task, item, files) || !extractItem(task, item, files) || !finishItem(task, item))
            return false;
    }
    bool wasUnzipping = false;
    {
        std::lock_guard lock(mgr_.taskMutex);
        item->finished = true;
        // UNZIPING or INSTALLING came from this item; the next item's transfer must show
        // DOWNLOADING again.
        wasUnzipping = task->status == UNZIPING || task->status == INSTALLING;
    }
    // Called only after finished is set, so a task claiming these files next sees a completion
    // count above what it probed.
    mgr_.completeTargets(task->id); // the next task needing these files may go on, and takes them as done
    if (wasUnzipping)
        mgr_.emitTaskStatusChanged(task, DOWNLOADING, "");
    return true;
}

bool TaskPipeline::checkSizes(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item,
                              const std::vector<std::string> &files)
{
    // Compares the sum of the file sizes on disk with the sum of the probed sizes. Equal and
    // non-zero passes. If any file is empty, all files and caches are deleted and the task fails
    // with a retryable text, so the next run fetches them whole.
    int64_t onDisk = 0, declared = 0;
    bool anyEmpty = false;
    std::vector<int64_t> sizes;
    for (const auto &f : files) {
        sizes.push_back(static_cast<int64_t>(corekit::getFileSize(f)));
        onDisk += sizes.back();
        anyEmpty = anyEmpty || sizes.back() == 0;
    }
    std::lock_guard lock(mgr_.taskMutex);
    for (const auto &u : item->urls)
        declared += u.totalSize;
    if (onDisk != 0 && onDisk == declared)
        return true;
    SPDLOG_WARN("id {}, download fail. dl size {} != file size {}", task->id, onDisk, declared);
    if (onDisk == 0 || anyEmpty) {
        for (const auto &f : files) {
            corekit::removePath(f);
            corekit::removePath(f + ".cache");
        }
        return fail(task, downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "文件检验失败")));
    }
    // Otherwise the disk is believed: probed 100 and 200 but found 100 and 190, the entries get
    // 100 and 190 and the item goes on.
    SPDLOG_WARN("id {}, accept on-disk size {} (declared {})", task->id, onDisk, declared);
    for (size_t i = 0; i < sizes.size() && i < item->urls.size(); ++i)
        item->urls[i].totalSize = sizes[i];
    return true;
}

// Extracts an archive item into its save folder and deletes the archives of items marked extract;
// an item that is neither volume nor extract is left as downloaded.
bool TaskPipeline::extractItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item,
                               const std::vector<std::string> &files)
{
    bool isVolume = false, extract = false, refused = false;
    std::string fileName, folder;
    {
        std::lock_guard lock(mgr_.taskMutex);
        isVolume = item->isVolume, extract = item->extract;
        fileName = item->fileName, folder = item->saveMenu;
        refused = DownloadMgr::inRefusedFolder(*item);
    }
    // Checked again after the transfer, even though placeGameItem already moved game items: a
    // refused folder never gets the archive's contents, and no retry is made.
    if (refused) {
        SPDLOG_ERROR("task {}-{}, folder {} lies in a refused place: nothing extracted", task->id, item->id, folder);
        return failForGood(task, GameFolder::problemText(GameFolder::Verdict::Protected).toStdString());
    }
    SPDLOG_INFO("download success. filename {}", fileName);
    if (!(isVolume || extract) || files.empty())
        return true;
    mgr_.emitTaskStatusChanged(task, UNZIPING, "");
    const QString first = QString::fromStdString(files.front());
    // A volume item is extracted from its first volume (the archive reader joins the numbered
    // rest); an item that is an archive is extracted once, however it was split.
    if (isVolume)
        SPDLOG_DEBUG("extract1 file {}", files.front());
    bool ok = false;
    ZipUtil::Code code = ZipUtil::Ok;
    {
        // extractMutex keeps extractions one at a time across tasks.
        std::lock_guard lock(mgr_.extractMutex);
        ok = ZipUtil::extract(first, QString::fromStdString(folder), &code);
    }
    if (!ok) {
        SPDLOG_ERROR("id {} {} {} fail.", task->id, isVolume ? "unzip1" : "unzip2", files.front());
        // The archive stays; the user can make room and start the task again.
        if (code == ZipUtil::NoSpace)
            return fail(task, downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "磁盘空间不足")));
        return fail(task, downloadText(isVolume ? QT_TRANSLATE_NOOP("DownloadMgr", "解压缩失败1")
                                                : QT_TRANSLATE_NOOP("DownloadMgr", "解压缩失败2")));
    }
    // Only extract items lose their archives; a volume item that is not also marked extract keeps
    // its volumes.
    if (extract)
        for (const auto &f : files)
            corekit::removePath(f);
    return true;
}

// Records a finished game or emulator in the database and installs a component item; other types
// just succeed.
bool TaskPipeline::finishItem(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item)
{
    int32_t type = 0, typeId = 0;
    {
        std::lock_guard lock(mgr_.taskMutex);
        type = item->type, typeId = item->typeId;
    }
    DownloadMgr *mgr = &mgr_;
    if (type == ITEM_GAME) {
        // The database work is handed to the main thread with a copied id and the manager's
        // address, not the item; a missing row is skipped quietly.
        Handler::runInMain([mgr, typeId] {
            db::Game game;
            if (!DbUtil::getById(static_cast<int64_t>(typeId), game))
                return;
            game.update_time = epochSeconds();
            game.installed = true;
            GameUtil::fillGameNames(game);
            DbUtil::replace(game);
            emit mgr->dbGameFinished(static_cast<uint64_t>(game.id));
        });
    } else if (type == ITEM_EMULATOR) {
        Handler::runInMain([typeId] {
            db::Emulator emulator;
            if (!DbUtil::getById(static_cast<int64_t>(typeId), emulator))
                return;
            emulator.installed = true;
            DbUtil::replace(emulator);
        });
    } else if (type == ITEM_MODULE) {
        return installComponent(task, item);
    }
    return true;
}

// Installs the component behind a module item: an unknown module fails with "安装组件失败1", which
// isRetryable treats as final; one already installed succeeds with nothing run.
bool TaskPipeline::installComponent(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item)
{
    int32_t id = 0;
    {
        std::lock_guard lock(mgr_.taskMutex);
        id = DownloadMgr::itemTypeId(item->type, item->id);
    }
    const dadezo::ModuleInfo *module = ModuleUtil::findModule(id);
    if (!module) {
        SPDLOG_ERROR("id {} not exist module id {}", task->id, id);
        return fail(task, downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "安装组件失败1")));
    }
    if (ModuleUtil::isModuleInstalled(*module)) {
        SPDLOG_INFO("module {} already installed, skip", module->name);
        return true;
    }
    mgr_.emitTaskStatusChanged(task, DOWNLOADING,
                               downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "正在安装必备组件")));
    bool ok = false;
    InstallerProblem problem;
    {
        // g_installMutex lets only one installer run at a time across all workers.
        std::lock_guard lock(g_installMutex);
        // Another task may have installed it while this one waited for its turn.
        ok = ModuleUtil::isModuleInstalled(*module) || hooks_.installModule(*module, problem);
    }
    if (ok)
        return true;
    SPDLOG_ERROR("id {} install module {} fail", task->id, module->name);
    // Never run: the component stays not installed, as after a failed installer.
    if (problem.untrusted)
        SPDLOG_WARN("module {} installer not trusted, not run", module->name);
    else if (problem.refused())
        SPDLOG_WARN("module {} installer not run, the Windows-compatibility runner cannot start it", module->name);
    // The refusal is remembered, so later runs skip this installer through refusedComponent
    // instead of fetching it again.
    ModuleUtil::noteRefused(*module, problem);
    return componentMissing(task, *module, problem);
}

// Decides whether a missing component stops the task: without a finished game or emulator item it
// fails with the component's failure text; otherwise the task goes on and the missing component is
// added to finishNote.
bool TaskPipeline::componentMissing(const DownloadTaskPtr &task, const dadezo::ModuleInfo &module,
                                    const InstallerProblem &why)
{
    bool coreReady = false;
    {
        std::lock_guard lock(mgr_.taskMutex);
        coreReady = isCoreReady(task->items);
    }
    if (!coreReady)
        return fail(task, ModuleUtil::failedText(why));
    SPDLOG_WARN("module install failed but core ready, task {} continues", task->id);
    const std::string missing = ModuleUtil::missingText(module, why);
    std::lock_guard lock(mgr_.taskMutex);
    //: Between two missing components named in a finished task's text
    const std::string separator = downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "；"));
    // Notes are joined by the translated separator: a first component gives "A", a second "A；B".
    task->finishNote += (task->finishNote.empty() ? "" : separator) + missing;
    return true;
}
