#include "corekit/fileutil.h"
#include "db/gamefolder.h"
#include "db/gameutil.h"
#include "download/scheduler.h"
#include "download/taskpipeline.h"
#include "download/ziputil.h"
#include "downloadenv.h"
#include "logcapture.h"
#include "portal/lmhttp.h"
#include "portaltest.h"
#include "utils/apppaths.h"
#include "utils/handler.h"
#include "zipbuilder.h"

#include <QCoreApplication>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace fs = std::filesystem;
using lmtest::reply;

namespace {

// A local portal that also serves the files, a library of the test's own, and a pipeline whose
// pauses are short and whose component installer is scripted.
class TaskPipelineTest : public PortalTest {
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        root = lmtest::makeDownloadEnv();
        ASSERT_FALSE(root.empty());
        handlerInstance = &handler;
        QObject::connect(&mgr, &DownloadMgr::taskStatusChanged, [this](DownloadInfo i) {
            reports.push_back(std::string(statusName(i.status)) +
                              (i.statusText.empty() ? "" : " " + i.statusText));
        });
        QObject::connect(&mgr, &DownloadMgr::dbGameFinished,
                         [this](uint64_t id) { reports.push_back("game " + std::to_string(id)); });
        PipelineHooks hooks;
        hooks.probePause = hooks.claimPause = std::chrono::milliseconds(1);
        hooks.installModule = [this](const dadezo::ModuleInfo &, InstallerProblem &problem) {
            problem = installerProblem;
            ++installs;
            maxInstalling = std::max(maxInstalling.load(), ++installing);
            std::this_thread::sleep_for(installerTime);
            --installing;
            return installerOk;
        };
        pipeline = std::make_unique<TaskPipeline>(mgr, hooks);
    }
    void TearDown() override
    {
        handlerInstance = nullptr;
        PortalTest::TearDown();
    }
    std::string url(const std::string &path) const { return portal.baseUrl() + path; }
    // A game of the platform whose folder is below the test's root.
    db::Game addGame(int64_t id, int32_t platform)
    {
        db::Game g;
        g.id = id;
        g.name = "game" + std::to_string(id);
        g.emu_type = platform;
        g.save_menu = (root / "Games/roms" / std::to_string(id)).string();
        EXPECT_TRUE(DbUtil::replace(g));
        return g;
    }
    DownloadTaskPtr task(std::vector<DownloadTaskItemPtr> items, int64_t id = 1)
    {
        auto t = std::make_shared<DownloadTask>();
        t->id = id;
        t->name = "task" + std::to_string(id);
        t->items = std::move(items);
        std::lock_guard lock(mgr.taskMutex);
        mgr.tasks.push_back(t);
        return t;
    }
    // The portal's answer with these single-file addresses (or volumes).
    static std::string addresses(const std::vector<std::string> &files, const std::string &volumes = "")
    {
        nlohmann::json j{{"filelist", files},
                         {"filelist2", nlohmann::json::array()},
                         {"fileurl2", ""},
                         {"msg", "ok"},
                         {"source_data", {{"address", ""}, {"share_name", ""}}},
                         {"status", 1},
                         {"volume", volumes.empty() ? "0" : "2"},
                         {"volumeurl", volumes}};
        return j.dump();
    }
    void answerAddresses(const std::vector<std::string> &files, const std::string &volumes = "")
    {
        portal.answer("POST", "/clientapi/", reply(200, addresses(files, volumes)));
    }
    // Runs the pipeline on a worker, as the scheduler does, and delivers the reports.
    bool run(const DownloadTaskPtr &t)
    {
        bool ok = false;
        std::thread worker([&] { ok = pipeline->doDownloadTask(t); });
        worker.join();
        mgr.releaseTargets(t->id); // as the end of a worker's run does
        QCoreApplication::processEvents();
        // Progress reports come once a second: one DOWNLOADING stands for a run of them.
        reports.erase(std::unique(reports.begin(), reports.end()), reports.end());
        return ok;
    }
    std::pair<int32_t, std::string> state(const DownloadTaskPtr &t)
    {
        std::lock_guard lock(mgr.taskMutex);
        return {t->status, t->statusText};
    }

