// Download slots: the download list and its controls, and the page's road for downloading a
// game: requestDownload reads the game and its addresses on a worker and shows the source
// (downloadSourceReady, the request then pending), confirmDownload hands the pending request to
// the main window's download road, cancelDownload drops it. The list changes reach the page as
// downloadsChanged (relayed in appbridge.cpp). Without a download manager the controls do nothing.
#include "web/appbridge.h"

#include "app/downloadroads.h"
#include "app/gamefolder.h"
#include "app/windowcontrol.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "portal/lmhttp.h"
#include "web/bridgejson.h"

#include <exception>
#include <memory>
#include <utility>
#include <spdlog/spdlog.h>

namespace {

AppBridge::Answer answerFailed(const QString &text)
{
    return [text](AppBridge &bridge) { emit bridge.failed(text); };
}

QString alreadyInList()
{
    return AppBridge::localizedText("该游戏已在下载列表中", "Already in download list");
}

std::vector<DownloadInfo> taskSnapshot()
{
    std::vector<DownloadInfo> tasks;
    if (DownloadMgr *manager = DownloadMgr::instance())
        manager->getTasks(tasks);
    return tasks;
}

// The request's work on the pool thread: refused while the game folder cannot be used (the game's
// folder is named after it here) or the game is in the list (asked before and after the game's
// record is read, as the list may change meanwhile), else the record and the addresses from the
// portal.
AppBridge::Answer requestWork(int gameId)
{
    if (const QString reason = GameFolder::problem("game download", GameFolder::Access::Write); !reason.isEmpty())
        return answerFailed(reason);
    DownloadMgr *manager = DownloadMgr::instance();
    if (manager && manager->isItemQueued(ITEM_GAME, gameId))
        return answerFailed(alreadyInList());
    const MsgHolder msg = std::make_shared<std::string>();
    dadezo::Game record;
    if (LMHttp::getGameInfo(record, gameId, msg) != 1)
        return answerFailed(QString::fromStdString(*msg));
    db::Game row;
    DbUtil::toDbGame(record, row);
    if (manager && manager->isGameQueued(row.id))
        return answerFailed(alreadyInList());
    dadezo::DownloadUrl urls;
    if (LMHttp::getDownloadUrl(static_cast<std::uint64_t>(row.id), urls, msg) != 1)
        return answerFailed(QString::fromStdString(*msg));
    const QString json = BridgeJson::text(BridgeJson::downloadSource(row, urls.source_data));
    return [row, urls, json](AppBridge &bridge) {
        // The newest answer is the pending request.
        bridge.pendingGame = row;
        bridge.pendingDownloadUrl = urls;
        emit bridge.downloadSourceReady(json);
    };
}

} // namespace

void AppBridge::loadDownloads()
{
    emit downloadsLoaded(BridgeJson::text(BridgeJson::downloads(taskSnapshot())));
}

void AppBridge::pauseDownload(int taskId)
{
    if (DownloadMgr *manager = DownloadMgr::instance())
        manager->pause(taskId);
}

namespace {

// A game task writes below the stored game folder: its resume waits while that folder cannot be
// used. The folder's reason, or empty when the task may go on.
QString resumeProblem(const DownloadInfo &task)
{
    return task.itemType == ITEM_GAME ? GameFolder::problem("game download resume", GameFolder::Access::Write)
                                      : QString();
}

} // namespace

void AppBridge::resumeDownload(int taskId)
{
    DownloadMgr *manager = DownloadMgr::instance();
    if (!manager)
        return;
    for (const DownloadInfo &task : taskSnapshot())
        if (task.id == taskId) {
            if (const QString problem = resumeProblem(task); !problem.isEmpty()) {
                emit failed(problem);
                return;
            }
            break;
        }
    manager->resume(taskId);
}

void AppBridge::removeDownload(int taskId)
{
    if (DownloadMgr *manager = DownloadMgr::instance())
        manager->remove(taskId);
}

void AppBridge::pauseAllDownloads()
{
    DownloadMgr *manager = DownloadMgr::instance();
    if (!manager)
        return;
    for (const DownloadInfo &task : taskSnapshot())
        if (task.status != PAUSE && task.status != FAILED && task.status != FINISHED && task.status != REMOVED)
            manager->pause(static_cast<int32_t>(task.id));
}

void AppBridge::resumeAllDownloads()
{
    DownloadMgr *manager = DownloadMgr::instance();
    if (!manager)
        return;
    QString problem;
    for (const DownloadInfo &task : taskSnapshot()) {
        if (task.status != PAUSE && task.status != FAILED)
            continue;
        if (const QString refused = resumeProblem(task); !refused.isEmpty()) {
            problem = refused; // the other tasks go on
            continue;
        }
        manager->resume(static_cast<int32_t>(task.id));
    }
    if (!problem.isEmpty())
        emit failed(problem);
}

void AppBridge::requestDownload(int gameId)
{
    runWorker([gameId]() -> Answer {
        try {
            return requestWork(gameId);
        } catch (const std::exception &e) {
            SPDLOG_ERROR("requestDownload exception: {}", e.what());
            return answerFailed(localizedText("下载请求异常: ", "Download request error: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            SPDLOG_ERROR("requestDownload unknown exception");
            return answerFailed(localizedText("下载请求异常", "Download request error"));
        }
    });
}

void AppBridge::confirmDownload()
{
    if (pendingGame.id == 0 || !windowControl())
        return;
    // The folder may have gone since the request (an unplugged drive): refused, the request
    // still pending, so the same confirmation goes through once the folder can be used again.
    if (const QString reason = GameFolder::problem("game download", GameFolder::Access::Write); !reason.isEmpty()) {
        emit failed(reason);
        return;
    }
    const db::Game game = std::exchange(pendingGame, db::Game());
    const dadezo::DownloadUrl urls = std::exchange(pendingDownloadUrl, dadezo::DownloadUrl());
    // The list may have changed since the request was answered.
    DownloadMgr *manager = DownloadMgr::instance();
    if (manager && manager->isItemQueued(ITEM_GAME, static_cast<int32_t>(game.id))) {
        emit failed(alreadyInList());
        return;
    }
    if (DownloadRoads::startWebDownload(game, urls))
        emit downloadStarted(static_cast<int>(game.id));
    else
        emit failed(localizedText("获取下载地址失败", "Failed to get download URL"));
}

void AppBridge::cancelDownload()
{
    pendingGame = db::Game();
    pendingDownloadUrl = dadezo::DownloadUrl();
}
