/*
 * Turns interface presses into download-manager tasks. Each road gets the manager through
 * manager() and builds a task: newGameTask for games, the manager's own builders for emulators and
 * modules. The task then goes either to a TaskButton's start or to queue, which marks it IDLE and
 * inserts it. Duplicates are caught by isItemQueued or by scanning the manager's task list under
 * taskMutex. Only downloadGame waits on the portal and the source dialog, so only it re-checks its
 * button afterwards through TaskButtonRef.
 */
#include "app/downloadroads.h"

#include "app/dialogseams.h"
#include "app/gamefolder.h"
#include "app/launchroad.h"
#include "app/windowcontrol.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "download/moduleutil.h"
#include "portal/lmhttp.h"
#include "portal/portalurls.h"
#include "utils/apputil2.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace DownloadRoads {

namespace {

// Every road calls this first; a missing manager is logged on each call and the road stops there.
DownloadMgr *manager()
{
    DownloadMgr *mgr = DownloadMgr::instance();
    if (!mgr)
        SPDLOG_WARN("no download manager: nothing queued");
    return mgr;
}

// A new task of the game with its (still address-less) game item; the id is used up.
DownloadTaskPtr newGameTask(DownloadMgr &mgr, const db::Game &game, DownloadTaskItemPtr &item)
{
    auto task = std::make_shared<DownloadTask>();
    // Pre-increment: with lastTaskId at 7 the task gets 8 and the counter stays 8, whether or not
    // the task is ever queued.
    task->id = ++mgr.lastTaskId;
    task->name = game.name;
    task->icon = gameTaskIcon(game.icon);
    // The item comes back through the out-parameter, without addresses; the caller must fill it
    // with setGameDownloadUrl before pushing it into task->items.
    item = DownloadMgr::makeGameItem(game);
    return task;
}

bool queue(DownloadMgr &mgr, const DownloadTaskPtr &task)
{
    // The status is reset before insertion; the result is whatever insertTask reports.
    task->status = IDLE;
    return mgr.insertTask(task);
}

} // namespace

std::string gameTaskIcon(const std::string &icon)
{
    // A resource path such as ":/img/x.png" is returned untouched; "a.png" becomes the image host
    // followed by "a.png".
    if (icon.size() >= 2 && icon.starts_with(":/"))
        return icon;
    return portalUrls().imageHost + icon;
}

void onGameButtonClicked(const db::Game &record, TaskButton *button)
{
    db::Game game;
    // The stored row is preferred; the passed record is used only when the lookup fails.
    if (!DbUtil::getById(record.id, game))
        game = record;
    if (!button)
        return;
    // A button with a task already bound is ignored here even when it shows "获取".
    if (button->boundTaskId() == 0 && button->buttonState() == TaskButton::kStateGet)
        downloadGame(game, button);
    else if (button->buttonState() == TaskButton::kStateLaunch)
        LaunchRoad::onLaunchGame(game, button);
}

void downloadGame(const db::Game &game, TaskButton *buttonIn)
{
    // Type 2 is refused before the manager or the folder are checked, so nothing is written and no
    // task id is used.
    if (game.type == 2) {
        AppUtil2::error(QCoreApplication::translate("MainWindow", "操作失败（%1）").arg(game.id));
        return;
    }
    DownloadMgr *mgr = manager();
    if (!mgr || !GameFolder::readyOrAsk("game download"))
        return;
    SPDLOG_INFO("downloadGame, id {}, name {}", game.id, game.name);
    DbUtil::replace(game);
    DownloadTaskItemPtr item;
    const DownloadTaskPtr task = newGameTask(*mgr, game, item);
    // Taken before the overlay and the dialog, so that get() afterwards tells whether the button
    // survived the nested event loops.
    const TaskButtonRef button(buttonIn);

    WindowControl *window = windowControl();
    std::shared_ptr<void> overlay = window ? window->showBusyOverlay() : nullptr;
    dadezo::DownloadUrl urls;
    const auto msg = std::make_shared<std::string>();
    const int result = LMHttp::getDownloadUrl(static_cast<std::uint64_t>(game.id), urls, msg);
    // The overlay is dropped before any toast or dialog, whatever the portal answered.
    overlay.reset();
    // Only 1 counts as success; any other result shows the portal's own message text.
    if (result != 1) {
        AppUtil2::error(QString::fromStdString(*msg));
        return;
    }
    if (!AppDialogs::confirmSource(urls, game))
        return;
    if (!DownloadMgr::setGameDownloadUrl(static_cast<std::uint64_t>(game.id), item, urls)) {
        AppUtil2::error(QCoreApplication::translate("MainWindow", "获取下载地址失败"));
        return;
    }
    // The item joins the task only after it holds addresses, so an abandoned task never carries an
    // item.
    task->items.push_back(item);
    if (TaskButton *b = button.get()) {
        b->start(task);
        return;
    }
    // The card went away while the dialog was open: the confirmed download still happens.
    if (mgr->isItemQueued(ITEM_GAME, static_cast<int32_t>(game.id))) {
        SPDLOG_INFO("game {} already in download list, skip", game.id);
        return;
    }
    queue(*mgr, task);
}

