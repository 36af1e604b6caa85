#include "download/scheduler.h"
#include "downloadenv.h"
#include "eventwait.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// A manager with a scheduler on a fast tick whose pipeline is scripted: each run waits until the
// test releases its task, then ends with the status and text the test chose.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(lmtest::makeDownloadEnv().empty());
        QObject::connect(&mgr, &DownloadMgr::taskStatusChanged, [this](DownloadInfo i) {
            reports.push_back(std::to_string(i.id) + " " + statusName(i.status) + " " + i.statusText);
        });
        QObject::connect(&mgr, &DownloadMgr::itemRemoved,
                         [this](DownloadInfo i) { reports.push_back("removed " + std::to_string(i.id)); });
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(m);
            releaseAll = true;
        }
        cv.notify_all();
        mgr.shutdown = true;
        mgr.workers.waitForDone();
        loopPool.waitForDone();
    }
    void makeScheduler(SchedulerTiming timing = fastTiming())
    {
        scheduler = std::make_unique<DownloadScheduler>(
            mgr,
            [this](const DownloadTaskPtr &task) {
                std::unique_lock lock(m);
                ++runs[task->id];
                maxSame = std::max(maxSame, ++inRun[task->id]);
                ++running;
                cv.notify_all();
                cv.wait(lock, [&] { return releaseAll || released.count(task->id); });
                released.erase(task->id);
                --inRun[task->id];
                --running;
                const auto end =
                    endings.count(task->id) ? endings[task->id] : std::pair{FINISHED, std::string()};
                lock.unlock();
                if (end.first == FAILED)
                    mgr.setTaskStatus(task, end.second);
                else if (end.first == kFinalFailure)
                    mgr.setFinalFailure(task, end.second);
                else if (end.first == kInterrupted) // as a stopped transfer: the status stands
                    mgr.emitTaskStatusChanged(task, statusOf(task), "");
                else
                    mgr.emitTaskStatusChanged(task, end.first, end.second);
                return end.first == FINISHED;
            },
            std::move(timing), &loopPool);
    }
    static constexpr int32_t kInterrupted = -1;
    static constexpr int32_t kFinalFailure = -2; // FAILED, and the run says the next would fail too
    static SchedulerTiming fastTiming()
    {
        SchedulerTiming t;
        t.tick = std::chrono::milliseconds(5);
        return t;
    }
    DownloadTaskPtr addTask(int64_t id)
    {
        auto task = std::make_shared<DownloadTask>();
        task->id = id;
        task->name = "task" + std::to_string(id);
        EXPECT_TRUE(mgr.insertTask(task));
        return task;
    }
    // Waits (delivering signals) until the condition holds; false after a generous limit.
    bool waitFor(const std::function<bool()> &done)
    {
        return lmtest::waitUntil([&] {
            std::lock_guard lock(m);
            return done();
        });
    }
    void release(int64_t id)
    {
        {
            std::lock_guard lock(m);
            released.insert(id);
        }
        cv.notify_all();
    }
    int32_t statusOf(const DownloadTaskPtr &task)
    {
        std::lock_guard lock(mgr.taskMutex);
        return task->status;
    }

    DownloadMgr mgr;
    QThreadPool loopPool;
    std::unique_ptr<DownloadScheduler> scheduler;
    std::mutex m;
    std::condition_variable cv;
    std::map<int64_t, int> runs, inRun;
    std::map<int64_t, std::pair<int32_t, std::string>> endings;
    std::set<int64_t> released;
    bool releaseAll = false;
    int running = 0, maxSame = 0;
    std::vector<std::string> reports;
};

} // namespace

TEST_F(SchedulerTest, FiveRunAtOnceAndTheSixthWaitsForAFreeSlot)
{
    makeScheduler();
    std::vector<DownloadTaskPtr> tasks;
    for (int64_t id = 1; id <= 6; ++id)
        tasks.push_back(addTask(id));
    ASSERT_TRUE(waitFor([&] { return running == 5; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // several ticks: still five
    EXPECT_EQ(running, 5);
    EXPECT_EQ(statusOf(tasks[5]), IDLE);
    EXPECT_EQ(runs.count(6), 0u);

    release(3);
    ASSERT_TRUE(waitFor([&] { return runs.count(6) == 1; }));
    EXPECT_EQ(statusOf(tasks[2]), FINISHED);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard tasksLock(mgr.taskMutex);
        return mgr.runningIds.count(3) == 0;
    }));
}

