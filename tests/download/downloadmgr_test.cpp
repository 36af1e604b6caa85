#include "download/downloadmgr.h"
#include "downloadenv.h"
#include "zipbuilder.h"

#include <QCoreApplication>
#include <QThread>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// A manager over a database of its own, with every signal written into events as one line.
class DownloadMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = lmtest::makeDownloadEnv();
        ASSERT_FALSE(root.empty());
        moduleList = {lmtest::module(7, "DirectX9", {}, {}, "http://m/dx9.zip"),
                      lmtest::module(9, "OpenAL", {}, {}, "http://m/oalinst.exe")};
        ModuleUtil::loadInstalled();

        QObject::connect(&mgr, &DownloadMgr::itemAdded, [this](DownloadInfo i) { record("added", i); });
        QObject::connect(&mgr, &DownloadMgr::taskStatusChanged, [this](DownloadInfo i) { record("status", i); });
        QObject::connect(&mgr, &DownloadMgr::itemRemoved, [this](DownloadInfo i) { record("removed", i); });
        QObject::connect(&mgr, &DownloadMgr::itemsChanged, [this](size_t n) {
            events.push_back("active " + std::to_string(n));
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
        });
    }
    void record(const char *what, const DownloadInfo &i)
    {
        events.push_back(std::string(what) + " " + std::to_string(i.id) + " " + statusName(i.status));
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    }
    static void game(int64_t id, int32_t platform, bool installed = false)
    {
        db::Game g;
        g.id = id;
        g.name = "game" + std::to_string(id);
        g.emu_type = platform;
        g.save_menu = "/roms/" + std::to_string(id);
        g.installed = installed;
        DbUtil::replace(g);
    }
    static void emulator(int64_t id, int32_t platform, bool installed, std::vector<std::string> deps)
    {
        db::Emulator e;
        e.id = id;
        e.emu_type = platform;
        e.name = "emu" + std::to_string(platform);
        e.installed = installed;
        e.dependencies = std::move(deps);
        DbUtil::replace(e);
    }
    static void row(int64_t id, int32_t status, int32_t itemType, int32_t tid)
    {
        db::DownloadTask r;
        r.id = id;
        r.name = "task" + std::to_string(id);
        r.status = status;
        r.item_type = itemType;
        r.tid = tid;
        DbUtil::replace(r);
    }
    DownloadTaskPtr gameTask(int64_t taskId, int64_t gameId)
    {
        db::Game g;
        EXPECT_TRUE(DbUtil::getById(gameId, g));
        auto task = std::make_shared<DownloadTask>();
        task->id = taskId;
        task->name = g.name;
        task->items.push_back(DownloadMgr::makeGameItem(g));
        return task;
    }
    std::vector<std::pair<int32_t, int32_t>> itemsOf(int64_t taskId)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        std::lock_guard lock(mgr.taskMutex);
        for (const auto &t : mgr.tasks)
            if (t->id == taskId)
                for (const auto &i : t->items)
                    out.emplace_back(i->type, i->typeId);
        return out;
    }
    std::vector<std::string> take()
    {
        QCoreApplication::processEvents();
        return std::exchange(events, {});
    }

    fs::path root;
    DownloadMgr mgr;
    std::vector<std::string> events;
    bool onGuiThread = true;
};

} // namespace

