#include "utils/lmutil.h"

#include "corekit/fileutil.h"
#include "corekit/platform/crashdump.h"
#include "corekit/platform/instanceguard.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/buildinfo.h"
#include "utils/spdlogutil.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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
    // The user's data (the settings with the user and device ids, the library, the log) is for
    // the user alone: the data folder and the folders made in it lose every group and other right,
    // those of an earlier installation too. The files keep to the owner on their own (settings
    // object, database, log, feedback bundle).
    for (const std::string &folder : {dataFolderPath, logFolderPath(), tmpFolderPath, cacheFolderPath}) {
        if (!corekit::restrictToOwner(folder))
            SPDLOG_WARN("folder not made private: {}", folder);
    }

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

void LmUtil::initEnv(const std::function<bool(const std::string &folder)> &emptyFolder)
{
    SPDLOG_INFO("init env");
    emptyFolder(tmpFolderPath);
    // A cache kept for the games in it is emptied at the first start that may.
    if (appConfig->snapshot().LastInteriorVersion != interiorVersion && emptyFolder(cacheFolderPath))
        appConfig->update([](AppSettings &s) { s.LastInteriorVersion = interiorVersion; });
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

namespace {
// Marks every descriptor above the standard three close-on-exec, just before this ending copy
// starts the new one. Libraries open sockets and files without that flag (the web engine's
// debugging listener, for one); inherited, they would stay held for the whole life of the new
// copy. (QProcess::startDetached runs no child modifier in this Qt, so it is done here.)
void closeInheritedOnExec()
{
#if defined(SYS_close_range)
    constexpr unsigned kCloseRangeCloexec = 1u << 2; // CLOSE_RANGE_CLOEXEC, Linux 5.11
    if (syscall(SYS_close_range, 3u, ~0u, kCloseRangeCloexec) == 0)
        return;
#endif
    rlimit limit{};
    const rlim_t last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? std::min<rlim_t>(limit.rlim_cur, 65536)
                            : 65536;
    for (int fd = 3; fd < static_cast<int>(last); ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}
} // namespace

bool LmUtil::restart(InstanceGuard &guard)
{
    guard.release();
    closeInheritedOnExec();
    const bool started = QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    if (!started)
        SPDLOG_ERROR("restart fail");
    return started;
}

namespace {
int terminationPipe[2] = {-1, -1};
bool terminationSeen = false; // GUI thread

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
        terminationSeen = true;
        QCoreApplication::exit(0);
    });
    struct sigaction sa{};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool LmUtil::terminationHandled()
{
    return terminationSeen;
}

int LmUtil::exec()
{
    // QCoreApplication::exit ends the loops that run when it is called; the application's own
    // loop clears the request as it begins.
    if (terminationSeen)
        return 0;
    return QGuiApplication::exec();
}
