// The download roads: what each press queues, writes and shows.
#include "app/downloadroads.h"

#include "app/gamefolder.h"
#include "db/dbutil.h"
#include "download/moduleutil.h"
#include "portal/portalurls.h"
#include "roadfixture.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace {

using nlohmann::json;

// The portal's addresses of a game: one file, or nothing usable.
std::string addresses(const std::string &base, bool usable)
{
    // The reply keeps status 1 and the source data in both forms; with usable false it lacks
    // filelist and fileurl, which the "no usable address" case expects to end in a toast and no
    // task.
    json j = {{"filelist2", json::array()},
              {"fileurl2", ""},
              {"msg", "ok"},
              {"source_data", {{"address", "来源：演示"}, {"share_name", "小明"}}},
              {"status", 1},
              {"volume", "0"}};
    if (usable) {
        // A usable reply names one file twice, directly under the base and under "/mirror", and
        // the confirmed-source test expects both back as the item's urls.
        j["filelist"] = {base + "/files/g.zip"};
        j["fileurl"] = base + "/mirror/files/g.zip";
    }
    return j.dump();
}

class DownloadRoadsTest : public RoadFixture
{
protected:
    // Records the source dialogs shown and answers them.
    void answerSource(bool accept)
    {
        // Replaces the confirmation seam for the rest of the test: each call records the share
        // name and game id, and `accept` stands for the user's answer.
        dialogSeams().confirmSource = [this, accept](const dadezo::DownloadUrl &urls, const db::Game &game) {
            sources.push_back({urls.source_data.share_name, game.id});
            return accept;
        };
    }
    // Every dialog shown since the fixture was built, in order; nothing clears it, so a count of
    // it covers the whole test.
    std::vector<std::pair<std::string, int64_t>> sources;
};

// Items of a task as "type:typeId:finished".
std::vector<std::string> itemsOf(const DownloadTaskPtr &task)
{
    // Each item is written as type, id and state, for example "2:9129:done" for a finished item of
    // type 2 with id 9129.
    std::vector<std::string> out;
    for (const auto &item : task->items)
        out.push_back(std::to_string(item->type) + ":" + std::to_string(item->typeId) + ":" +
                      (item->finished ? "done" : "todo"));
    return out;
}

} // namespace

TEST_F(DownloadRoadsTest, TaskIconFollowsTheResourceRule)
{
    // The cases show the rule: an icon starting with ":/" is kept as it is, and any other icon,
    // the empty one and a lone ":" among them, is appended to the image host as written.
    const std::string base = portalUrls().imageHost;
    const struct {
        const char *icon;
        std::string expected;
    } cases[] = {
        {":/icon/lumora.png", ":/icon/lumora.png"},
        {"/a.png", base + "/a.png"},
        {"", base},
        {":", base + ":"},
        {"icons/x.png", base + "icons/x.png"}, // no separator is added
    };
    // The icon is streamed into the failure message so that a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(DownloadRoads::gameTaskIcon(c.icon), c.expected) << c.icon;
}

TEST_F(DownloadRoadsTest, ConfirmedSourceHandsTheTaskToTheButton)
{
    // Every POST to "/clientapi/" gets the usable reply, so the game has two addresses.
    portal.answer("POST", "/clientapi/", lmtest::reply(200, addresses(portal.baseUrl(), true)));
    answerSource(true);
    // With the counter at 41 the new task is expected to take the next id, 42.
    mgr.lastTaskId = 41;
    db::Game game = gameRow(1000007, 129);
    game.icon = ":/icon/lumora.png";
    FakeButton button;
    DownloadRoads::downloadGame(game, &button);

    EXPECT_EQ(sources, (std::vector<std::pair<std::string, int64_t>>{{"小明", 1000007}}));
    // One overlay was shown while the portal was asked, and it was removed before the source
    // dialog came up.
    EXPECT_EQ(window.overlays, 1);
    EXPECT_EQ(window.overlaysRemoved, 1); // gone before the dialog showed
    ASSERT_EQ(button.started.size(), 1u);
    const DownloadTaskPtr task = button.started[0];
    EXPECT_EQ(task->id, 42);
    EXPECT_EQ(task->name, "Game 1000007");
    EXPECT_EQ(task->icon, ":/icon/lumora.png");
    // One item of type 1 for the game's id, not finished yet.
    EXPECT_EQ(itemsOf(task), (std::vector<std::string>{"1:1000007:todo"}));
    std::set<std::string> urls; // the engine shuffles the mirrors
    for (const auto &u : task->items[0]->urls)
        urls.insert(u.url);
    EXPECT_EQ(urls, (std::set<std::string>{portal.baseUrl() + "/files/g.zip", portal.baseUrl() + "/mirror/files/g.zip"}));
    EXPECT_EQ(tasks(), std::vector<DownloadTaskPtr>{task});
    db::Game stored;
    // The confirmed download writes the game's row into the library.
    EXPECT_TRUE(DbUtil::getById(int64_t{1000007}, stored));
    EXPECT_TRUE(takeToasts().empty());

    // The card went away while the dialog was open: the confirmed download still happens.
    auto gone = std::make_unique<FakeButton>();
    // This seam destroys the button while the dialog is open, so no button is left to hand the
    // task to.
    dialogSeams().confirmSource = [&gone](const dadezo::DownloadUrl &, const db::Game &) {
        gone.reset();
        return true;
    };
    DownloadRoads::downloadGame(gameRow(1000008, 129), gone.get());
    // The task still enters the list with the next id, 43, and stays idle.
    ASSERT_EQ(tasks().size(), 2u);
    EXPECT_EQ(tasks()[1]->id, 43);
    EXPECT_EQ(tasks()[1]->status, IDLE);
}

