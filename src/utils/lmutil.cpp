#include "utils/lmutil.h"

#include "corekit/fileutil.h"
#include "corekit/platform/crashdump.h"
#include "corekit/platform/instanceguard.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/buildinfo.h"
#include "utils/spdlogutil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

QThreadPool *programThreadPool = nullptr;

using corekit::platform::InstanceGuard;

bool LmUtil::anotherCopyRuns(InstanceGuard &guard)
{
    if (guard.acquire() != InstanceGuard::State::Running)
        return false;
    guard.send(kWakeMessage);
    return true;
}

void LmUtil::initPathAndLog()
{
    setDataFolderPaths(corekit::getAppDataPath() + "/Lumora");
    // The settings object comes first, before the data folder exists and before the log.
    appConfig = new AppConfig(configFilePath);
    logInit(logFolderPath() + "/lumora.log");

    // Files of the older dated log naming; lumora.log and its rotated copies never match.
    for (const std::string &file : corekit::listFiles(logFolderPath())) {
        if (corekit::getFileName(file).rfind("2024-", 0) == 0)
            corekit::removePath(file);
    }
    for (const std::string *folder : {&dataFolderPath, &tmpFolderPath, &cacheFolderPath}) {
        if (!corekit::createDirectories(*folder)) {
            SPDLOG_ERROR("mkdir fail");
            break;
        }
    }
    appConfig->ensureRomPath(dataFolderPath);

    qInstallMessageHandler(outputMessage);
    qDebug("qInstallMessageHandler ok");
    SPDLOG_INFO("interior version: {}, build time: {}", interiorVersion, buildTime);
}

namespace {
void crashNotice(bool dumpWritten)
{
    SPDLOG_ERROR("crashed!");
    if (!dumpWritten)
        SPDLOG_ERROR("CreateFile fail!");
}
} // namespace

void LmUtil::installCrashFilter()
{
    corekit::platform::setMinidumpPath(dumpFilePath);
    corekit::platform::installCrashHandler(crashNotice);
}

void LmUtil::initEnv()
{
    SPDLOG_INFO("init env");
    corekit::clearDirectory(tmpFolderPath);
    if (appConfig->snapshot().LastInteriorVersion != interiorVersion) {
        corekit::clearDirectory(cacheFolderPath);
        appConfig->update([](AppSettings &s) { s.LastInteriorVersion = interiorVersion; });
    }
    QThreadPool *global = QThreadPool::globalInstance();
    const int n = std::max(global->maxThreadCount(), 8);
    global->setMaxThreadCount(n);
    programThreadPool = new QThreadPool;
    programThreadPool->setMaxThreadCount(n);
}

void LmUtil::unInitEnv()
{
    QThreadPool *global = QThreadPool::globalInstance();
    SPDLOG_INFO("pool wait for done. {}-{}", programThreadPool->activeThreadCount(),
                global->activeThreadCount());
    programThreadPool->waitForDone(5000);
    global->waitForDone(2000);
    SPDLOG_INFO("pool wait for done. done, {}-{}", programThreadPool->activeThreadCount(),
                global->activeThreadCount());
    SPDLOG_INFO("over");
}

bool LmUtil::restart(InstanceGuard &guard)
{
    guard.release();
    const bool started = QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    if (!started)
        SPDLOG_ERROR("restart fail");
    return started;
}

namespace {
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char c = 1;
    (void)!write(terminationPipe[1], &c, 1);
}
} // namespace

void LmUtil::quitOnTerminationSignals()
{
    // The signal handler only writes to a socket pair; the event loop reads it and quits.
    if (terminationPipe[0] >= 0
        || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char c;
        (void)!read(terminationPipe[0], &c, 1);
        SPDLOG_INFO("termination signal");
        QCoreApplication::exit(0);
    });
    struct sigaction sa{};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