    fs::path root;
    Handler handler;
    DownloadMgr mgr;
    std::unique_ptr<TaskPipeline> pipeline;
    std::vector<std::string> reports;
    bool installerOk = true;
    InstallerProblem installerProblem;
    std::atomic_int installs{0}, installing{0}, maxInstalling{0};
    std::chrono::milliseconds installerTime{0};
};

const std::string kRom = std::string(3000, 'r');

} // namespace

TEST_F(TaskPipelineTest, ExpiredAddressesAreRefreshedAndTheGameIsInstalled)
{
    const db::Game g = addGame(1000001, 129); // PSP: an archive to extract
    const std::string archive = lmtest::zipBytes({{"game.iso", kRom}});
    portal.serveFile("/files/game.zip", archive);
    // A dead list waits in the response cache; the refresh must not take it from there.
    answerAddresses({url("/gone/game.zip")});
    dadezo::DownloadUrl cached;
    ASSERT_EQ(LMHttp::getDownloadUrl(1000001, cached), 1);
    answerAddresses({url("/files/game.zip")});

    auto item = DownloadMgr::makeGameItem(g);
    item->urls = {{url("/expired/game.zip")}};
    auto t = task({item});
    ASSERT_TRUE(run(t));

    EXPECT_EQ(state(t), (std::pair<int32_t, std::string>{FINISHED, ""}));
    EXPECT_EQ(reports, (std::vector<std::string>{"READY", "READY_OK", "DOWNLOADING", "UNZIPING",
                                                 "game 1000001", "DOWNLOADING", "FINISHED"}));
    db::Game stored;
    ASSERT_TRUE(DbUtil::getById(int64_t{1000001}, stored));
    EXPECT_TRUE(stored.installed);
    EXPECT_GT(stored.update_time, 0);
    EXPECT_EQ(stored.filenames, std::vector<std::string>{"game.iso"});
    EXPECT_TRUE(fs::exists(fs::path(g.save_menu) / "game.iso"));
    EXPECT_FALSE(fs::exists(fs::path(g.save_menu) / "1000001.zip")); // the archive is gone
    EXPECT_TRUE(item->finished);
}

// A game archive that unpacks to more than the disk can spare: the task fails for good with a
// reason the user understands, keeps the archive and leaves nothing beside the game's folder.
TEST_F(TaskPipelineTest, AnArchiveBombFailsTheTaskBeforeTheDiskFills)
{
    struct Reset {
        ~Reset() { ZipUtil::setFreeSpaceProbe({}); }
    } reset;
    ZipUtil::setFreeSpaceProbe([](const std::string &) { return std::optional<uint64_t>(260ull << 20); });
    const db::Game g = addGame(1000009, 129);
    const fs::path bomb = root / "bomb.zip";
    ASSERT_TRUE(lmtest::writeZeroBomb(bomb, {{"game.iso", 64ull << 20}}));
    portal.serveFile("/files/bomb.zip", lmtest::readFile(bomb));
    auto item = DownloadMgr::makeGameItem(g);
    item->urls = {{url("/files/bomb.zip")}};
    auto t = task({item});
    EXPECT_FALSE(run(t));

    EXPECT_EQ(state(t), (std::pair<int32_t, std::string>{FAILED, "磁盘空间不足"}));
    EXPECT_FALSE(DownloadScheduler::isRetryable(state(t).second));
    const fs::path folder = g.save_menu;
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(folder.parent_path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{folder.filename().string()});
    EXPECT_FALSE(fs::exists(folder / "game.iso"));
    EXPECT_EQ(fs::file_size(folder / "1000009.zip"), fs::file_size(bomb)); // kept
}