TEST_F(DownloadRoadsTest, GameDownloadsThatStopOnTheWay)
{
    const struct {
        const char *name;
        int type;                         // origin of the game
        lmtest::FixtureAnswer answer;     // the portal's addresses
        bool accept;                      // the source dialog
        std::vector<Toast> toasts;
        bool rowWritten;
        int idsUsed;
        // An empty path makes the loop store a usable folder under root instead.
        std::string romPath = {}; // the stored game folder; empty: a usable one
    } cases[] = {
        {"imported game", 2, lmtest::reply(200, "{}"), true, {{3, "操作失败（1000009）"}}, false, 0},
        {"portal refuses", 1, lmtest::reply(200, R"({"status":0,"msg":"请登录"})"), true, {{3, "请登录"}}, true, 1},
        {"source cancelled", 1, lmtest::reply(200, addresses(portal.baseUrl(), true)), false, {}, true, 1},
        {"no usable address", 1, lmtest::reply(200, addresses(portal.baseUrl(), false)), true,
         {{3, "获取下载地址失败"}}, true, 1},
        // While the stored game folder cannot be used nothing is written and the settings ask.
        {"game folder inside the data folder's tmp", 1, lmtest::reply(200, addresses(portal.baseUrl(), true)), true,
         {{3, GameFolder::problemText(GameFolder::Verdict::Protected)}}, false, 0, tmpFolderPath + "/Games"},
        {"game folder that cannot be made", 1, lmtest::reply(200, addresses(portal.baseUrl(), true)), true,
         {{3, GameFolder::problemText(GameFolder::Verdict::CannotCreate)}}, false, 0, (root / "plain/Games").string()},
    };
    // A plain file named "plain", so that "plain/Games" below it cannot be made, which gives the
    // CannotCreate case.
    std::ofstream(root / "plain") << "x";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores its own game folder, so a refused folder from one case does not carry
        // into the next.
        settings->update([&](AppSettings &s) { s.RomPath = c.romPath.empty() ? (root / "roms").string() : c.romPath; });
        int asked = 0;
        // Counts how often the settings are opened; only the two folder cases expect one opening.
        dialogSeams().openSettings = [&asked] { ++asked; };
        // Rows of earlier cases are removed so that rowWritten checks this case alone.
        DbUtil::removeAll<db::Game>();
        // A new cache folder per case, so no case starts with responses stored by the one before.
        ResponseCache::setFolderForTesting(lmtest::makeTempDir("cache"));
        portal.answer("POST", "/clientapi/", c.answer);
        answerSource(c.accept);
        db::Game game = gameRow(1000009, 125);
        game.type = c.type;
        // The counter is read before the press so that idsUsed is the difference: each portal game
        // that gets past the folder check takes one id and writes its row even when it stops
        // later.
        const int64_t before = mgr.lastTaskId;
        const int overlaysBefore = window.overlays;
        FakeButton button;
        DownloadRoads::downloadGame(game, &button);
        EXPECT_EQ(takeToasts(), c.toasts);
        EXPECT_TRUE(button.started.empty());
        EXPECT_TRUE(tasks().empty());
        EXPECT_EQ(DbUtil::getById(int64_t{1000009}, game), c.rowWritten);
        EXPECT_EQ(mgr.lastTaskId - before, c.idsUsed);
        // Whichever step stopped the download, every overlay shown was removed again.
        EXPECT_EQ(window.overlays, window.overlaysRemoved);
        EXPECT_EQ(asked, c.romPath.empty() ? 0 : 1);
        if (!c.romPath.empty()) {
            // A refused folder is not created, no overlay was shown, and the stored folder setting
            // is left as it was.
            EXPECT_FALSE(std::filesystem::exists(c.romPath));
            EXPECT_EQ(window.overlays, overlaysBefore); // the portal was not asked
            EXPECT_EQ(settings->snapshot().RomPath, c.romPath);
        }
    }
}

