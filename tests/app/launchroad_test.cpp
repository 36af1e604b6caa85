// The launch road with the demo emulator and a demo PC game: what is checked first, the disc
// chooser, the PC hint, one game at a time, and the window brought back when the game ends.
#include "app/launchroad.h"

#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "emulator/emulatorutil.h"
#include "emulator/runninggame.h"
#include "roadfixture.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace fs = std::filesystem;

namespace {

class LaunchRoadTest : public RoadFixture
{
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        setenv("QT_QPA_PLATFORM", "offscreen", 1); // the demo emulator shows no window here
        hold = (root / "release").string();
        unsetenv("LM_DEMO_EMU_HOLD");
    }
    void TearDown() override
    {
        releaseGame();
        RoadFixture::TearDown();
        unsetenv("LM_DEMO_EMU_HOLD");
    }

    static fs::path copyDemo(const fs::path &to)
    {
        fs::create_directories(to.parent_path());
        fs::copy_file(std::string(LM_BINARY_DIR) + "/bin/demo-emulator", to, fs::copy_options::overwrite_existing);
        return to;
    }
    // The FC emulator installed in its folder (the demo emulator under its executable name).
    fs::path installEmulator(std::vector<std::string> dependencies = {})
    {
        const db::Emulator e = emulatorRow(125, true, std::move(dependencies));
        EXPECT_TRUE(DbUtil::replace(e));
        return copyDemo(fs::path(EmulatorUtil::getEmulatorDir(125, e.name)) / "DemoEmu.exe");
    }
    // A game of the library with these files in its folder.
    db::Game libraryGame(int64_t id, int emuType, const std::vector<std::string> &files)
    {
        db::Game g = gameRow(id, emuType);
        g.installed = true;
        g.filenames = files;
        fs::create_directories(g.save_menu);
        for (const auto &f : files)
            std::ofstream(fs::path(g.save_menu) / f) << "rom";
        EXPECT_TRUE(DbUtil::replace(g));
        return g;
    }
    static nlohmann::json record(const fs::path &exe)
    {
        return nlohmann::json::parse(corekit::readTextFile(exe.string() + ".record.json"), nullptr, false);
    }
    // Waits until no launch is in progress and the worker is done, delivering the GUI queue.
    bool gameOver()
    {
        return waitFor([this] { return !RunningGame::busy() && pool.activeThreadCount() == 0; });
    }
    void holdGames() { setenv("LM_DEMO_EMU_HOLD", hold.c_str(), 1); }
    void releaseGame() { std::ofstream(hold) << "go"; }
    // Records the disc choosers shown and answers them with row.
    void chooseDisc(int row)
    {
        dialogSeams().chooseItem = [this, row](const QString &title, const QString &label, const QStringList &items,
                                               QSize) {
            choosers.push_back(title + "|" + label + "|" + items.join(","));
            return row;
        };
    }

    std::string hold;
    QStringList choosers;
};

} // namespace

TEST_F(LaunchRoadTest, DiscLabelsAreTheLastUnderscorePart)
{
    const struct {
        const char *path;
        const char *label;
    } cases[] = {
        {"/g/Game_Disc1.iso", "盘 Disc1"},
        {"/g/alpha.iso", "盘 alpha"},
        {"/g/x_.iso", "盘 "},
        {"/g/a_b_c.cue", "盘 c"},
        {"/g/_.bin", "盘 "},
        {"/g/noext", "盘 noext"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LaunchRoad::discLabel(c.path), QString::fromUtf8(c.label)) << c.path;
}

TEST_F(LaunchRoadTest, MissingEmulatorOrComponentTakesTheEmulatorRoad)
{
    moduleList = {lmtest::module(1, "Demo Runtime", std::string("Demo Runtime .*"))};
    const db::Game game = libraryGame(1000020, 125, {"Game.nes"});
    LogCapture log;

    // No emulator row at all; then a row not installed; then installed but lacking a component.
    LaunchRoad::onLaunchGame(game);
    EXPECT_TRUE(tasks().empty());
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{3, "未找到该游戏的模拟器"}}));

    ASSERT_TRUE(DbUtil::replace(emulatorRow(125, false)));
    LaunchRoad::onLaunchGame(game);
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "下载模拟器中"}}));
    mgr.remove(static_cast<int32_t>(tasks()[0]->id));

    const fs::path exe = installEmulator({"1"});
    FakeButton button(TaskButton::kStateLaunch);
    LaunchRoad::onLaunchGame(game, &button);
    ASSERT_EQ(button.started.size(), 1u); // the card's button follows the emulator task
    ASSERT_EQ(button.started[0]->items.size(), 2u);
    EXPECT_TRUE(button.started[0]->items[0]->finished);
    EXPECT_EQ(button.started[0]->items[1]->type, ITEM_MODULE);

    EXPECT_EQ(log.matching("need download emu FC or emu dependencies").size(), 3u);
    EXPECT_TRUE(gameOver());
    EXPECT_FALSE(fs::exists(exe.string() + ".record.json")); // nothing was started
    EXPECT_EQ(window.activations, 0);
}

