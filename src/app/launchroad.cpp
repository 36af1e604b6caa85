#include "app/launchroad.h"

#include "app/dialogseams.h"
#include "app/downloadroads.h"
#include "app/windowcontrol.h"
#include "corekit/fileutil.h"
#include "corekit/stringutil.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "download/downloadmgr.h"
#include "download/moduleutil.h"
#include "emulator/emulatorutil.h"
#include "emulator/runninggame.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/handler.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <spdlog/spdlog.h>

namespace LaunchRoad {

namespace {

constexpr int kPcPlatform = 138;

enum class Emulator { Ready, Fetch, Refused };

// Whether the game's emulator and its components are there; Refused when only components whose
// installers were refused this run are missing: fetching them again would be refused the same
// way. refusedText then names them and why.
Emulator emulatorState(const db::Game &game, QString &refusedText)
{
    db::Emulator emulator;
    if (!DbUtil::getEmulatorByType(game.emu_type, emulator) || !emulator.installed)
        return Emulator::Fetch;
    std::vector<dadezo::ModuleInfo> missing;
    if (!ModuleUtil::getMissingModules(game.emu_type, missing))
        return Emulator::Ready;
    QStringList names;
    for (const auto &module : missing) {
        InstallerProblem why;
        if (!ModuleUtil::wasRefused(module, &why))
            return Emulator::Fetch;
        names << QString::fromStdString(ModuleUtil::missingText(module, why));
    }
    //: Between two missing components named in one message
    refusedText = names.join(QCoreApplication::translate("MainWindow", "；"));
    return Emulator::Refused;
}

// The launch that queued the emulator task of a game is told, once, when that task finishes
// still lacking a component (a finished task's text then names each and why; a task that ends
// complete says nothing): the same error toast a later launch gives. The wait lasts while the task
// is live as the emulator road counts it (neither failed, finished nor removed; a later launch
// queues a new task otherwise): a failure, a retry countdown included, or a removal (one task or
// all) ends it, so a finish after the user resumes a failed task, maybe a day later, says nothing
// out of context. A task the user paused stays live and keeps the wait. A task's end is reported
// by its download worker, posted to the GUI thread: it cannot come before this runs, right after
// the task was queued.
void tellWhenComponentsStayMissing(const db::Game &game, const DownloadTaskPtr &task)
{
    DownloadMgr *mgr = DownloadMgr::instance();
    if (!mgr || !task)
        return;
    const int64_t taskId = task->id;
    const int64_t gameId = game.id;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        mgr, &DownloadMgr::taskStatusChanged, mgr, [connection, taskId, gameId](const DownloadInfo &info) {
            if (info.id != taskId ||
                (info.status != FINISHED && info.status != FAILED && info.status != REMOVED))
                return;
            QObject::disconnect(*connection);
            if (info.status != FINISHED || info.statusText.empty())
                return;
            SPDLOG_WARN("game {} cannot start, task {} left components missing", gameId, taskId);
            AppUtil2::error(QCoreApplication::translate("MainWindow", "%1，游戏无法启动")
                                .arg(QString::fromStdString(info.statusText)));
        });
}

// The one-time hint before PC games; its "不再提示" is stored when it changed.
void showPcHint()
{
    if (!appConfig || appConfig->NoTipModuleDownloadOfPc)
        return;
    const bool noMore = AppDialogs::tip(
        QCoreApplication::translate("TipDialog", "提示"),
        QCoreApplication::translate("MainWindow",
                                    "启动游戏后，若游戏提示缺少XXX.dll，请在【设置】->【必备组件】中下载。"));
    if (noMore != appConfig->NoTipModuleDownloadOfPc)
        appConfig->update([noMore](AppSettings &s) { s.NoTipModuleDownloadOfPc = noMore; });
}

// The worker: runs the game to its end, then has the window brought back on the GUI thread.
// It never touches the window itself; the GUI thread finds it (or finds it gone) through
// windowControl().
void runGame(const db::Game &game, const std::string &romPath,
             const std::shared_ptr<RunningGame::Reservation> &reservation)
{
    {
        RunningGame::Adopt adopt(reservation);
        EmulatorUtil::launchGame(game, romPath);
    }
    SPDLOG_INFO("game {} over", game.name);
    Handler::runInMain([] {
        if (WindowControl *window = windowControl())
            window->activateMainWindow();
    });
}

} // namespace

QString discLabel(const std::string &path)
{
    const std::vector<std::string> parts = corekit::split(corekit::getBaseName(path), "_");
    return QCoreApplication::translate("MainWindow", "盘 %1").arg(QString::fromStdString(parts.back()));
}

QStringList discLabels(const std::vector<std::string> &files)
{
    QStringList labels;
    for (const auto &file : files)
        labels << discLabel(file);
    return labels;
}

void onLaunchGame(const db::Game &game, TaskButton *button)
{
    QString refused;
    const Emulator state = game.emu_type == kPcPlatform ? Emulator::Ready : emulatorState(game, refused);
    if (state == Emulator::Refused) {
        // Queuing the emulator again would only bring the refused installer back: say why instead.
        SPDLOG_WARN("game {} cannot start, its components were refused", game.id);
        AppUtil2::error(QCoreApplication::translate("MainWindow", "%1，游戏无法启动").arg(refused));
        return;
    }
    if (state == Emulator::Fetch) {
        SPDLOG_INFO("need download emu {} or emu dependencies", GameUtil::platformFolderName(game.emu_type));
        tellWhenComponentsStayMissing(game, DownloadRoads::downloadEmulatorOfGame(game, button));
        return;
    }

    const std::vector<std::string> files = GameUtil::getGameFiles(game);
    if (files.empty()) {
        SPDLOG_ERROR("rom paths is empty.. {}", game.id);
        AppUtil2::error(QCoreApplication::translate("MainWindow", "获取游戏路径失败"));
        return;
    }
    int chosen = 0;
    if (files.size() >= 2) {
        chosen = AppDialogs::chooseItem(QCoreApplication::translate("MainWindow", "提示"),
                                        QCoreApplication::translate("MainWindow", "请选择游戏盘"), discLabels(files));
        if (chosen < 0 || chosen >= static_cast<int>(files.size()))
            return;
    }
    const std::string romPath = files[static_cast<size_t>(chosen)];

    if (game.emu_type == kPcPlatform)
        showPcHint();

    // The flag is taken here, on the GUI thread, before the worker is queued: a second request
    // arriving while this one's worker has not started yet is refused as well.
    const std::shared_ptr<RunningGame::Reservation> reservation =
        RunningGame::busy() ? nullptr : RunningGame::reserve();
    if (!reservation) {
        AppUtil2::warning(QCoreApplication::translate("MainWindow", "请先关闭上个游戏"));
        return;
    }
    QThreadPool *pool = programThreadPool ? programThreadPool : QThreadPool::globalInstance();
    pool->start([game, romPath, reservation] { runGame(game, romPath, reservation); }, 0);
}

} // namespace LaunchRoad
