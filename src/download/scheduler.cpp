#include "download/scheduler.h"

#include "utils/lmutil.h"

#include <QThreadPool>
#include <spdlog/spdlog.h>
#include <thread>

DownloadScheduler::DownloadScheduler(DownloadMgr &mgr, RunTask run, SchedulerTiming timing,
                                     QThreadPool *loopPool)
    : mgr_(mgr), run_(std::move(run)), timing_(std::move(timing)), loopPool_(loopPool)
{
    if (!loopPool_)
        loopPool_ = programThreadPool ? programThreadPool : QThreadPool::globalInstance();
    mgr_.schedulerStart = [this] { loopPool_->start([this] { workThread(); }); };
}

int64_t DownloadScheduler::now() const
{
    if (timing_.now)
        return timing_.now();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string DownloadScheduler::countdownText(const std::string &base, int64_t seconds) const
{
    // The format "{}，{}秒后重试" filled with the reason and the seconds left.
    std::string text = downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "{}，{}秒后重试"));
    const std::string reason =
        base.empty() ? downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "下载失败")) : base;
    const size_t first = text.find("{}");
    if (first == std::string::npos)
        return reason;
    text.replace(first, 2, reason);
    const size_t second = text.find("{}", first + reason.size());
    if (second != std::string::npos)
        text.replace(second, 2, std::to_string(seconds));
    return text;
}

void DownloadScheduler::workThread()
{
    SPDLOG_DEBUG("begin concurrent={} workerPoolMax={}", timing_.maxRunning, mgr_.workers.maxThreadCount());
    while (!mgr_.shutdown) {
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + timing_.tick);
        processAutoRetries();
        if (auto task = admitNext()) {
            {
                std::lock_guard lock(mgr_.taskMutex);
                task->startTime = now();
                SPDLOG_DEBUG("schedule task id {}, name {}", task->id, task->name);
            }
            mgr_.workers.start([this, task] { runOneTask(task); });
        }
    }
}

DownloadTaskPtr DownloadScheduler::admitNext()
{
    std::lock_guard lock(mgr_.taskMutex);
    if (mgr_.runningIds.size() >= timing_.maxRunning)
        return nullptr;
    for (const auto &task : mgr_.tasks) {
        // A task still held by a worker (paused and resumed while it winds down) waits for that
        // worker to end: two workers must never share one task and its ".cache" files.
        if (task->status != IDLE || mgr_.runningIds.count(task->id))
            continue;
        task->status = READY;
        task->nextRetryTime = 0;
        task->retryBaseText.clear();
        task->noRetry = false;
        mgr_.runningIds.insert(task->id);
        return task;
    }
    return nullptr;
}

void DownloadScheduler::runOneTask(const DownloadTaskPtr &task)
{
    if (run_)
        run_(task);
    std::string reason;
    bool retry = false;
    {
        std::lock_guard lock(mgr_.taskMutex);
        retry = task->status == FAILED && !task->noRetry && isRetryable(task->statusText);
        reason = task->statusText;
    }
    if (retry)
        scheduleRetry(task, reason);
    mgr_.taskRunEnded(task);
}

bool DownloadScheduler::isRetryable(const std::string &text)
{
    // Parts of the final texts; each translation must be part of the whole texts' translations. A
    // full disk is final too: trying again every few seconds would only fill it again; so is a file
    // whose checksum failed again and again (each retry fetches it whole).
    for (const char *final :
         {QT_TRANSLATE_NOOP("DownloadMgr", "已取消"), QT_TRANSLATE_NOOP("DownloadMgr", "无效地址"),
          QT_TRANSLATE_NOOP("DownloadMgr", "安装组件失败"), QT_TRANSLATE_NOOP("DownloadMgr", "磁盘空间不足"),
          QT_TRANSLATE_NOOP("DownloadMgr", "文件连续3次检验失败，已停止自动重试")})
        if (text.find(downloadText(final)) != std::string::npos)
            return false;
    return text.find("shutdown") == std::string::npos;
}

void DownloadScheduler::scheduleRetry(const DownloadTaskPtr &task, const std::string &reason)
{
    if (!task)
        return;
    std::string base = reason;
    //: What stands between the reason and the seconds in "{}，{}秒后重试", as translated there
    const std::string comma = downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "，"));
    //: What follows the seconds in "{}，{}秒后重试", as translated there
    const std::string countdownEnd = downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "秒后重试"));
    if (base.find(comma) != std::string::npos && base.find(countdownEnd) != std::string::npos)
        base = base.substr(0, base.find(comma)); // a countdown left from an earlier retry
    if (base.empty())
        base = downloadText(QT_TRANSLATE_NOOP("DownloadMgr", "下载失败"));
    DownloadInfo info;
    {
        // The countdown and its text in one step: the loop may take the retry as soon as the lock
        // is let go, and a status written after that would leave the task failed with no retry.
        std::lock_guard lock(mgr_.taskMutex);
        if (task->status != FAILED)
            return; // the user paused, resumed or removed it meanwhile
        task->retryBaseText = base;
        task->nextRetryTime = now() + timing_.retryDelay;
        task->statusText = countdownText(base, timing_.retryDelay);
        info = DownloadMgr::makeInfo(task);
    }
    mgr_.postStatus(info);
    SPDLOG_INFO("task {} schedule retry in {}s. {}", task->id, timing_.retryDelay, base);
}

void DownloadScheduler::processAutoRetries()
{
    const int64_t t = now();
    std::vector<DownloadInfo> snapshots;
    std::vector<DownloadTaskPtr> due;
    bool changed = false;
    {
        std::lock_guard lock(mgr_.taskMutex);
        for (const auto &task : mgr_.tasks) {
            if (task->nextRetryTime == 0)
                continue;
            if (task->status != FAILED) {
                task->nextRetryTime = 0;
                task->retryBaseText.clear();
            } else if (t >= task->nextRetryTime) {
                task->nextRetryTime = 0;
                task->retryBaseText.clear();
                task->statusText.clear();
                task->status = IDLE;
                due.push_back(task);
                changed = true;
            } else {
                const std::string text = countdownText(task->retryBaseText, task->nextRetryTime - t);
                if (text != task->statusText) {
                    task->statusText = text;
                    snapshots.push_back(DownloadMgr::makeInfo(task));
                    changed = true;
                }
            }
        }
    }
    for (const auto &info : snapshots)
        mgr_.postStatus(info);
    if (changed)
        mgr_.emitItemsChanged();
    for (const auto &task : due) {
        DownloadInfo info;
        {
            std::lock_guard lock(mgr_.taskMutex);
            info = DownloadMgr::makeInfo(task);
        }
        mgr_.postStatus(info);
        SPDLOG_INFO("task {} auto retry now", task->id);
    }
}