// A component whose installer was refused: each launch queued the emulator again, the installer
// was refused again, and nobody said why. Now the launch says it and queues nothing.
TEST_F(LaunchRoadTest, AComponentRefusedThisRunIsNamedAndNotFetchedAgain)
{
    moduleList = {lmtest::module(1, "Demo Runtime", std::string("Demo Runtime .*"))};
    const db::Game game = libraryGame(1000021, 125, {"Game.nes"});
    const fs::path exe = installEmulator({"1"});
    ModuleUtil::noteRefused(moduleList[0], InstallerProblem{true});
    LogCapture log;
    for (int attempt = 0; attempt < 2; ++attempt) {
        LaunchRoad::onLaunchGame(game);
        EXPECT_TRUE(tasks().empty());
        EXPECT_EQ(takeToasts(),
                  (std::vector<Toast>{{3, "缺少组件 Demo Runtime（安装程序未通过签名校验），游戏无法启动"}}));
    }
    EXPECT_TRUE(log.matching("need download emu").empty());
    EXPECT_TRUE(gameOver());
    EXPECT_FALSE(fs::exists(exe.string() + ".record.json"));

    // The portal now names another download of it: that one is worth a try.
    moduleList[0].url = "http://m/Demo Runtime 2.exe";
    LaunchRoad::onLaunchGame(game);
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "下载模拟器中"}}));
}

// A component whose installer the runner could not start (no wine on PATH): the launch names the
// runner's problem and queues nothing, as the same download could not run either; once wine is
// there (the user installed it, as told) it is fetched again.
TEST_F(LaunchRoadTest, AComponentWithoutItsRunnerIsNamedUntilTheRunnerIsThere)
{
    moduleList = {lmtest::module(1, "Demo Runtime", std::string("Demo Runtime .*"))};
    const db::Game game = libraryGame(1000021, 125, {"Game.nes"});
    installEmulator({"1"});
    const std::string path = std::getenv("PATH");
    unsetenv("LM_WINDOWS_RUNNER");
    fs::create_directories(root / "bin");
    setenv("PATH", (root / "bin").c_str(), 1);
    ModuleUtil::noteRefused(moduleList[0], InstallerProblem{false, corekit::platform::StartFailure::NoRunner});
    for (int attempt = 0; attempt < 2; ++attempt) {
        LaunchRoad::onLaunchGame(game);
        EXPECT_TRUE(tasks().empty());
        EXPECT_EQ(takeToasts(),
                  (std::vector<Toast>{{3, "缺少组件 Demo Runtime（运行 Windows 程序需要 wine，请安装后再试），游戏无法启动"}}));
    }

    std::ofstream(root / "bin/wine") << "#!/bin/sh\n";
    fs::permissions(root / "bin/wine", fs::perms::owner_all);
    LaunchRoad::onLaunchGame(game);
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "下载模拟器中"}}));
}