TEST_F(DownloadRoadsTest, WebDownloadQueuesOrLogsWhy)
{
    dadezo::DownloadUrl urls;
    // Volume "0", an empty filelist and no fileurl give no address: the call returns false and
    // logs fileurl empty and filelist=0, yet the game's row is stored.
    urls.volume = "0";
    urls.filelist = std::vector<std::string>{};
    LogCapture log;
    const db::Game game = gameRow(1000010, 125);
    EXPECT_FALSE(DownloadRoads::startWebDownload(game, urls));
    EXPECT_EQ(log.matching("startWebDownload empty urls. gameId=1000010 volume='0' fileurl= filelist=0").size(), 1u);
    db::Game stored;
    EXPECT_TRUE(DbUtil::getById(int64_t{1000010}, stored));
    EXPECT_TRUE(tasks().empty());

    // One fileurl is enough for a task, idle, with a single unfinished item for the game.
    urls.fileurl = "http://files/g.zip";
    EXPECT_TRUE(DownloadRoads::startWebDownload(game, urls));
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(tasks()[0]->status, IDLE);
    EXPECT_EQ(itemsOf(tasks()[0]), (std::vector<std::string>{"1:1000010:todo"}));

    // The id the counter gives next is taken already: the manager refuses.
    auto squatter = std::make_shared<DownloadTask>();
    // A task already holding the id the counter hands out next makes insertTask refuse the new
    // one; the call returns false and logs that id without a toast.
    squatter->id = mgr.lastTaskId + 1;
    ASSERT_TRUE(mgr.insertTask(squatter));
    EXPECT_FALSE(DownloadRoads::startWebDownload(gameRow(1000011, 125), urls));
    EXPECT_EQ(log.matching("startWebDownload insertTask failed. id=" + std::to_string(squatter->id)).size(), 1u);
    EXPECT_TRUE(takeToasts().empty());
}

TEST_F(DownloadRoadsTest, EmulatorOfAGameIsQueuedOnceWhileItsTaskLives)
{
    // The emulator for platform 125 is in the library but not installed, so the press queues it as
    // one item of type 2.
    ASSERT_TRUE(DbUtil::replace(emulatorRow(125, false)));
    const db::Game game = gameRow(1000012, 125);
    FakeButton button;
    DownloadRoads::downloadEmulatorOfGame(game, &button);
    ASSERT_EQ(button.started.size(), 1u);
    EXPECT_EQ(itemsOf(tasks()[0]), (std::vector<std::string>{"2:9125:todo"}));
    EXPECT_EQ(tasks()[0]->name, "Emu125");
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "下载模拟器中"}}));

    // A second press while it downloads: a notice and no second task.
    {
        // The status is changed under the manager's task lock, as the other status changes in this
        // test are.
        std::lock_guard lock(mgr.taskMutex);
        tasks()[0]->status = DOWNLOADING;
    }
    // A press without a button is allowed; while the task is DOWNLOADING it only gives the notice.
    DownloadRoads::downloadEmulatorOfGame(game, nullptr);
    EXPECT_EQ(tasks().size(), 1u);
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "已存在模拟器下载任务"}}));

    // Once it failed, the game's road makes a new task (even where the card's button refuses
    // it), while the page's road only logs.
    {
        std::lock_guard lock(mgr.taskMutex);
        tasks()[0]->status = FAILED;
    }
    LogCapture log;
    // With the task FAILED the page's road still only logs the skip, while the game's road below
    // makes a second task, idle, even with a button that refuses it.
    DownloadRoads::webDownloadEmulator(125);
    EXPECT_EQ(tasks().size(), 1u);
    EXPECT_EQ(log.matching("emulator 9125 already in download list, skip").size(), 1u);
    FakeButton refusing;
    refusing.refuse = true;
    DownloadRoads::downloadEmulatorOfGame(game, &refusing);
    ASSERT_EQ(tasks().size(), 2u);
    EXPECT_EQ(tasks()[1]->status, IDLE);
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "下载模拟器中"}}));
}