TEST_F(TaskPipelineTest, TheFirstMirrorThatAnswersIsTheOneFetched)
{
    const db::Game g = addGame(1000002, 121); // kept as downloaded
    portal.answer("GET", "/m1/g.zip", reply(404, "no"));
    portal.serveFile("/m2/g.zip", kRom);
    portal.serveFile("/m3/g.zip", kRom);
    auto item = DownloadMgr::makeGameItem(g);
    item->urls = {{url("/m1/g.zip")}, {url("/m2/g.zip")}, {url("/m3/g.zip")}};
    auto t = task({item});
    ASSERT_TRUE(run(t));
    EXPECT_EQ(portal.requests("GET", "/m2/g.zip").size(), 1u);
    EXPECT_EQ(portal.hits("GET", "/m3/g.zip"), 0); // not even asked
    ASSERT_EQ(item->urls.size(), 1u);
    EXPECT_EQ(item->urls[0].url, url("/m2/g.zip"));
    EXPECT_EQ(item->urls[0].totalSize, static_cast<int64_t>(kRom.size()));
    EXPECT_EQ(portal.hits("POST", "/clientapi/"), 0); // no refresh needed
}

TEST_F(TaskPipelineTest, SizeProbeFailuresGiveTheirTexts)
{
    lmtest::FixtureAnswer ok = reply(200, "x", "application/octet-stream");
    lmtest::FixtureAnswer toClosedPort;
    toClosedPort.redirectTo = "http://127.0.0.1:1/closed";
    struct Case {
        const char *what;
        std::vector<lmtest::FixtureAnswer> answers; // the answer check, then three probes
        std::string text;
    } cases[] = {
        {"404",
         {ok, reply(404, "no"), reply(404, "no"), reply(404, "no")},
         httplib::to_string(httplib::Error::Success) + "(404)"},
        {"503", {ok, reply(503, "busy")}, "网络异常"},
        {"refused", {ok, toClosedPort}, "网络异常"},
    };
    int64_t id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "/probe/" + std::to_string(++id);
        portal.script("GET", path, c.answers);
        db::Emulator e;
        e.id = id;
        e.emu_type = 121;
        e.name = "emu";
        e.download_url = url(path);
        auto t = task({DownloadMgr::makeEmulatorItem(e)}, id);
        EXPECT_FALSE(run(t));
        EXPECT_EQ(state(t), (std::pair<int32_t, std::string>{FAILED, c.text}));
        EXPECT_EQ(portal.hits("GET", path), 4);
    }
}

TEST_F(TaskPipelineTest, VolumesAreFetchedInOrderAndExtractedFromTheFirst)
{
    const db::Game g = addGame(1000003, 121);
    const std::string archive = lmtest::zipBytes({{"game.sfc", kRom}});
    const std::string part1 = archive.substr(0, archive.size() / 2),
                      part2 = archive.substr(archive.size() / 2);
    portal.serveFile("/v/game.zip.001", part1);
    portal.serveFile("/v/game.zip.002", part2);
    answerAddresses({}, url("/v/game.zip.002") + "|x," + url("/v/game.zip.001") + "|y");
    auto t = task({DownloadMgr::makeGameItem(g)});
    ASSERT_TRUE(run(t));

    std::vector<std::string> fetched;
    for (const auto &r : portal.requests())
        if (r.method == "GET")
            fetched.push_back(r.path);
    EXPECT_EQ(fetched, (std::vector<std::string>{"/v/game.zip.001", "/v/game.zip.002"}));
    const fs::path folder = g.save_menu;
    EXPECT_TRUE(fs::exists(folder / "game.sfc"));
    EXPECT_TRUE(fs::exists(folder / "game.zip.001")); // volumes of a kept archive stay
    EXPECT_EQ(state(t).first, FINISHED);
}

