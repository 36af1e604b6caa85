#pragma once

// The whole download engine over a local portal: a library of the test's own, the manager, the
// pipeline and a scheduler on a fast tick, and a GUI-thread runner. TearDown stops the loop and
// the workers before the members go.

#include "download/scheduler.h"
#include "download/taskpipeline.h"
#include "downloadenv.h"
#include "eventwait.h"
#include "portaltest.h"
#include "utils/handler.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <functional>
#include <thread>

class EngineFixture : public PortalTest {
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        root = lmtest::makeDownloadEnv();
        ASSERT_FALSE(root.empty());
        handlerInstance = &handler;
        SchedulerTiming timing;
        timing.tick = std::chrono::milliseconds(10);
        scheduler = std::make_unique<DownloadScheduler>(
            mgr, [this](const DownloadTaskPtr &t) { return pipeline.doDownloadTask(t); }, timing, &loopPool);
    }
    void TearDown() override
    {
        mgr.shutdown = true;
        mgr.workers.waitForDone();
        loopPool.waitForDone();
        handlerInstance = nullptr;
        PortalTest::TearDown();
    }
    // Delivers the GUI thread's queue until done() holds; false after a generous limit.
    static bool waitFor(const std::function<bool()> &done) { return lmtest::waitUntil(done); }

    std::filesystem::path root;
    Handler handler;
    DownloadMgr mgr;
    QThreadPool loopPool;
    TaskPipeline pipeline{mgr};
    std::unique_ptr<DownloadScheduler> scheduler;
};
