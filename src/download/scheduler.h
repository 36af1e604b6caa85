#pragma once

// DownloadScheduler: the loop that drives the download list. Started on first need (the manager's
// startThreadIfNeed), it wakes every tick, counts retry countdowns down and fires due retries, and
// hands the first waiting task to the manager's worker pool while fewer than five tasks run. Each
// worker job runs the task's whole pipeline, then schedules a retry for a retryable failure and
// ends the run (a task removed meanwhile leaves the list).
//
// Threads: the constructor runs once, on the thread that made the manager, before any task is
// inserted or resumed. workThread runs as one job on the loop pool until the manager's shutdown
// flag is set; runOneTask runs on the manager's workers. Both take taskMutex only for list and
// field work. The scheduler must outlive the loop and every worker job (it lives as long as the
// manager, or the caller sets shutdown and waits for both pools before destroying it).

#include "download/downloadmgr.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class QThreadPool;

// The scheduler's pace: 100 ms tick, 5 running tasks, 10 s retry delay, epoch seconds from the
// system clock. Tests make them short or drive the clock themselves.
struct SchedulerTiming {
    std::chrono::milliseconds tick{100};
    size_t maxRunning = 5;
    int64_t retryDelay = 10;      // seconds
    std::function<int64_t()> now; // epoch seconds; the system clock when empty
};

class DownloadScheduler {
public:
    // One run of a task's pipeline on a worker; true when the task finished.
    using RunTask = std::function<bool(const DownloadTaskPtr &)>;

    // Installs itself as the manager's scheduler start. loopPool: where the loop runs (the
    // program's pool when null, or Qt's global pool before the program has made one).
    DownloadScheduler(DownloadMgr &mgr, RunTask run, SchedulerTiming timing = {},
                      QThreadPool *loopPool = nullptr);

    // The loop (one job on the loop pool).
    void workThread();
    // One worker job: the pipeline, then a retry or the end of the run.
    void runOneTask(const DownloadTaskPtr &task);
    // False for a cancellation, a missing address, a shutdown, a failed component install, a
    // full disk and a file whose checksum failed kMaxMd5Failures times in a row.
    static bool isRetryable(const std::string &text);
    // Starts the countdown of a failed task (nothing when the user changed its status meanwhile).
    void scheduleRetry(const DownloadTaskPtr &task, const std::string &reason);
    // One countdown pass: drops countdowns of tasks the user changed, refreshes the texts, and
    // returns due tasks to the waiting state.
    void processAutoRetries();
    // Admits the first waiting task without a worker when a slot is free; null when none.
    DownloadTaskPtr admitNext();

private:
    int64_t now() const;
    std::string countdownText(const std::string &base, int64_t seconds) const;

    DownloadMgr &mgr_;
    RunTask run_;
    SchedulerTiming timing_;
    QThreadPool *loopPool_;
};