TEST_F(DownloadMgrTest, InitKeepsOnlyGameTasks)
{
    game(1000001, 121, true);
    game(1000002, 121);
    game(1000003, 123);
    emulator(300, 121, false, {});
    struct Case {
        int64_t id;
        int32_t status, itemType, tid;
        int32_t after; // -1: gone from the list and the table
    } cases[] = {
        {1, FINISHED, ITEM_GAME, 1000001, FINISHED},
        {2, DOWNLOADING, ITEM_GAME, 1000002, PAUSE},
        {3, IDLE, ITEM_GAME, 1000003, PAUSE},
        {4, PAUSE, ITEM_GAME, 1000002, PAUSE},
        {5, FAILED, ITEM_GAME, 1000002, -1},
        {6, REMOVED, ITEM_GAME, 1000002, -1},
        {7, PAUSE, ITEM_EMULATOR, 300, -1},
        {8, IDLE, ITEM_MODULE, 7, -1},
        {9, DOWNLOADING, ITEM_GAME, 1999999, -1}, // its game is gone
        {10, READY, ITEM_GAME, 1000002, PAUSE},
        {11, UNZIPING, ITEM_GAME, 1000002, PAUSE},
        {12, FINISHED, ITEM_EMULATOR, 300, -1},
        {13, FAILED, ITEM_MODULE, 7, -1},
    };
    for (const auto &c : cases)
        row(c.id, c.status, c.itemType, c.tid);
    mgr.init();
    EXPECT_TRUE(take().empty());

    std::vector<DownloadInfo> infos;
    mgr.getTasks(infos);
    std::map<int64_t, DownloadInfo> byId;
    for (const auto &i : infos)
        byId[i.id] = i;
    for (const auto &c : cases) {
        db::DownloadTask stored;
        const bool kept = c.after >= 0;
        EXPECT_EQ(DbUtil::getById(c.id, stored), kept) << c.id;
        ASSERT_EQ(byId.count(c.id), kept ? 1u : 0u) << c.id;
        if (!kept)
            continue;
        EXPECT_EQ(stored.status, c.after) << c.id;
        EXPECT_EQ(byId[c.id].status, c.after) << c.id;
        EXPECT_EQ(byId[c.id].title, "task" + std::to_string(c.id));
        EXPECT_EQ(byId[c.id].typeId, c.tid);
    }
    EXPECT_TRUE(mgr.findItem(1000001)->finished);
    EXPECT_FALSE(mgr.findItem(1000002)->finished);
    // The portal's archive name is not stored: it stays unknown rather than made up.
    EXPECT_TRUE(mgr.findItem(1000003)->fileName.empty());
}

// A paused download showed 0 % and no size after a restart although megabytes of it were on disk.
TEST_F(DownloadMgrTest, ARestoredTaskShowsWhatIsOnDiskUntilItIsProbed)
{
    for (int64_t id : {1000001, 1000002}) {
        db::Game g;
        g.id = id;
        g.emu_type = 121;
        g.save_menu = (root / "Games/roms" / std::to_string(id)).string();
        DbUtil::replace(g);
    }
    lmtest::writeFile(root / "Games/roms/1000001/1000001.zip.cache", std::string(400, 'c'));
    lmtest::writeFile(root / "Games/roms/1000001/1000001.zip.part", std::string(50, 'p')); // not a cache
    db::DownloadTask paused{1, "paused", 100, 1000, PAUSE, "", ITEM_GAME, 1000001, ""};
    db::DownloadTask done{2, "done", 2000, 2000, FINISHED, "", ITEM_GAME, 1000002, ""};
    DbUtil::replace(paused);
    DbUtil::replace(done);
    mgr.init();

    std::vector<DownloadInfo> infos;
    mgr.getTasks(infos);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(std::make_tuple(infos[1].id, infos[1].totalSize, infos[1].cacheSize + infos[1].downloadSize,
                              infos[1].progress()),
              std::make_tuple(int64_t(1), int64_t(1000), int64_t(400), int64_t(40)));
    EXPECT_EQ(std::make_tuple(infos[0].id, infos[0].totalSize, infos[0].cacheSize),
              std::make_tuple(int64_t(2), int64_t(2000), int64_t(2000)));

    // Once a run has probed the file, its own sizes count.
    {
        std::lock_guard lock(mgr.taskMutex);
        mgr.findItem(1000001)->urls = {{"http://h/1000001.zip", 1200, 0, 400}};
    }
    mgr.getTasks(infos);
    EXPECT_EQ(std::make_pair(infos[1].totalSize, infos[1].progress()), std::make_pair(int64_t(1200), int64_t(33)));
}