// In a new run the refusal is forgotten, so the launch queues the emulator's task and the installer
// is tried again. When that task finished still lacking the component, the user was told nothing
// until the next launch. The launch that queued it now says so when it ends, once.
TEST_F(LaunchRoadTest, TheLaunchThatQueuedAComponentIsToldOnceWhenItStaysMissing)
{
    moduleList = {lmtest::module(1, "Demo Runtime", std::string("Demo Runtime .*"))};
    const db::Game game = libraryGame(1000025, 125, {"Game.nes"});
    installEmulator({"1"});
    const std::string missing = "缺少组件 Demo Runtime（安装程序未通过签名校验）";
    // Reports come from the download workers, posted to the GUI thread.
    const auto report = [this](const DownloadTaskPtr &task, int32_t status, const std::string &text) {
        std::thread([&] { mgr.emitTaskStatusChanged(task, status, text); }).join();
    };

    FakeButton button(TaskButton::kStateLaunch);
    LaunchRoad::onLaunchGame(game, &button);
    ASSERT_EQ(button.started.size(), 1u);
    const DownloadTaskPtr task = button.started[0];
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "下载模拟器中"}}));

    // Another task's end and this one's way there say nothing; a pause of the user and the resume
    // keep the launch waiting.
    auto other = std::make_shared<DownloadTask>();
    other->id = task->id + 1;
    report(other, FINISHED, missing);
    report(task, DOWNLOADING, "正在安装必备组件");
    mgr.pause(static_cast<int32_t>(task->id));
    ASSERT_TRUE(mgr.resume(static_cast<int32_t>(task->id)));
    report(task, DOWNLOADING, "正在安装必备组件");
    EXPECT_TRUE(takeToasts().empty());

    report(task, FINISHED, missing);
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{3, QString::fromStdString(missing + "，游戏无法启动")}}));
    report(task, FINISHED, missing); // run again by the user: told already
    EXPECT_TRUE(takeToasts().empty());

    // A task that ends complete, or is removed first, says nothing.
    for (const int32_t end : {FINISHED, REMOVED}) {
        mgr.remove(static_cast<int32_t>(task->id));
        LaunchRoad::onLaunchGame(game);
        ASSERT_EQ(tasks().size(), 1u);
        const DownloadTaskPtr again = tasks()[0];
        EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "下载模拟器中"}}));
        report(again, end, "");
        report(again, FINISHED, missing);
        EXPECT_TRUE(takeToasts().empty()) << end;
        mgr.remove(static_cast<int32_t>(again->id));
    }
    EXPECT_TRUE(gameOver());
    EXPECT_EQ(window.activations, 0);
}

// A launch waited for its emulator task until that task finished, also when it had failed: resumed
// by the user the next day, its finish still lacking a component gave the toast out of any
// context. A failure (for good or until a retry) or a removal (of the task or of all) now ends the
// wait.
TEST_F(LaunchRoadTest, TheLaunchStopsWaitingWhenItsTaskFailsOrIsRemoved)
{
    moduleList = {lmtest::module(1, "Demo Runtime", std::string("Demo Runtime .*"))};
    const db::Game game = libraryGame(1000026, 125, {"Game.nes"});
    installEmulator({"1"});
    const std::string missing = "缺少组件 Demo Runtime（安装程序未通过签名校验）";
    const auto report = [this](const DownloadTaskPtr &task, int32_t status, const std::string &text) {
        std::thread([&] { mgr.emitTaskStatusChanged(task, status, text); }).join();
    };
    const struct {
        const char *name;
        std::function<void(const DownloadTaskPtr &)> end;
    } cases[] = {
        {"failed", [&](const DownloadTaskPtr &t) { report(t, FAILED, "安装组件失败"); }},
        {"retry countdown", [&](const DownloadTaskPtr &t) { report(t, FAILED, "网络异常，10秒后重试"); }},
        {"removed", [&](const DownloadTaskPtr &t) { mgr.remove(static_cast<int32_t>(t->id)); }},
        {"all removed", [&](const DownloadTaskPtr &) { mgr.removeAll(); }},
    };
    for (const auto &c : cases) {
        LaunchRoad::onLaunchGame(game);
        ASSERT_EQ(tasks().size(), 1u) << c.name;
        const DownloadTaskPtr task = tasks()[0];
        EXPECT_EQ(takeToasts(), (std::vector<Toast>{{0, "下载模拟器中"}})) << c.name;
        report(task, DOWNLOADING, "");
        c.end(task);
        EXPECT_TRUE(takeToasts().empty()) << c.name;

        // Later the failed task is resumed and finishes still lacking the component. A removed task
        // is gone: a finish reported for its id shows whether the launch still waits.
        if (mgr.resume(static_cast<int32_t>(task->id))) {
            report(task, FINISHED, missing);
        } else {
            DownloadInfo finished;
            finished.id = task->id;
            finished.status = FINISHED;
            finished.statusText = missing;
            std::thread([&] { mgr.postStatus(finished); }).join();
        }
        EXPECT_TRUE(takeToasts().empty()) << c.name;
        mgr.remove(static_cast<int32_t>(task->id));
    }
}

