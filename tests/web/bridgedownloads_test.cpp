// The download slots: the list the page sees, the pause and resume controls, and the request of
// a game's download with its refusals and its pending request.
#include "eventwait.h"
#include "app/gamefolder.h"
#include "bridgefixture.h"
#include "download/downloadmgr.h"
#include "stubwindow.h"

#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class DownloadsTest : public BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        manager = std::make_unique<DownloadMgr>();
    }
    void TearDown() override
    {
        BridgeTest::TearDown(); // the workers are done before the manager goes
        manager.reset();
    }
    // A task holding one game item with one address of the given sizes.
    DownloadTaskPtr addTask(int64_t id, int32_t status, int32_t gameId, int64_t total = 0, int64_t received = 0,
                            int64_t cached = 0)
    {
        auto task = std::make_shared<DownloadTask>();
        task->id = id;
        task->name = "任务" + std::to_string(id);
        task->status = status;
        auto item = std::make_shared<tagDownloadTaskItem>();
        item->id = gameId;
        item->type = ITEM_GAME;
        item->typeId = gameId;
        item->urls.push_back({"http://h/f", total, received, cached});
        task->items.push_back(item);
        std::lock_guard lock(manager->taskMutex);
        manager->tasks.push_back(task);
        return task;
    }
    std::vector<int32_t> statuses()
    {
        std::vector<DownloadInfo> tasks;
        manager->getTasks(tasks);
        std::vector<int32_t> out;
        for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) // ascending ids
            out.push_back(it->status);
        return out;
    }
    void answerGame(const std::string &gameId)
    {
        onAction("gameinfo", R"({"status":1,"gameinfo":{"categoryshortname":"ACT","emulatorid":"120",)"
                             R"("emulatorshortname":"GBA","gameid":")" +
                                 gameId + R"(","gamename":"晶石传说","icon":"/i/5.png","size":"8M","needsize":1}})");
    }
    void answerUrls(const std::string &address)
    {
        onAction("downfile", R"({"status":1,"msg":"","filelist2":[],"fileurl2":"","volume":"0",)"
                             R"("fileurl":"http://h/5.zip","source_data":{"address":")" +
                                 address + R"(","share_name":"分享者"}})");
    }

    std::unique_ptr<DownloadMgr> manager;
};

TEST_F(DownloadsTest, DownloadListIsTheManagersSnapshotNewestFirst)
{
    QSignalSpy loaded(bridge.get(), &AppBridge::downloadsLoaded);
    bridge->loadDownloads();
    addTask(3, DOWNLOADING, 5, 1000, 250, 250)->title = "标题";
    addTask(4, FAILED, 6)->statusText = "网络错误";
    bridge->loadDownloads();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.at(0).at(0).toString(), "[]");
    EXPECT_EQ(loaded.at(1).at(0).toString(),
              QString::fromUtf8(
                  R"([{"downloaded":0,"id":4,"name":"任务4","progress":0,"reason":"网络错误","status":6,"tid":6,)"
                  R"("total":0,"type":1},{"downloaded":500,"id":3,"name":"标题","progress":50,"reason":"",)"
                  R"("status":3,"tid":5,"total":1000,"type":1}])"));

    manager.reset(); // no manager: an empty list, and the controls do nothing
    bridge->loadDownloads();
    EXPECT_EQ(loaded.at(2).at(0).toString(), "[]");
    bridge->pauseAllDownloads();
    bridge->resumeAllDownloads();
    bridge->pauseDownload(3);
}