TEST_F(SchedulerTest, PauseAndResumeNeverRunTwoWorkersOnOneTask)
{
    makeScheduler();
    endings[1] = {kInterrupted, ""};
    auto task = addTask(1);
    ASSERT_TRUE(waitFor([&] { return running == 1; }));
    mgr.pause(1);
    EXPECT_FALSE(mgr.resume(1)); // refused while the worker still holds the task
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // many ticks while the worker holds it
    EXPECT_EQ(runs[1], 1);
    EXPECT_EQ(statusOf(task), PAUSE);

    release(1); // the first run ends; now a resume is taken and the task runs again
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard tasksLock(mgr.taskMutex);
        return mgr.runningIds.count(1) == 0;
    }));
    EXPECT_EQ(statusOf(task), PAUSE);
    EXPECT_TRUE(mgr.resume(1));
    ASSERT_TRUE(waitFor([&] { return runs[1] == 2 && running == 1; }));
    EXPECT_EQ(maxSame, 1);
    {
        std::lock_guard lock(m);
        endings.erase(1);
    }
    release(1);
    ASSERT_TRUE(waitFor([&] { return running == 0; }));
    EXPECT_EQ(statusOf(task), FINISHED);
}

TEST_F(SchedulerTest, RemovalDuringARunTakesEffectWhenTheWorkerEnds)
{
    makeScheduler();
    auto task = addTask(1);
    ASSERT_TRUE(waitFor([&] { return running == 1; }));
    mgr.remove(1);
    EXPECT_EQ(mgr.tasks.size(), 1u);
    EXPECT_FALSE(mgr.resume(1)); // a removed task never waits again, not even while it is held
    EXPECT_EQ(statusOf(task), REMOVED);
    release(1);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard tasksLock(mgr.taskMutex);
        return mgr.tasks.empty();
    }));
    ASSERT_TRUE(waitFor([&] { return !reports.empty() && reports.back() == "1 REMOVED "; }));
    EXPECT_EQ(reports[reports.size() - 2], "removed 1");
    EXPECT_EQ(statusOf(task), REMOVED); // the pipeline's report of 7 did not replace the removal
}