TEST_F(DownloadRoadsTest, InstalledEmulatorLackingAComponentFetchesOnlyTheComponent)
{
    // The installed emulator for 129 lists component "1", which is module 1 here, so the task
    // carries the emulator item already done and only the component item to fetch.
    moduleList = {lmtest::module(1, "Demo Runtime", std::string("Demo Runtime .*"))};
    ASSERT_TRUE(DbUtil::replace(emulatorRow(129, true, {"1"})));
    DownloadRoads::downloadEmulatorOfGame(gameRow(1000013, 129), nullptr);
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(itemsOf(tasks()[0]), (std::vector<std::string>{"2:9129:done", "4:1:todo"}));
    EXPECT_EQ(tasks()[0]->status, IDLE);
}

TEST_F(DownloadRoadsTest, APlatformWithoutEmulatorQueuesNothing)
{
    LogCapture log;
    // Platform 131 has no emulator row: no task, no id taken, a toast of kind 3 and a log line.
    DownloadRoads::downloadEmulatorOfGame(gameRow(1000014, 131), nullptr);
    EXPECT_TRUE(tasks().empty());
    EXPECT_EQ(mgr.lastTaskId, 0);
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{3, "未找到该游戏的模拟器"}}));
    EXPECT_EQ(log.matching("no emulator for platform 131 of game 1000014").size(), 1u);
    // The page's road for the same platform stays silent: no task and no toast.
    DownloadRoads::webDownloadEmulator(131);
    EXPECT_TRUE(tasks().empty());
    EXPECT_TRUE(takeToasts().empty());
}

TEST_F(DownloadRoadsTest, PageEmulatorAndComponentRequests)
{
    moduleList = {lmtest::module(1, "Demo Runtime", std::string("Demo Runtime .*")),
                  lmtest::module(2, "Old Runtime", std::string("Old Runtime .*"))};
    // Module 2 counts as installed; the emulator for 125 is installed and the one for 129 is not.
    ModuleUtil::markInstalled(2);
    ASSERT_TRUE(DbUtil::replace(emulatorRow(125, true)));
    ASSERT_TRUE(DbUtil::replace(emulatorRow(129, false)));
    LogCapture log;

    DownloadRoads::webDownloadEmulator(125); // installed, nothing missing
    EXPECT_TRUE(tasks().empty());
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "已安装"}}));
    EXPECT_EQ(log.matching("emulator Emu125 already installed, skip download").size(), 1u);

    DownloadRoads::webDownloadEmulator(129);
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(itemsOf(tasks()[0]), (std::vector<std::string>{"2:9129:todo"}));

    // An installed module gives the same toast as an installed emulator; an id not in the list
    // gives neither a task nor a toast.
    DownloadRoads::webInstallModule(2); // installed
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "已安装"}}));
    DownloadRoads::webInstallModule(7); // not in the list
    DownloadRoads::webInstallModule(1);
    // The first request for module 1 queued a task named after the module; the second finds it in
    // the list and only logs.
    DownloadRoads::webInstallModule(1); // in the list now: log only
    ASSERT_EQ(tasks().size(), 2u);
    EXPECT_EQ(itemsOf(tasks()[1]), (std::vector<std::string>{"4:1:todo"}));
    EXPECT_EQ(tasks()[1]->name, "Demo Runtime");
    EXPECT_EQ(log.matching("module 1 already in download list, skip").size(), 1u);
    EXPECT_TRUE(takeToasts().empty());
}

TEST_F(DownloadRoadsTest, ButtonPressDownloadsOrLaunchesByState)
{
    portal.answer("POST", "/clientapi/", lmtest::reply(200, addresses(portal.baseUrl(), true)));
    // Every source dialog is cancelled, so no case here ends in a task.
    answerSource(false);
    // The library's row wins over the card's copy: the stored game is imported.
    db::Game stored = gameRow(1000015, 125);
    stored.type = 2;
    ASSERT_TRUE(DbUtil::replace(stored));
    db::Game card = gameRow(1000015, 125);

    const struct {
        const char *name;
        int state;
        int64_t taskId;
        std::vector<Toast> toasts;
    } cases[] = {
        {"get", TaskButton::kStateGet, 0, {{3, "操作失败（1000015）"}}},
        {"get with a task bound", TaskButton::kStateGet, 5, {}},
        {"launch: emulator missing", TaskButton::kStateLaunch, 0, {{3, "未找到该游戏的模拟器"}}},
        {"downloading", 2, 5, {}},
        {"retry", 6, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeButton button(c.state);
        button.taskId = c.taskId;
        DownloadRoads::onGameButtonClicked(card, &button);
        EXPECT_EQ(takeToasts(), c.toasts);
    }
    // Without a library row the card's record is downloaded.
    ASSERT_TRUE(DbUtil::remove<db::Game>(1000015));
    FakeButton button;
    DownloadRoads::onGameButtonClicked(card, &button);
    EXPECT_EQ(sources.size(), 1u);
}