TEST_F(LaunchRoadTest, NoLaunchableFileIsAnError)
{
    installEmulator();
    db::Game game = libraryGame(1000021, 125, {});
    LogCapture log;
    LaunchRoad::onLaunchGame(game);
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{3, "获取游戏路径失败"}}));
    EXPECT_EQ(log.matching("rom paths is empty.. 1000021").size(), 1u);
}

TEST_F(LaunchRoadTest, TheChosenDiscStartsAndTheWindowComesBackAfterwards)
{
    const fs::path exe = installEmulator();
    const db::Game game = libraryGame(1000022, 125, {"Game_Disc1.nes", "Game_Disc2.nes"});

    chooseDisc(-1); // cancelled: nothing starts
    LaunchRoad::onLaunchGame(game);
    EXPECT_EQ(choosers, QStringList{"提示|请选择游戏盘|盘 Disc1,盘 Disc2"});
    EXPECT_FALSE(RunningGame::busy());
    EXPECT_TRUE(gameOver());
    EXPECT_FALSE(fs::exists(exe.string() + ".record.json"));

    chooseDisc(1);
    LaunchRoad::onLaunchGame(game);
    ASSERT_TRUE(gameOver());
    const auto started = record(exe);
    ASSERT_TRUE(started.contains("args"));
    EXPECT_EQ(started["args"].back(), (fs::path(game.save_menu) / "Game_Disc2.nes").string());
    EXPECT_EQ(window.activations, 1);
    EXPECT_TRUE(takeToasts().empty());
}

TEST_F(LaunchRoadTest, OneGameAtATime)
{
    installEmulator();
    const db::Game game = libraryGame(1000023, 125, {"Game.nes"});
    holdGames();
    LogCapture log;
    // The second request comes before the first one's worker could even start.
    LaunchRoad::onLaunchGame(game);
    LaunchRoad::onLaunchGame(game);
    ASSERT_TRUE(waitFor([] { return RunningGame::process() != nullptr; }));
    LaunchRoad::onLaunchGame(game); // and while the game runs
    EXPECT_EQ(takeToasts(), (std::vector<Toast>{{2, "请先关闭上个游戏"}, {2, "请先关闭上个游戏"}}));

    releaseGame();
    ASSERT_TRUE(gameOver());
    EXPECT_EQ(log.matching("launch game. id: 1000023").size(), 1u);
    EXPECT_EQ(log.matching("game Game 1000023 over").size(), 1u);
    EXPECT_EQ(window.activations, 1);
}

TEST_F(LaunchRoadTest, AWindowGoneWhileTheGameRunsIsLeftAlone)
{
    installEmulator();
    const db::Game game = libraryGame(1000024, 125, {"Game.nes"});
    holdGames();
    LaunchRoad::onLaunchGame(game);
    ASSERT_TRUE(waitFor([] { return RunningGame::process() != nullptr; }));
    setWindowControl(nullptr); // the window is destroyed
    releaseGame();
    ASSERT_TRUE(gameOver());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.activations, 0);
}

TEST_F(LaunchRoadTest, PcHintUntilTheUserTicksNoMore)
{
    const db::Game game = libraryGame(1000025, 138, {});
    const fs::path exe = copyDemo(fs::path(game.save_menu) / "Game.exe");
    std::vector<QString> hints;
    bool tick = false;
    dialogSeams().tip = [&](const QString &title, const QString &message) {
        hints.push_back(title + "|" + message);
        return tick;
    };

    LaunchRoad::onLaunchGame(game); // no emulator needed for PC games
    ASSERT_TRUE(gameOver());
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0], "提示|启动游戏后，若游戏提示缺少XXX.dll，请在【设置】->【必备组件】中下载。");
    EXPECT_TRUE(record(exe).contains("args"));
    EXPECT_FALSE(AppConfig(configPath).NoTipModuleDownloadOfPc);

    tick = true;
    LaunchRoad::onLaunchGame(game);
    ASSERT_TRUE(gameOver());
    EXPECT_EQ(hints.size(), 2u);
    EXPECT_TRUE(AppConfig(configPath).NoTipModuleDownloadOfPc); // kept for the next start

    LaunchRoad::onLaunchGame(game);
    ASSERT_TRUE(gameOver());
    EXPECT_EQ(hints.size(), 2u);
    EXPECT_EQ(window.activations, 3);
}
