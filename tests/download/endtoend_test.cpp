// The whole road of a game: the demo portal's catalogue, a task inserted with its missing emulator
// and runtime component, the scheduler and the pipeline bringing everything onto the disk, and
// the launch of the installed game in the demo emulator.
#include "corekit/fileutil.h"
#include "demoportalfixture.h"
#include "emulator/emulatorutil.h"
#include "emulator/launchsequence.h"
#include "portal/lmhttp.h"

namespace fs = std::filesystem;

namespace {
using EndToEndTest = DemoPortalFixture;
} // namespace

TEST_F(EndToEndTest, AGameGoesFromThePortalToTheDiskAndStartsInItsEmulator)
{
    // The library as start-up leaves it: the portal's emulators (the PSP one needing the demo
    // runtime), its components, and the game's row from its portal record.
    onWorker([] {
        auto msg = std::make_shared<std::string>();
        ASSERT_EQ(EmulatorUtil::updateEmulators(msg), 1) << *msg;
        dadezo::ModuleList modules;
        ASSERT_EQ(LMHttp::getModules(modules), 1);
        moduleList = modules.data.value_or(std::vector<dadezo::ModuleInfo>{});
    });
    db::Emulator emulator;
    ASSERT_TRUE(DbUtil::getEmulatorByType(129, emulator));
    emulator.dependencies = {"1"};
    ASSERT_TRUE(DbUtil::replace(emulator));
    db::Game game;
    onWorker([&game] {
        dadezo::Game record;
        ASSERT_EQ(LMHttp::getGameInfo(record, 100007), 1);
        DbUtil::toDbGame(record, game);
    });
    ASSERT_TRUE(DbUtil::replace(game));

    std::vector<std::string> statuses;
    QObject::connect(&mgr, &DownloadMgr::taskStatusChanged, [&statuses](DownloadInfo i) {
        if (statuses.empty() || statuses.back() != statusName(i.status))
            statuses.push_back(statusName(i.status));
    });

    auto task = std::make_shared<DownloadTask>();
    task->id = ++mgr.lastTaskId;
    task->name = game.name;
    task->items.push_back(DownloadMgr::makeGameItem(game));
    ASSERT_TRUE(mgr.insertTask(task));
    waitFor(
        [&] { return !statuses.empty() && (statuses.back() == "FINISHED" || statuses.back() == "FAILED"); });
    ASSERT_EQ(statuses.back(), "FINISHED") << task->statusText;
    ASSERT_EQ(task->items.size(), 3u); // emulator, game, component

    ASSERT_TRUE(DbUtil::getById(int64_t{100007}, game));
    EXPECT_TRUE(game.installed);
    ASSERT_EQ(game.filenames, std::vector<std::string>{"Moon Runner.iso"});
    ASSERT_TRUE(DbUtil::getById(emulator.id, emulator));
    EXPECT_TRUE(emulator.installed);
    const fs::path exe = fs::path(EmulatorUtil::getEmulatorDir(129, emulator.name)) / "PPSSPPWindows64.exe";
    EXPECT_TRUE(fs::exists(exe));
    EXPECT_TRUE(ModuleUtil::isMarkedInstalled(1));
    EXPECT_FALSE(fs::exists(fs::path(game.save_menu) / "100007.zip"));

    const std::string rom = (fs::path(game.save_menu) / "Moon Runner.iso").string();
    bool launched = false;
    onWorker([&] { launched = EmulatorUtil::launchEmuGame(game, rom); });
    EXPECT_TRUE(launched);
    // The demo emulator wrote down how it was started: with the installed ROM (through its
    // plain-ASCII alias, as the name holds a blank).
    const auto record =
        nlohmann::json::parse(corekit::readTextFile(exe.string() + ".record.json"), nullptr, false);
    ASSERT_TRUE(record.contains("args"));
    EXPECT_EQ(record["args"].back(), romPathForLaunch(game, rom));
    EXPECT_TRUE(fs::equivalent(record["args"].back().get<std::string>(), rom));
}