// A component its installer leaves missing fails a task of components only; any other task
// finishes and names it with the reason (a game that cannot start once showed a bare success). An
// installer refused once (not trusted, or the runner cannot start it) is not fetched again while
// the portal names the same download.
TEST_F(TaskPipelineTest, AMissingComponentIsNamedAndARefusedOneNotFetchedAgain)
{
    portal.serveFile("/m/setup.exe", kRom);
    portal.serveFile("/m/setup2.exe", kRom);
    moduleList = {lmtest::module(9, "OpenAL", {}, "setup.exe", url("/m/setup.exe"))};
    portal.serveFile("/files/g.zip", kRom);
    const std::string failed = "缺少组件 OpenAL（安装程序运行失败）", refused = "缺少组件 OpenAL（安装程序未通过签名校验）";
    const std::string noPrefix = "Windows 运行环境（wine）准备失败，详情见日志";
    const InstallerProblem ran, untrusted{true}, runner{false, corekit::platform::StartFailure::RunnerPrefix};
    struct Case {
        const char *what;
        bool withGame, installerOk;
        InstallerProblem problem;
        int32_t status;
        std::string text;
        bool fetched; // the installer was downloaded and run
        const char *address = "/m/setup.exe";
    } cases[] = {
        {"component alone fails", false, false, ran, FAILED, "安装组件失败2", true},
        {"inside a game task", true, false, ran, FINISHED, failed, true},
        {"installed", false, true, ran, FINISHED, "", true},
        {"untrusted installer inside a game task", true, false, untrusted, FINISHED, refused, true},
        {"refused before, alone", false, true, ran, FAILED, "安装组件失败（安装程序未通过签名校验）", false},
        {"refused before, inside a game task", true, true, ran, FINISHED, refused, false},
        {"the portal names a new download", false, true, ran, FINISHED, "", true, "/m/setup2.exe"},
        {"the runner cannot start it, alone", false, false, runner, FAILED, "安装组件失败（" + noPrefix + "）", true,
         "/m/setup2.exe"},
        {"the runner failed before, inside a game task", true, true, ran, FINISHED, "缺少组件 OpenAL（" + noPrefix + "）",
         false, "/m/setup2.exe"},
    };
    int64_t id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        installerOk = c.installerOk;
        installerProblem = c.problem;
        moduleList[0].url = url(c.address);
        std::vector<DownloadTaskItemPtr> items;
        if (c.withGame) {
            auto game = DownloadMgr::makeGameItem(addGame(1000010 + id, 121));
            game->urls = {{url("/files/g.zip")}};
            items.push_back(game);
        }
        items.push_back(DownloadMgr::makeModuleItem(moduleList[0]));
        auto t = task(items, ++id);
        reports.clear();
        const int installsBefore = installs;
        const size_t getsBefore = portal.requests("GET", c.address).size();
        EXPECT_EQ(run(t), c.status == FINISHED);
        EXPECT_EQ(state(t), (std::pair<int32_t, std::string>{c.status, c.text}));
        EXPECT_EQ(reports.back(), std::string(statusName(c.status)) + (c.text.empty() ? "" : " " + c.text));
        EXPECT_EQ(std::find(reports.begin(), reports.end(), "DOWNLOADING 正在安装必备组件") != reports.end(), c.fetched);
        EXPECT_EQ(installs - installsBefore, c.fetched ? 1 : 0);
        EXPECT_EQ(portal.requests("GET", c.address).size() - getsBefore, c.fetched ? 1u : 0u);
        if (c.withGame) { // the game is installed whatever became of its component
            EXPECT_NE(std::find(reports.begin(), reports.end(), "game " + std::to_string(1000010 + id - 1)),
                      reports.end());
        }
    }
}

TEST_F(TaskPipelineTest, InstallersRunOneAtATime)
{
    installerTime = std::chrono::milliseconds(30);
    moduleList.clear();
    for (int64_t id : {1, 2, 3}) {
        portal.serveFile("/m/" + std::to_string(id) + ".exe", kRom);
        moduleList.push_back(lmtest::module(id, "c" + std::to_string(id), {}, std::to_string(id) + ".exe",
                                            url("/m/" + std::to_string(id) + ".exe")));
    }
    std::vector<std::thread> workers;
    for (const auto &m : moduleList) {
        auto t = task({DownloadMgr::makeModuleItem(m)}, m.id);
        workers.emplace_back([this, t] { EXPECT_TRUE(pipeline->doDownloadTask(t)); });
    }
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(installs, 3);
    EXPECT_EQ(maxInstalling, 1);
}