TEST_F(DownloadMgrTest, InitDeletesTheCachesOfTheTasksItDrops)
{
    // Games in folders of their own; 1000003's folder is shared with a task that stays.
    const auto folderGame = [this](int64_t id, const std::string &folder) {
        db::Game g;
        g.id = id;
        g.name = "game" + std::to_string(id);
        g.emu_type = 121;
        g.save_menu = (root / folder).string();
        DbUtil::replace(g);
        fs::create_directories(g.save_menu);
        return fs::path(g.save_menu);
    };
    const fs::path failed = folderGame(1000001, "failed");
    const fs::path removed = folderGame(1000002, "removed");
    const fs::path shared = folderGame(1000003, "shared");
    folderGame(1000004, "shared");
    db::Emulator e;
    e.id = 300;
    e.emu_type = 121;
    e.name = "snes9x";
    DbUtil::replace(e);
    const fs::path emuFolder = DownloadMgr::makeEmulatorItem(e)->saveMenu;
    fs::create_directories(emuFolder);
    for (const fs::path &file : {failed / "1000001.zip.cache", removed / "1000002.zip.cache",
                                 shared / "1000003.zip.cache", emuFolder / "snes9x.zip.cache",
                                 failed / "keep.txt"})
        std::ofstream(file) << "partial";
    row(1, FAILED, ITEM_GAME, 1000001);  // in its retry countdown when the program ended
    row(2, REMOVED, ITEM_GAME, 1000002);
    row(3, FAILED, ITEM_GAME, 1000003);  // dropped, but its folder is the kept task's
    row(4, PAUSE, ITEM_GAME, 1000004);
    row(5, PAUSE, ITEM_EMULATOR, 300);
    mgr.init();

    EXPECT_FALSE(fs::exists(failed / "1000001.zip.cache"));
    EXPECT_FALSE(fs::exists(removed / "1000002.zip.cache"));
    EXPECT_FALSE(fs::exists(emuFolder / "snes9x.zip.cache"));
    EXPECT_TRUE(fs::exists(shared / "1000003.zip.cache"));
    EXPECT_TRUE(fs::exists(failed / "keep.txt"));
    ASSERT_EQ(mgr.tasks.size(), 1u);
    EXPECT_EQ(mgr.tasks[0]->id, 4);
}

TEST_F(DownloadMgrTest, InsertAddsMissingEmulatorsAndComponents)
{
    game(1000001, 129);
    emulator(300, 129, false, {"7", "5|9"});
    game(1000002, 121);
    emulator(301, 121, true, {"9"});
    game(1000003, 138);
    game(1000004, 129);

    EXPECT_TRUE(mgr.insertTask(gameTask(1, 1000001)));
    EXPECT_EQ(itemsOf(1), (std::vector<std::pair<int32_t, int32_t>>{
                              {ITEM_EMULATOR, 300}, {ITEM_GAME, 1000001}, {ITEM_MODULE, 7}, {ITEM_MODULE, 9}}));
    EXPECT_EQ(take(), (std::vector<std::string>{"added 1 IDLE", "status 1 IDLE", "active 1"}));

    EXPECT_TRUE(mgr.insertTask(gameTask(2, 1000002))); // emulator installed: only its components
    EXPECT_EQ(itemsOf(2), (std::vector<std::pair<int32_t, int32_t>>{{ITEM_GAME, 1000002}, {ITEM_MODULE, 9}}));
    EXPECT_TRUE(mgr.insertTask(gameTask(3, 1000003))); // PC game: nothing added
    EXPECT_EQ(itemsOf(3), (std::vector<std::pair<int32_t, int32_t>>{{ITEM_GAME, 1000003}}));
    EXPECT_TRUE(mgr.insertTask(gameTask(4, 1000004))); // each task gets its own emulator item
    EXPECT_EQ(itemsOf(4).front(), (std::pair<int32_t, int32_t>{ITEM_EMULATOR, 300}));
    take();

    EXPECT_FALSE(mgr.insertTask(gameTask(2, 1000004)));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(mgr.tasks.size(), 4u);
    EXPECT_TRUE(mgr.isGameQueued(1000004));
    EXPECT_TRUE(mgr.isItemQueued(ITEM_EMULATOR, 300));
    EXPECT_FALSE(mgr.isItemQueued(ITEM_EMULATOR, 0));
    EXPECT_EQ(mgr.findItem(10009)->typeId, 9);
    EXPECT_EQ(mgr.findItem(12345), nullptr);
}

TEST_F(DownloadMgrTest, CallsFromWorkersArriveOnTheGuiThreadInOrder)
{
    game(1000001, 138);
    int started = 0;
    mgr.schedulerStart = [&started] { ++started; };
    std::thread worker([&] {
        EXPECT_TRUE(mgr.insertTask(gameTask(5, 1000001)));
        auto task = mgr.tasks.front();
        mgr.emitTaskStatusChanged(task, READY, "");
        mgr.setTaskStatus(task, "网络异常");
        mgr.emitTaskStatusChanged(task, FAILED, "网络异常");
    });
    worker.join();
    EXPECT_EQ(take(), (std::vector<std::string>{"added 5 IDLE", "status 5 IDLE", "active 1", "status 5 READY",
                                                "status 5 FAILED"}));
    EXPECT_TRUE(onGuiThread);
    mgr.resume(5);
    EXPECT_EQ(started, 1); // the scheduler starts once
    EXPECT_EQ(take(), (std::vector<std::string>{"status 5 IDLE"}));
}