// After a restart the page's list said a bare "Completed" for a game whose component is missing.
TEST_F(DownloadsTest, AFinishedTaskRestoredAtStartStillSaysWhatItLacks)
{
    db::Game game;
    game.id = 100007, game.name = "Moon Runner", game.emu_type = 125, game.installed = true;
    ASSERT_TRUE(DbUtil::replace(game));
    db::DownloadTask row; // as the download list stored it when the task finished
    row.id = 3, row.name = game.name, row.status = FINISHED, row.item_type = ITEM_GAME, row.tid = 100007;
    row.downloaded_size = row.total_size = 1000;
    row.status_text = "缺少组件 Demo Runtime（安装程序未通过签名校验）";
    ASSERT_TRUE(DbUtil::replace(row));

    manager.reset(); // the next start
    manager = std::make_unique<DownloadMgr>();
    manager->init();
    QSignalSpy loaded(bridge.get(), &AppBridge::downloadsLoaded);
    bridge->loadDownloads();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(),
              QString::fromUtf8(R"([{"downloaded":1000,"id":3,"name":"Moon Runner","progress":100,)"
                                R"("reason":"缺少组件 Demo Runtime（安装程序未通过签名校验）","status":7,)"
                                R"("tid":100007,"total":1000,"type":1}])"));
}

TEST_F(DownloadsTest, PauseAllAndResumeAllTouchOnlyTheirStatuses)
{
    for (int32_t status = 0; status <= 9; ++status)
        addTask(status + 1, status, 100 + status);
    bridge->pauseAllDownloads();
    EXPECT_EQ(statuses(), (std::vector<int32_t>{4, 4, 4, 4, 4, 4, 6, 7, 4, 9}));

    {
        std::lock_guard lock(manager->taskMutex);
        for (const auto &task : manager->tasks)
            task->status = static_cast<int32_t>(task->id - 1);
    }
    bridge->resumeAllDownloads();
    EXPECT_EQ(statuses(), (std::vector<int32_t>{0, 1, 2, 3, 0, 5, 0, 7, 8, 9}));

    bridge->pauseDownload(1);
    EXPECT_EQ(statuses()[0], PAUSE);
    bridge->resumeDownload(1);
    EXPECT_EQ(statuses()[0], IDLE);
    bridge->removeDownload(2); // no worker holds it: it leaves the list at once
    EXPECT_EQ(statuses(), (std::vector<int32_t>{0, 2, 3, 0, 5, 0, 7, 8, 9}));
}

TEST_F(DownloadsTest, RequestShowsTheSourceUnlessTheGameIsInTheList)
{
    QSignalSpy ready(bridge.get(), &AppBridge::downloadSourceReady);
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    appConfig->Lang = 2;
    addTask(1, FAILED, 5);
    addTask(2, PAUSE, 6);
    addTask(3, FINISHED, 7);
    answerGame("7");
    answerUrls("https://source.example/7");

    bridge->requestDownload(5); // failed task: still in the list, refused before the portal
    bridge->requestDownload(6);
    LM_TRY_EQ(failed.size(), 2);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Already in download list");
    EXPECT_EQ(failed.at(1).at(0).toString(), "Already in download list");
    EXPECT_EQ(clientCalls("gameinfo"), 0);

    bridge->requestDownload(7); // finished: a new download
    LM_TRY_EQ(ready.size(), 1);
    EXPECT_EQ(ready.at(0).at(0).toString(),
              QString::fromUtf8(R"({"address":"https://source.example/7","gameName":"晶石传说","icon":"/i/5.png",)"
                                R"("shareName":"分享者","size":"8M"})"));
    EXPECT_EQ(bridge->pendingGame.id, 7);
    EXPECT_EQ(bridge->pendingDownloadUrl.fileurl.value_or(""), "http://h/5.zip");

    // The record names a game that is in the list under the id it really has.
    answerGame("6");
    bridge->requestDownload(66);
    LM_TRY_EQ(failed.size(), 3);
    EXPECT_EQ(failed.at(2).at(0).toString(), "Already in download list");
    EXPECT_EQ(bridge->pendingGame.id, 7);

    // Portal failures carry the portal's message; the pending request stays.
    answerGame("8");
    onAction("downfile", R"({"status":-2,"msg":"请先登录"})");
    bridge->requestDownload(8);
    LM_TRY_EQ(failed.size(), 4);
    EXPECT_EQ(failed.at(3).at(0).toString(), QString::fromUtf8("请先登录"));
    onAction("gameinfo", R"({"status":0,"msg":"不存在"})");
    bridge->requestDownload(9);
    LM_TRY_EQ(failed.size(), 5);
    EXPECT_EQ(failed.at(4).at(0).toString(), QString::fromUtf8("不存在"));
    EXPECT_EQ(bridge->pendingGame.id, 7);

    // A record whose id is no number: the conversion's exception becomes a failure.
    answerGame("abc");
    bridge->requestDownload(10);
    LM_TRY_EQ(failed.size(), 6);
    EXPECT_TRUE(failed.at(5).at(0).toString().startsWith("Download request error: ")) << failed.at(5).at(0).toString().toStdString();
    EXPECT_EQ(log.matching("error requestDownload exception:").size(), 1u);
    EXPECT_EQ(ready.size(), 1);
}