TEST_F(SchedulerTest, OnlyRetryableFailuresAreRetried)
{
    struct Case {
        const char *text;
        bool retryable;
    } cases[] = {
        {"网络异常", true},       {"文件检验失败", true},   {"", true},
        {"Not Found(404)", true}, {"无效地址(-2)", false},  {"shutdown", false},
        {"安装组件失败1", false}, {"安装组件失败2", false}, {"已取消", false},
        {"磁盘空间不足", false},  {"解压缩失败2", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DownloadScheduler::isRetryable(c.text), c.retryable) << c.text;

    // Through a worker: a final failure stays without a countdown, whether its text says so or the
    // run marked it final (a game folder that cannot be used); the next run counts afresh.
    makeScheduler();
    endings[1] = {FAILED, "无效地址(-2)"};
    endings[2] = {kFinalFailure, "网络异常"};
    auto task = addTask(1);
    auto marked = addTask(2);
    release(1);
    release(2);
    const auto ran = [&](int64_t id, int times) {
        return waitFor([&] {
            std::lock_guard tasksLock(mgr.taskMutex);
            return runs[id] == times && mgr.runningIds.empty();
        });
    };
    ASSERT_TRUE(ran(1, 1) && ran(2, 1));
    {
        std::lock_guard lock(mgr.taskMutex);
        EXPECT_EQ(task->status, FAILED);
        EXPECT_EQ(task->statusText, "无效地址(-2)");
        EXPECT_EQ(task->nextRetryTime, 0);
        EXPECT_EQ(marked->status, FAILED);
        EXPECT_EQ(marked->statusText, "网络异常");
        EXPECT_EQ(marked->nextRetryTime, 0);
    }
    endings[2] = {FAILED, "网络异常"};
    ASSERT_TRUE(mgr.resume(2));
    release(2);
    ASSERT_TRUE(ran(2, 2));
    std::lock_guard lock(mgr.taskMutex);
    EXPECT_NE(marked->nextRetryTime, 0);
}

TEST_F(SchedulerTest, RetryCountsDownThenRunsAgainUnlessTheUserIntervenes)
{
    int64_t clock = 1000;
    SchedulerTiming timing = fastTiming();
    timing.now = [&clock] { return clock; };
    timing.tick = std::chrono::hours(1); // the test drives every pass itself
    makeScheduler(timing);
    struct Case {
        const char *reason;
        const char *base;
        bool pauseDuringCountdown;
    } cases[] = {
        {"网络异常", "网络异常", false},
        {"网络异常，3秒后重试", "网络异常", false},
        {"", "下载失败", false},
        {"Service Unavailable(503)", "Service Unavailable(503)", true},
    };
    int64_t id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        auto task = std::make_shared<DownloadTask>();
        task->id = ++id;
        {
            std::lock_guard lock(mgr.taskMutex);
            task->status = FAILED;
            task->statusText = c.reason;
            mgr.tasks.push_back(task);
        }
        reports.clear();
        scheduler->scheduleRetry(task, c.reason);
        for (int left = 9; left >= 1; --left) {
            ++clock;
            scheduler->processAutoRetries();
        }
        QCoreApplication::processEvents();
        std::vector<std::string> expected;
        for (int left = 10; left >= 1; --left)
            expected.push_back(std::to_string(id) + " FAILED " + c.base + "，" + std::to_string(left) +
                               "秒后重试");
        EXPECT_EQ(reports, expected);

        if (c.pauseDuringCountdown)
            mgr.pause(static_cast<int32_t>(id));
        ++clock;
        scheduler->processAutoRetries();
        QCoreApplication::processEvents();
        std::lock_guard lock(mgr.taskMutex);
        EXPECT_EQ(task->status, c.pauseDuringCountdown ? PAUSE : IDLE);
        EXPECT_TRUE(task->statusText.empty());
        EXPECT_EQ(task->nextRetryTime, 0);
        EXPECT_EQ(reports.back(), std::to_string(id) + (c.pauseDuringCountdown ? " PAUSE " : " IDLE "));
    }
}

// A retry due at once is taken by the loop while the report of its countdown is still on its way
// to the GUI thread. Here the countdown is set on a worker (its report queued) and the loop's pass
// runs on the GUI thread (its report delivered at once): the list must not end on the countdown.
TEST_F(SchedulerTest, ARetryDueAtOnceNeverEndsOnItsCountdownReport)
{
    SchedulerTiming timing = fastTiming();
    timing.tick = std::chrono::hours(1); // the test drives every pass itself
    timing.retryDelay = 0;
    makeScheduler(timing);
    auto task = std::make_shared<DownloadTask>();
    task->id = 1;
    {
        std::lock_guard lock(mgr.taskMutex);
        task->status = FAILED;
        task->statusText = "网络异常";
        mgr.tasks.push_back(task);
    }
    std::thread([&] { scheduler->scheduleRetry(task, "网络异常"); }).join();
    scheduler->processAutoRetries();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusOf(task), IDLE);
    EXPECT_EQ(reports, std::vector<std::string>{"1 IDLE "});
}

TEST_F(SchedulerTest, TheLoopEndsAtShutdown)
{
    makeScheduler();
    addTask(1);
    ASSERT_TRUE(waitFor([&] { return running == 1; }));
    mgr.shutdown = true;
    release(1);
    EXPECT_TRUE(loopPool.waitForDone(5000));
    EXPECT_TRUE(mgr.workers.waitForDone(5000));
    addTask(2); // nothing admits it any more
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(runs.count(2), 0u);
}
