/*
 * Starts and stops the program-wide services around the main window and builds the
 * system-information record logged at startup. start creates the download manager with its
 * pipeline and scheduler, sweeps leftover extractions, initialises the manager and then creates
 * the remaining background objects. stop ends the background tasks, a game still running and the
 * download workers.
 */
#include "app/appservices.h"

#include "app/runnernotice.h"
#include "download/downloadmgr.h"
#include "download/scheduler.h"
#include "download/taskpipeline.h"
#include "emulator/runninggame.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/buildinfo.h"
#include "utils/lmtasks.h"
#include "utils/lmutil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <spdlog/spdlog.h>

namespace AppServices {

void start()
{
    auto *manager = new DownloadMgr;
    // The scheduler runs each waiting task's pipeline on the manager's workers. Like the manager
    // they live to the end of the process; stop() ends their loop and workers.
    auto *pipeline = new TaskPipeline(*manager);
    // The scheduler is kept in no variable; its lambda captures the pipeline pointer, which stays
    // valid because the pipeline is never deleted.
    new DownloadScheduler(*manager, [pipeline](const DownloadTaskPtr &task) { return pipeline->doDownloadTask(task); });
    // Nothing is extracted yet: what a killed extraction staged is nobody's.
    DownloadMgr::sweepExtractionLeftovers(appConfig ? appConfig->snapshot().RomPath : std::string());
    manager->init();
    lmTasksInstance = new LmTasks;
    RunnerNotice::install();
    SPDLOG_INFO("system info. {}", systemInfo(QGuiApplication::primaryScreen()).dump());
}

void stop()
{
    if (lmTasksInstance)
        lmTasksInstance->stop();
    // The game is ended before the download wait, so its launch worker is not left running into
    // the pool waits that follow stop.
    if (RunningGame::terminate())
        SPDLOG_INFO("running game terminated");
    if (DownloadMgr *manager = DownloadMgr::instance()) {
        // Setting shutdown before the wait lets running transfers see it and end; waitForDone
        // returns false if they are still busy after 15000 ms.
        manager->shutdown = true;
        if (!manager->workers.waitForDone(15000))
            SPDLOG_WARN("download workers still busy after 15000 ms");
    }
}

std::string screenSizeText(int width, int height, double devicePixelRatio)
{
    // For 1366 by 768 at a ratio of 1.25 the products are 1707.5 and 960.0, giving "1707.5*960".
    return fmt::format("{}*{}", width * devicePixelRatio, height * devicePixelRatio);
}

nlohmann::json systemInfo(const QScreen *screen)
{
    nlohmann::json info;
    // Any architecture name containing "64", such as "x86_64" or "arm64", counts as 64-bit; every
    // other name counts as 32.
    info["bit"] = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")) ? 64 : 32;
    info["kernelVersion"] = QSysInfo::kernelVersion().toStdString();
    info["macid"] = AppUtil2::getDeviceId();
    // Reports 0 when the program pool has not been made.
    info["maxThreadCount"] = programThreadPool ? programThreadPool->maxThreadCount() : 0;
    info["prettyProductName"] = QSysInfo::prettyProductName().toStdString();
    info["version"] = fmt::format("{}-{}", appVersion, interiorVersion);
    if (screen) {
        const double dpr = screen->devicePixelRatio();
        info["dpi"] = dpr;
        info["size"] = screenSizeText(screen->size().width(), screen->size().height(), dpr);
    }
    return info;
}

} // namespace AppServices