TEST_F(DownloadsTest, TheLaterAnswerIsPendingAndCancelDropsIt)
{
    QSignalSpy ready(bridge.get(), &AppBridge::downloadSourceReady);
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    QSignalSpy started(bridge.get(), &AppBridge::downloadStarted);
    bridge->confirmDownload(); // nothing pending: nothing happens
    answerGame("11");
    answerUrls("a");
    bridge->requestDownload(11);
    LM_TRY_EQ(ready.size(), 1);
    answerGame("12");
    answerUrls("b");
    bridge->requestDownload(12);
    LM_TRY_EQ(ready.size(), 2);
    EXPECT_EQ(bridge->pendingGame.id, 12);
    EXPECT_EQ(bridge->pendingDownloadUrl.source_data.address, "b");

    bridge->cancelDownload();
    EXPECT_EQ(bridge->pendingGame.id, 0);
    bridge->confirmDownload();
    QTest::qWait(20);
    EXPECT_EQ(failed.size() + started.size(), 0);
}

TEST_F(DownloadsTest, ConfirmationQueuesThePendingGameOnceThroughTheWindowsRoad)
{
    QSignalSpy ready(bridge.get(), &AppBridge::downloadSourceReady);
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    QSignalSpy started(bridge.get(), &AppBridge::downloadStarted);
    appConfig->Lang = 2;
    answerUrls("a");
    answerGame("21");
    bridge->requestDownload(21);
    LM_TRY_EQ(ready.size(), 1);

    // No main window: nothing happens and the request stays pending.
    bridge->confirmDownload();
    EXPECT_EQ(bridge->pendingGame.id, 21);
    EXPECT_EQ(failed.size() + started.size(), 0);

    StubWindow window;
    setWindowControl(&window);
    bridge->confirmDownload();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.at(0).at(0).toInt(), 21);
    EXPECT_EQ(bridge->pendingGame.id, 0);
    EXPECT_TRUE(manager->isItemQueued(ITEM_GAME, 21));
    db::Game stored;
    EXPECT_TRUE(DbUtil::getById(int64_t{21}, stored)); // the road wrote the row
    bridge->confirmDownload(); // nothing pending any more
    EXPECT_EQ(started.size(), 1);

    // Queued meanwhile (another road): refused at confirmation, the request dropped.
    answerGame("22");
    bridge->requestDownload(22);
    LM_TRY_EQ(ready.size(), 2);
    addTask(90, PAUSE, 22);
    bridge->confirmDownload();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Already in download list");
    EXPECT_EQ(bridge->pendingGame.id, 0);

    // Addresses the road cannot use: the road's failure.
    onAction("downfile", R"({"status":1,"msg":"","filelist2":[],"fileurl2":"","volume":"0","fileurl":"",)"
                         R"("source_data":{"address":"a","share_name":"s"}})");
    answerGame("23");
    bridge->requestDownload(23);
    LM_TRY_EQ(ready.size(), 3);
    bridge->confirmDownload();
    setWindowControl(nullptr);
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed.at(1).at(0).toString(), "Failed to get download URL");
    EXPECT_FALSE(manager->isItemQueued(ITEM_GAME, 23));
    EXPECT_EQ(started.size(), 1);
}