TEST_F(TaskPipelineTest, ASecondTaskWaitsForTheFileAnotherIsWriting)
{
    portal.serveFile("/emu/emu.zip", lmtest::zipBytes({{"emu.exe", "x"}}));
    db::Emulator e;
    e.id = 40;
    e.emu_type = 121;
    e.name = "snes9x";
    e.download_url = url("/emu/emu.zip");
    ASSERT_TRUE(DbUtil::replace(e));
    // How the first task's end shows: its file completed (the row follows on the GUI thread), or
    // the row marked installed.
    for (const bool rowMarked : {false, true}) {
        SCOPED_TRACE(rowMarked ? "row marked" : "file completed");
        auto item = DownloadMgr::makeEmulatorItem(e);
        auto t = task({item}, rowMarked ? 21 : 20);
        const std::string target = item->saveMenu + "/snes9x.zip";
        ASSERT_TRUE(mgr.claimTarget(1, target)); // the first task is writing it

        bool ok = false;
        LogCapture log;
        std::thread second([&] { ok = pipeline->doDownloadTask(t); });
        // The first task ends only once the second waits for the file (not after a guessed time:
        // on a loaded machine the second may not have got that far).
        for (int i = 0; i < 6000 && log.matching("is written by another task, waiting").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(log.matching("is written by another task, waiting").size(), 1u);
        e.installed = rowMarked;
        ASSERT_TRUE(DbUtil::replace(e));
        if (rowMarked)
            mgr.releaseTargets(1);
        else
            mgr.completeTargets(1);
        second.join();

        EXPECT_TRUE(ok);
        EXPECT_TRUE(item->finished);
        EXPECT_EQ(portal.requests("GET", "/emu/emu.zip").size(), 0u); // nothing transferred
        EXPECT_TRUE(mgr.claimTarget(3, target));                      // and nothing left claimed
        mgr.releaseTargets(3);
    }
}

// Games of one platform queued together each need its emulator's archive. A task probes the file
// (its cache too) before it holds it: whatever another task did with it in between, the claim
// looks again. The second task's game address request comes after its emulator probe and before
// its claim; the portal does what the case says right there.
TEST_F(TaskPipelineTest, ASharedFileIsLookedAtAgainOnceClaimed)
{
    std::string program(3000, '\0'); // bytes that differ, so a misplaced stretch shows
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<char>(i * 7 + i / 251);
    const std::string archive = lmtest::zipBytes({{"emu.exe", program}});
    enum Meanwhile { FirstTaskFinishes, CacheRemoved, CacheGrows };
    struct Case {
        const char *what;
        Meanwhile meanwhile;
        size_t cachedAtProbe; // bytes of the archive in its cache when the second task probes
        const char *range;    // Range of the second task's one request; null: no request at all
    } cases[] = {
        // The first task promotes the complete cache, extracts the archive and lets the file go.
        {"the first task finishes the file", FirstTaskFinishes, archive.size(), nullptr},
        {"its complete cache is removed", CacheRemoved, archive.size(), ""},
        {"its cache grows", CacheGrows, 100, "bytes=200-"},
    };
    int64_t n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        db::Emulator e;
        e.id = 50 + n;
        e.emu_type = 125;
        e.name = "Emu125_" + std::to_string(n);
        e.download_url = url("/emu/" + e.name + ".zip");
        ASSERT_TRUE(DbUtil::replace(e));
        portal.serveFile("/emu/" + e.name + ".zip", archive);
        const db::Game g = addGame(1000200 + n, 125);
        portal.serveFile("/files/" + std::to_string(g.id) + ".zip", kRom);

        auto emulator = DownloadMgr::makeEmulatorItem(e);
        const fs::path folder = emulator->saveMenu;
        const std::string cache = (folder / (e.name + ".zip.cache")).string();
        fs::create_directories(folder);
        std::ofstream(cache, std::ios::binary) << archive.substr(0, c.cachedAtProbe);
        const std::string gameUrl = url("/files/" + std::to_string(g.id) + ".zip");
        portal.handle("POST", "/clientapi/", [=, this](const httplib::Request &, httplib::Response &res) {
            if (c.meanwhile == FirstTaskFinishes) {
                auto first = task({DownloadMgr::makeEmulatorItem(e)}, 100 + n);
                EXPECT_TRUE(pipeline->doDownloadTask(first));
                mgr.releaseTargets(first->id);
                EXPECT_TRUE(fs::exists(folder / "emu.exe"));
                EXPECT_FALSE(fs::exists(cache));
            } else if (c.meanwhile == CacheRemoved) {
                fs::remove(cache);
            } else {
                std::ofstream(cache, std::ios::binary) << archive.substr(0, 200);
            }
            res.set_content(addresses({gameUrl}), "application/json");
        });

        auto second = task({emulator, DownloadMgr::makeGameItem(g)}, n);
        EXPECT_TRUE(run(second));
        EXPECT_EQ(state(second), (std::pair<int32_t, std::string>{FINISHED, ""}));
        EXPECT_TRUE(emulator->finished);
        EXPECT_EQ(emulator->md5Failures, 0);
        EXPECT_TRUE(corekit::readTextFile(folder / "emu.exe") == program) << "the program differs";
        EXPECT_FALSE(fs::exists(cache));
        const auto gets = portal.requests("GET", "/emu/" + e.name + ".zip");
        EXPECT_EQ(gets.size(), c.range ? 1u : 0u);
        if (c.range && !gets.empty()) {
            EXPECT_EQ(gets[0].header("Range"), c.range);
        }
    }
}