bool startWebDownload(const db::Game &game, const dadezo::DownloadUrl &urls)
{
    // Any exception from the row write or the manager is logged and becomes false.
    try {
        DownloadMgr *mgr = manager();
        if (!mgr)
            return false;
        DbUtil::replace(game);
        DownloadTaskItemPtr item;
        const DownloadTaskPtr task = newGameTask(*mgr, game, item);
        if (!DownloadMgr::setGameDownloadUrl(static_cast<std::uint64_t>(game.id), item, urls)) {
            // Logs the address fields received, so an empty answer can be told apart in the log.
            SPDLOG_ERROR("startWebDownload empty urls. gameId={} volume='{}' fileurl={} filelist={}", game.id,
                         urls.volume, urls.fileurl.value_or(""), urls.filelist ? urls.filelist->size() : 0);
            return false;
        }
        task->items.push_back(item);
        if (!queue(*mgr, task)) {
            SPDLOG_WARN("startWebDownload insertTask failed. id={}", task->id);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        SPDLOG_ERROR("startWebDownload exception: {}", e.what());
    } catch (...) {
        SPDLOG_ERROR("startWebDownload unknown exception");
    }
    return false;
}

DownloadTaskPtr downloadEmulatorOfGame(const db::Game &game, TaskButton *buttonIn)
{
    DownloadMgr *mgr = manager();
    if (!mgr)
        return nullptr;
    db::Emulator emulator;
    if (!DbUtil::getEmulatorByType(game.emu_type, emulator)) {
        // Without an emulator row there is no address to fetch: a task could only fail.
        SPDLOG_ERROR("no emulator for platform {} of game {}", game.emu_type, game.id);
        AppUtil2::error(QCoreApplication::translate("MainWindow", "未找到该游戏的模拟器"));
        return nullptr;
    }
    // The item id searched for is the platform type plus 1000: emu_type 5 gives 1005.
    const auto emulatorItemId = static_cast<int32_t>(emulator.emu_type + 1000);
    int32_t liveStatus = -1;
    {
        // The task list is read under the manager's mutex; only the status of the first matching
        // task is kept.
        std::lock_guard lock(mgr->taskMutex);
        for (const auto &task : mgr->tasks) {
            if (!task->items.empty() && task->items.front()->id == emulatorItemId) {
                liveStatus = task->status;
                break;
            }
        }
    }
    // -1 means no task matched, so a new task is created; so does a task that ended.
    if (liveStatus != -1 && liveStatus != FAILED && liveStatus != FINISHED && liveStatus != REMOVED) {
        AppUtil2::info(QString::fromUtf8("已存在模拟器下载任务"));
        return nullptr;
    }
    AppUtil2::info(QCoreApplication::translate("MainWindow", "下载模拟器中"));
    const DownloadTaskPtr task = mgr->createEmulatorTask(emulator);
    task->items.front()->finished = emulator.installed;
    // The button refuses while a failed task of the same emulator is still listed; the new task
    // is queued all the same, as it is without a button.
    if (TaskButton *button = TaskButtonRef(buttonIn).get(); button && button->start(task))
        return task;
    return queue(*mgr, task) ? task : nullptr;
}

void webDownloadEmulator(int emuType)
{
    DownloadMgr *mgr = manager();
    if (!mgr)
        return;
    std::vector<db::Emulator> rows;
    // A platform with no emulator row returns silently, with no toast.
    DbUtil::getAll(rows);
    const auto it =
        std::find_if(rows.begin(), rows.end(), [emuType](const db::Emulator &e) { return e.emu_type == emuType; });
    if (it == rows.end())
        return;
    const db::Emulator &emulator = *it;
    // Unlike downloadEmulatorOfGame, the duplicate check uses the emulator row's id through
    // isItemQueued.
    if (mgr->isItemQueued(ITEM_EMULATOR, static_cast<int32_t>(emulator.id))) {
        SPDLOG_INFO("emulator {} already in download list, skip", emulator.id);
        return;
    }
    // Queued when the emulator is missing or any component is missing; an installed emulator's
    // item starts finished.
    if (!emulator.installed || ModuleUtil::hasMissingModules(emuType)) {
        const DownloadTaskPtr task = mgr->createEmulatorTask(emulator);
        task->items.front()->finished = emulator.installed;
        queue(*mgr, task);
        return;
    }
    SPDLOG_INFO("emulator {} already installed, skip download", emulator.name);
    AppUtil2::info(QCoreApplication::translate("MainWindow", "已安装"));
}

void webInstallModule(int moduleId)
{
    DownloadMgr *mgr = manager();
    if (!mgr)
        return;
    const dadezo::ModuleInfo *module = ModuleUtil::findModule(moduleId);
    if (!module)
        return;
    // The installed check comes first, so an installed module shows "已安装" even while a task for it
    // is listed.
    if (ModuleUtil::isModuleInstalled(*module)) {
        SPDLOG_INFO("module {} already installed, skip", module->name);
        AppUtil2::info(QCoreApplication::translate("MainWindow", "已安装"));
        return;
    }
    if (mgr->isItemQueued(ITEM_MODULE, moduleId)) {
        SPDLOG_INFO("module {} already in download list, skip", moduleId);
        return;
    }
    queue(*mgr, mgr->createModuleTask(*module));
}

} // namespace DownloadRoads