// While the stored game folder cannot be used, a download is refused with the folder's reason and
// nothing is written: the request before the portal is asked, the confirmation (the folder went
// after the request) with the request still pending, so it goes through once the folder is back.
TEST_F(DownloadsTest, AGameFolderThatCannotBeUsedRefusesTheDownload)
{
    QSignalSpy ready(bridge.get(), &AppBridge::downloadSourceReady);
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    QSignalSpy started(bridge.get(), &AppBridge::downloadStarted);
    StubWindow window;
    setWindowControl(&window);
    answerUrls("a");
    answerGame("31");
    const std::string home = std::getenv("HOME");
    const fs::path plain = lmtest::makeTempDir("plain") / "file";
    std::ofstream(plain) << "x";
    const struct {
        const char *name;
        std::string folder;
        GameFolder::Verdict verdict;
    } cases[] = {
        {"the home folder", home, GameFolder::Verdict::Protected},
        {"below a plain file", (plain / "Games").string(), GameFolder::Verdict::CannotCreate},
    };
    int refusals = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        appConfig->update([&](AppSettings &s) { s.RomPath = c.folder; });
        bridge->requestDownload(31);
        ++refusals;
        LM_TRY_EQ(failed.size(), refusals);
        EXPECT_EQ(failed.back().at(0).toString(), GameFolder::problemText(c.verdict));
        EXPECT_TRUE(clientCalls().empty()); // the portal was not asked
        EXPECT_EQ(bridge->pendingGame.id, 0);
    }

    appConfig->update([&](AppSettings &s) { s.RomPath = romPath.string(); });
    bridge->requestDownload(31);
    LM_TRY_EQ(ready.size(), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        appConfig->update([&](AppSettings &s) { s.RomPath = c.folder; });
        bridge->confirmDownload();
        ++refusals;
        ASSERT_EQ(failed.size(), refusals);
        EXPECT_EQ(failed.back().at(0).toString(), GameFolder::problemText(c.verdict));
        EXPECT_EQ(bridge->pendingGame.id, 31);
    }
    EXPECT_FALSE(manager->isItemQueued(ITEM_GAME, 31));
    db::Game stored;
    EXPECT_FALSE(DbUtil::getById(int64_t{31}, stored));
    for (const char *made : {"LocalGame", "GBA"})
        EXPECT_FALSE(fs::exists(fs::path(home) / made)) << made;

    appConfig->update([&](AppSettings &s) { s.RomPath = romPath.string(); });
    bridge->confirmDownload();
    setWindowControl(nullptr);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(manager->isItemQueued(ITEM_GAME, 31));
    EXPECT_EQ(appConfig->snapshot().RomPath, romPath.string());
}

// A game task writes below the game folder: while that folder cannot be used its resume is
// refused with the folder's reason; other tasks go on.
TEST_F(DownloadsTest, AGameTaskWaitsWhileTheGameFolderCannotBeUsed)
{
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    addTask(1, PAUSE, 5);
    addTask(2, FAILED, 6);
    addTask(3, PAUSE, 7)->items.front()->type = ITEM_EMULATOR;
    appConfig->update([](AppSettings &s) { s.RomPath = std::getenv("HOME"); });

    bridge->resumeDownload(1);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.back().at(0).toString(), GameFolder::problemText(GameFolder::Verdict::Protected));
    bridge->resumeAllDownloads();
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed.back().at(0).toString(), GameFolder::problemText(GameFolder::Verdict::Protected));
    EXPECT_EQ(statuses(), (std::vector<int32_t>{PAUSE, FAILED, IDLE}));

    appConfig->update([&](AppSettings &s) { s.RomPath = romPath.string(); });
    bridge->resumeAllDownloads();
    EXPECT_EQ(statuses(), (std::vector<int32_t>{IDLE, IDLE, IDLE}));
    EXPECT_EQ(failed.size(), 2);
}

TEST_F(DownloadsTest, ABridgeGoneDuringTheRequestGetsNothing)
{
    answerGame("13");
    answerUrls("a");
    AppBridge *doomed = new AppBridge;
    doomed->requestDownload(13);
    delete doomed;
    pool.waitForDone();
    QTest::qWait(20); // a queued answer would run now
    EXPECT_EQ(clientCalls("downfile"), 1); // the work itself finished
}

} // namespace
