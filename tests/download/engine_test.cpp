// The scheduler, the pipeline and the transfer together on a slow file: a pause or a shutdown
// stops a running transfer and keeps its cache; a resume continues from it. And a file whose
// checksum never matches is not fetched for ever.
#include "corekit/md5.h"
#include "enginefixture.h"

namespace fs = std::filesystem;

namespace {

class EngineTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        lmtest::FileOptions slow;
        slow.chunkSize = 1024;
        slow.chunkDelayMs = 60;
        portal.serveFile("/slow/game.zip", kFile, slow);
    }
    DownloadTaskPtr startGame(const std::string &path = "/slow/game.zip", const std::string &md5 = "")
    {
        db::Game g;
        g.id = 1000001;
        g.name = "slow";
        g.emu_type = 121;
        g.save_menu = (root / "Games/roms/1000001").string();
        EXPECT_TRUE(DbUtil::replace(g));
        auto item = DownloadMgr::makeGameItem(g);
        item->urls = {{portal.baseUrl() + path}};
        item->md5 = md5;
        auto task = std::make_shared<DownloadTask>();
        task->id = 1;
        task->name = g.name;
        task->items = {item};
        EXPECT_TRUE(mgr.insertTask(task));
        target = g.save_menu + "/1000001.zip";
        return task;
    }
    bool idle()
    {
        std::lock_guard lock(mgr.taskMutex);
        return mgr.runningIds.empty();
    }
    // Bytes of the running transfer (the first block is always recorded).
    int64_t received(const DownloadTaskPtr &t)
    {
        std::lock_guard lock(mgr.taskMutex);
        return DownloadMgr::makeInfo(t).downloadSize;
    }
    std::pair<int32_t, std::string> state(const DownloadTaskPtr &t)
    {
        std::lock_guard lock(mgr.taskMutex);
        return {t->status, t->statusText};
    }

    const std::string kFile = std::string(50 * 1024, 'g'); // three seconds at 1 KiB per 60 ms
    std::string target;
};

} // namespace

TEST_F(EngineTest, APauseKeepsTheCacheAndAResumeContinuesFromIt)
{
    auto task = startGame();
    ASSERT_TRUE(waitFor([&] { return received(task) > 0; }));
    mgr.pause(1);
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(state(task), (std::pair<int32_t, std::string>{PAUSE, ""}));
    ASSERT_TRUE(fs::exists(target + ".cache"));
    const auto kept = fs::file_size(target + ".cache");
    EXPECT_LT(kept, kFile.size());

    mgr.resume(1);
    ASSERT_TRUE(waitFor([&] { return state(task).first == FINISHED && idle(); }));
    EXPECT_EQ(fs::file_size(target), kFile.size());
    EXPECT_FALSE(fs::exists(target + ".cache"));
    const auto gets = portal.requests("GET", "/slow/game.zip");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[1].header("Range"), "bytes=" + std::to_string(kept) + "-");
}

TEST_F(EngineTest, AShutdownStopsTheTransferKeepsTheCacheAndRetriesNothing)
{
    auto task = startGame();
    ASSERT_TRUE(waitFor([&] { return received(task) > 0; }));
    mgr.shutdown = true;
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(state(task), (std::pair<int32_t, std::string>{FAILED, "shutdown"}));
    ASSERT_TRUE(fs::exists(target + ".cache"));
    EXPECT_LT(fs::file_size(target + ".cache"), kFile.size());
    std::lock_guard lock(mgr.taskMutex);
    EXPECT_EQ(task->nextRetryTime, 0);
}

// Every automatic retry fetched the whole file again, for as long as the program ran. Three
// mismatches in a row end the task for good with its reason; the user's resume tries again.
TEST_F(EngineTest, AChecksumThatNeverMatchesStopsAfterThreeFetches)
{
    SchedulerTiming timing;
    timing.tick = std::chrono::milliseconds(10);
    timing.retryDelay = 0;
    scheduler = std::make_unique<DownloadScheduler>(
        mgr, [this](const DownloadTaskPtr &t) { return pipeline.doDownloadTask(t); }, timing, &loopPool);
    portal.serveFile("/bad/game.zip", "the bytes on the server");
    auto task = startGame("/bad/game.zip", corekit::Md5(std::string("the bytes the portal names")).hexDigest());
    const std::pair<int32_t, std::string> gaveUp{FAILED, "文件连续3次检验失败，已停止自动重试"};
    ASSERT_TRUE(waitFor([&] { return state(task) == gaveUp && idle(); }));
    EXPECT_EQ(portal.requests("GET", "/bad/game.zip").size(), 3u);
    {
        std::lock_guard lock(mgr.taskMutex);
        EXPECT_EQ(task->nextRetryTime, 0);
    }
    EXPECT_FALSE(fs::exists(target));

    ASSERT_TRUE(mgr.resume(1)); // waiting again at once: the old outcome cannot pass for the new
    ASSERT_TRUE(waitFor([&] { return state(task) == gaveUp && idle(); }));
    EXPECT_EQ(portal.requests("GET", "/bad/game.zip").size(), 6u);
}