TEST_F(TaskPipelineTest, APauseOrShutdownStopsTheRun)
{
    portal.serveFile("/files/g.zip", kRom);
    struct Case {
        const char *what;
        bool shutdown;
        std::pair<int32_t, std::string> after;
    } cases[] = {
        {"paused", false, {PAUSE, ""}},
        {"shutdown", true, {FAILED, "shutdown"}},
    };
    int64_t id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto game = DownloadMgr::makeGameItem(addGame(1000020 + id, 121));
        game->urls = {{url("/files/g.zip")}};
        auto t = task({game}, ++id);
        mgr.shutdown = c.shutdown;
        if (!c.shutdown)
            mgr.pause(static_cast<int32_t>(id));
        EXPECT_FALSE(run(t));
        EXPECT_EQ(state(t), c.after);
        EXPECT_FALSE(game->finished);
    }
    EXPECT_EQ(portal.hits("GET", "/files/g.zip"), 0);
}

TEST_F(TaskPipelineTest, ARestartedTaskContinuesFromTheCacheLeftOnDisk)
{
    const db::Game g = addGame(1000030, 121);
    const std::string file = kRom.substr(0, 1000);
    portal.serveFile("/files/r.zip", file);
    const fs::path target = fs::path(g.save_menu) / "1000030.zip";
    fs::create_directories(target.parent_path());
    std::ofstream(target.string() + ".cache", std::ios::binary) << file.substr(0, 400);
    auto item = DownloadMgr::makeGameItem(g); // as rebuilt from a stored row, with its addresses
    item->urls = {{url("/files/r.zip")}};
    ASSERT_TRUE(run(task({item})));
    const auto gets = portal.requests("GET", "/files/r.zip");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].header("Range"), "bytes=400-");
    EXPECT_EQ(corekit::readTextFile(target), file);
}

// An emulator's address comes from its row, not from the portal's address request: a server that
// does not answer yet must leave it in place, so the failure is a network one and a later run
// fetches the package.
TEST_F(TaskPipelineTest, AnEmulatorServerThatDoesNotAnswerYetIsTriedAgainLater)
{
    db::Emulator e;
    e.id = 7;
    e.emu_type = 121;
    e.name = "emu";
    e.download_url = url("/late/emu.zip");
    ASSERT_TRUE(DbUtil::replace(e));
    portal.answer("GET", "/late/emu.zip", reply(503, "busy"));
    auto item = DownloadMgr::makeEmulatorItem(e);
    auto t = task({item}, 7);
    EXPECT_FALSE(run(t));
    const auto [status, text] = state(t);
    EXPECT_EQ(status, FAILED);
    EXPECT_TRUE(DownloadScheduler::isRetryable(text)) << text;

    portal.serveFile("/late/emu.zip", lmtest::zipBytes({{"emu.exe", kRom}}));
    {
        std::lock_guard lock(mgr.taskMutex);
        t->status = IDLE;
        t->statusText.clear();
    }
    EXPECT_TRUE(run(t));
    EXPECT_EQ(state(t).first, FINISHED);
    EXPECT_TRUE(fs::exists(fs::path(item->saveMenu) / "emu.exe"));
}