// Snapshots are posted after the lock is let go: a worker's report may reach the GUI thread after
// a newer one. Here the insertion's reports are queued on a worker and the removal's are delivered
// at once on the GUI thread; the queued ones are older. The added row carries the newer state, and
// neither the waiting status nor the count of one active task comes back.
TEST_F(DownloadMgrTest, AReportOlderThanOneDeliveredIsDropped)
{
    game(1000001, 138);
    std::thread([&] { EXPECT_TRUE(mgr.insertTask(gameTask(5, 1000001))); }).join();
    mgr.remove(5);
    EXPECT_EQ(take(), (std::vector<std::string>{"status 5 REMOVED", "active 0", "added 5 REMOVED"}));
}

TEST_F(DownloadMgrTest, PauseAndRemovalOfTheUserWin)
{
    game(1000001, 138);
    game(1000002, 138);
    ASSERT_TRUE(mgr.insertTask(gameTask(1, 1000001)));
    ASSERT_TRUE(mgr.insertTask(gameTask(2, 1000002)));
    row(1, IDLE, ITEM_GAME, 1000001);
    row(2, IDLE, ITEM_GAME, 1000002);
    take();
    auto task1 = mgr.tasks[0];

    mgr.pause(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"status 1 PAUSE"}));
    mgr.pause(1);
    EXPECT_TRUE(take().empty()); // already paused: nothing
    // Later reports of a worker and its failure marker do not undo the pause.
    mgr.emitTaskStatusChanged(task1, DOWNLOADING, "");
    mgr.setTaskStatus(task1, "shutdown");
    EXPECT_EQ(take(), (std::vector<std::string>{"status 1 PAUSE"}));
    EXPECT_EQ(task1->status, PAUSE);
    EXPECT_TRUE(task1->statusText.empty());

    // An idle task leaves at once, a running one when its worker ends.
    mgr.remove(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"status 1 REMOVED", "active 1"}));
    db::DownloadTask stored;
    EXPECT_FALSE(DbUtil::getById(int64_t{1}, stored));
    auto task2 = mgr.tasks.at(0);
    ASSERT_EQ(task2->id, 2);
    mgr.runningIds.insert(2);
    mgr.remove(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"status 2 REMOVED", "active 0"}));
    EXPECT_EQ(mgr.tasks.size(), 1u);
    mgr.emitTaskStatusChanged(task2, FINISHED, "");
    EXPECT_EQ(task2->status, REMOVED);
    mgr.taskRunEnded(task2);
    EXPECT_EQ(take(), (std::vector<std::string>{"status 2 REMOVED", "removed 2 REMOVED", "status 2 REMOVED",
                                                "active 0"}));
    EXPECT_TRUE(mgr.tasks.empty());
    EXPECT_TRUE(mgr.runningIds.empty());
    mgr.remove(2); // no longer listed: nothing
    EXPECT_TRUE(take().empty());
}

// The user removes a task just as its worker ends its run: whichever comes first, the task must
// leave the list and free its slot. Many rounds, so the two calls meet in every order.
TEST_F(DownloadMgrTest, ARemovalAsTheRunEndsNeverLeavesTheTaskBehind)
{
    game(1000001, 138);
    int stuck = 0;
    for (int32_t id = 1; id <= 400; ++id) {
        auto task = gameTask(id, 1000001);
        ASSERT_TRUE(mgr.insertTask(task));
        {
            std::lock_guard lock(mgr.taskMutex);
            task->status = DOWNLOADING;
            mgr.runningIds.insert(id);
        }
        // Both sides wait for the start, then one waits a little longer (a different amount each
        // round), so the end of the run meets every step of the removal.
        const int offset = (id % 61 - 30) * 40;
        const auto pause = [](int n) {
            for (std::atomic_int spin{0}; spin < n; ++spin) {
            }
        };
        std::atomic_int ready{0};
        std::thread worker([&] {
            ++ready;
            while (ready < 2) {
            }
            pause(offset);
            mgr.taskRunEnded(task);
        });
        ++ready;
        while (ready < 2) {
        }
        pause(-offset);
        mgr.remove(id);
        worker.join();
        std::lock_guard lock(mgr.taskMutex);
        stuck += !mgr.tasks.empty() || !mgr.runningIds.empty();
        mgr.tasks.clear();
        mgr.runningIds.clear();
    }
    EXPECT_EQ(stuck, 0);
    take();
}

TEST_F(DownloadMgrTest, ListOrderQueriesAndRemoveAll)
{
    game(1000001, 138);
    for (int64_t id : {3, 10, 7})
        ASSERT_TRUE(mgr.insertTask(gameTask(id, 1000001)));
    std::vector<DownloadInfo> infos;
    mgr.getTasks(infos);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].id, 10);
    EXPECT_EQ(infos[1].id, 7);
    EXPECT_EQ(infos[2].id, 3);
    mgr.tasks[0]->status = FINISHED;
    mgr.tasks[1]->status = FINISHED;
    mgr.tasks[2]->status = REMOVED;
    EXPECT_FALSE(mgr.isGameQueued(1000001)); // finished and removed tasks do not count
    mgr.tasks[1]->status = PAUSE;
    EXPECT_TRUE(mgr.isGameQueued(1000001));

    row(3, PAUSE, ITEM_GAME, 1000001);
    mgr.runningIds.insert(7);
    take();
    mgr.removeAll();
    EXPECT_EQ(take(), (std::vector<std::string>{"status 3 REMOVED", "status 10 REMOVED", "active 0"}));
    ASSERT_EQ(mgr.tasks.size(), 1u); // the running one waits for its worker
    EXPECT_EQ(mgr.tasks[0]->id, 7);
    std::vector<db::DownloadTask> rows;
    EXPECT_FALSE(DbUtil::getAll(rows));
}

TEST_F(DownloadMgrTest, CacheSweepSparesFilesOfOtherRunningTasks)
{
    dadezo::ModuleInfo a = moduleList[0], b = moduleList[1];
    auto taskA = mgr.createModuleTask(a), taskB = mgr.createModuleTask(b);
    EXPECT_EQ(taskB->id, taskA->id + 1);
    const fs::path tmp = tmpFolderPath;
    lmtest::writeFile(tmp / "dx9.zip.cache", "a");
    lmtest::writeFile(tmp / "oalinst.exe.cache", "b");
    lmtest::writeFile(tmp / "keep.exe", "c");
    EXPECT_TRUE(mgr.claimTarget(taskB->id, (tmp / "oalinst.exe").string()));
    EXPECT_FALSE(mgr.claimTarget(taskA->id, (tmp / "oalinst.exe").string()));
    mgr.delCache(taskA);
    EXPECT_FALSE(fs::exists(tmp / "dx9.zip.cache"));
    EXPECT_TRUE(fs::exists(tmp / "oalinst.exe.cache"));
    mgr.releaseTargets(taskB->id);
    mgr.delCache(taskA);
    EXPECT_FALSE(fs::exists(tmp / "oalinst.exe.cache"));
    EXPECT_TRUE(fs::exists(tmp / "keep.exe"));
}

// Every place an extraction stages: beside components (the data folder), emulators, and games in
// the game folder or in a library folder elsewhere (an earlier game folder).
TEST_F(DownloadMgrTest, TheStartSweepsExtractionLeftoversBesideEveryTarget)
{
    const fs::path games = root / "games", earlier = root / "earlier";
    db::Game old;
    old.id = 100008;
    old.save_menu = (earlier / "PS/100008").string();
    DbUtil::replace(old);
    const std::vector<fs::path> leftovers = {root / "data/.tmp.extract-a1B2c3",
                                             root / "data/Emulator/FC/.FCEUX.extract-Zz09Aa",
                                             games / "FC/.100001.extract-cccccc",
                                             earlier / "PS/.100008.extract-dddddd"};
    for (const auto &leftover : leftovers)
        lmtest::writeFile(leftover / "part.bin", "half");
    lmtest::writeFile(games / "FC/100001/Demo Quest.nes", "rom");

    DownloadMgr::sweepExtractionLeftovers(games.string());
    for (const auto &leftover : leftovers)
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
    EXPECT_TRUE(fs::exists(games / "FC/100001/Demo Quest.nes"));
    DownloadMgr::sweepExtractionLeftovers(""); // no game folder: the rest is still swept
}