// A game task made while the game folder was one refused now (inside the data folder's "tmp", or
// the home folder) writes nothing there, whichever road resumed it: while the stored game folder is
// usable the game and its library row go there and the file is fetched anew; otherwise the task
// fails for good with the folder's reason. A task of an earlier game folder that is still usable
// keeps writing there.
TEST_F(TaskPipelineTest, AGameTaskMadeInARefusedFolderWritesNothingThere)
{
    const std::string archive = lmtest::zipBytes({{"game.iso", kRom}});
    portal.serveFile("/files/game.zip", archive);
    const fs::path home = std::getenv("HOME");
    std::ofstream(root / "plain") << "x";
    const std::string psp = GameUtil::platformFolderName(129);
    const struct {
        const char *name;
        fs::path made;  // the game folder the task was made with
        fs::path now;   // the stored game folder at the run
        fs::path lands; // the game folder the game ends up in; empty: the task fails for good
        GameFolder::Verdict refusal;
    } cases[] = {
        {"left in tmp, the game folder usable", tmpFolderPath, root / "Good", root / "Good", {}},
        {"left in the home folder, the game folder usable", home, root / "Good", root / "Good", {}},
        {"left in tmp, the game folder refused", tmpFolderPath, home, {}, GameFolder::Verdict::Protected},
        {"left in tmp, the game folder cannot be made", tmpFolderPath, root / "plain/Games", {},
         GameFolder::Verdict::CannotCreate},
        {"an earlier game folder still usable", root / "Earlier", root / "Good", root / "Earlier", {}},
    };
    int64_t id = 1000040;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        db::Game g = addGame(id, 129);
        g.save_menu = (c.made / psp / std::to_string(id)).string();
        ASSERT_TRUE(DbUtil::replace(g));
        const fs::path cache = fs::path(g.save_menu) / (std::to_string(id) + ".zip.cache");
        fs::create_directories(cache.parent_path());
        std::ofstream(cache) << archive.substr(0, 100);
        settings->update([&](AppSettings &s) { s.RomPath = c.now.string(); });
        auto item = DownloadMgr::makeGameItem(g);
        item->urls = {{url("/files/game.zip")}};
        auto t = task({item}, id);
        const size_t gets = portal.requests("GET", "/files/game.zip").size();

        db::Game stored;
        if (c.lands.empty()) {
            EXPECT_FALSE(run(t));
            EXPECT_EQ(state(t), (std::pair<int32_t, std::string>{
                                    FAILED, GameFolder::problemText(c.refusal).toStdString()}));
            std::lock_guard lock(mgr.taskMutex);
            EXPECT_TRUE(t->noRetry);
            EXPECT_EQ(portal.requests("GET", "/files/game.zip").size(), gets);
            ASSERT_TRUE(DbUtil::getById(id, stored));
            EXPECT_EQ(stored.save_menu, g.save_menu);
        } else {
            ASSERT_TRUE(run(t));
            EXPECT_EQ(state(t).first, FINISHED);
            const fs::path folder = c.lands / psp / std::to_string(id);
            EXPECT_TRUE(fs::exists(folder / "game.iso"));
            ASSERT_TRUE(DbUtil::getById(id, stored));
            EXPECT_EQ(stored.save_menu, folder.string());
            EXPECT_TRUE(stored.installed);
            const auto sent = portal.requests("GET", "/files/game.zip");
            ASSERT_EQ(sent.size(), gets + 1);
            // Moved: fetched from the start, the old cache left as it was.
            EXPECT_EQ(sent.back().header("Range"), folder == cache.parent_path() ? "bytes=100-" : "");
        }
        // Nothing but the old cache in the folder the task was made with, when that one is refused.
        if (c.lands != c.made) {
            std::vector<std::string> left;
            for (const auto &e : fs::recursive_directory_iterator(c.made / psp))
                left.push_back(e.path().lexically_relative(c.made / psp).string());
            std::sort(left.begin(), left.end());
            EXPECT_EQ(left, (std::vector<std::string>{std::to_string(id),
                                                      std::to_string(id) + "/" + cache.filename().string()}));
            fs::remove_all(c.made / psp);
        }
    }
}
