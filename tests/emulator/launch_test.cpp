// The launch sequence: order of the adapter's steps, failures, the ASCII alias, one game at a time.
#include "emulator/launchsequence.h"

#include "corekit/platform/process.h"
#include "emufixture.h"
#include "emulator/emulator.h"
#include "emulator/emulatorfactory.h"
#include "emulator/runninggame.h"
#include "logcapture.h"
#include "utils/appconfig.h"

#include <future>
#include <thread>

namespace fs = std::filesystem;

namespace {

// An adapter that records the order of its steps and can be told to fail one of them.
class RecordingEmulator : public Emulator {
public:
    using Emulator::Emulator;
    // Step names in call order; copy steps carry their mode and the launch step its index.
    std::vector<std::string> calls;
    // Name of the one step forced to return false; every step still records its call before
    // failing.
    std::string failStep;
    // Runs inside the preparation step, letting a test hold the launch there.
    std::function<void()> beforeHook;
    // Starts at a value no test expects, so a test can tell onLaunchEnd received the real exit
    // code.
    std::uint32_t exitCode = 0xFFFFFFFF;

    bool onCopyConfig(const std::string &rom, bool exportFlag, int mode) override
    {
        // The export flag marks the copy back after the game; a forced failure skips the base copy
        // because && stops at the first false.
        const std::string step = exportFlag ? "copyOut" : "copyIn";
        calls.push_back(step + ":" + std::to_string(mode));
        return failStep != step && Emulator::onCopyConfig(rom, exportFlag, mode);
    }
    bool onLaunchBefore(const db::Game &, const std::string &) override
    {
        calls.push_back("before");
        if (beforeHook)
            beforeHook();
        return failStep != "before";
    }
    bool onLaunch(const std::string &rom, LaunchRecord &record, int index) override
    {
        calls.push_back("launch:" + std::to_string(index));
        return failStep != "launch" && Emulator::onLaunch(rom, record, index);
    }
    bool onLaunchLater(const std::shared_ptr<corekit::platform::Process> &p, const db::Game &,
                       const std::string &) override
    {
        // Records whether the running process was already published when this step ran; the
        // ordered run expects it was not yet. A null process makes the step fail.
        calls.push_back(RunningGame::process() ? "later:set" : "later");
        return failStep != "later" && p;
    }
    bool onLaunchEnd(const db::Game &, const std::string &, std::uint32_t code) override
    {
        calls.push_back("end");
        exitCode = code;
        return failStep != "end";
    }
};

class LaunchTest : public EmuFixture {
protected:
    void SetUp() override
    {
        EmuFixture::SetUp();
        // Control mode 2 is what the copy steps record as ":2", and what the keyboard log line and
        // LastMappingMode show in the first test.
        appConfig = new AppConfig(configFilePath);
        appConfig->update([](AppSettings &s) { s.ControlMode = 2; });
        // Platform 125's row uses the template "-rom @", so the demo receives "-rom" and the full
        // ROM path.
        emu = row(125, "Nes Emu", {"DemoEmu.exe"}, "-rom @");
        exe = installDemo(emu);
        DbUtil::replace(emu);
        game.id = 4242;
        game.name = "Zelda";
        game.emu_type = 125;
        rom = (data / "roms" / "Zelda.nes").string();
        testfiles::write(rom, "nes rom");
    }
    void TearDown() override
    {
        // The demo emulator reads these variables, so clearing them keeps one test's exit code,
        // crash or hold out of the next.
        for (const char *name : {"LM_DEMO_EMU_EXIT_CODE", "LM_DEMO_EMU_CRASH", "LM_DEMO_EMU_HOLD"})
            unsetenv(name);
    }

    std::shared_ptr<RecordingEmulator> recorder() { return std::make_shared<RecordingEmulator>(emu); }

    db::Emulator emu;
    db::Game game;
    fs::path exe;
    std::string rom;
};

TEST_F(LaunchTest, StepsRunInOrderAndTheExitCodeReachesTheEnd)
{
    setenv("LM_DEMO_EMU_EXIT_CODE", "3", 1);
    const auto a = recorder();
    LogCapture log;
    EXPECT_TRUE(runEmulatorLaunch(*a, game, rom));
    // Copy-in comes before preparation and copy-out after the game, with the end step last.
    const std::vector<std::string> expected{"copyIn:2", "before", "launch:0", "later", "copyOut:2", "end"};
    EXPECT_EQ(a->calls, expected);
    EXPECT_EQ(a->exitCode, 3u);
    EXPECT_EQ(log.matching("control mode: KEYBOARD").size(), 1u);
    // The exit code 3 is logged as eight hex digits.
    EXPECT_EQ(log.matching("emulator process exit. id=4242 type=125 code=0x00000003").size(), 1u);
    EXPECT_EQ(record(exe)["args"], (std::vector<std::string>{"-rom", rom}));
    // The running process is cleared once the launch returns.
    EXPECT_EQ(RunningGame::process(), nullptr);
    EXPECT_EQ(appConfig->snapshot().LastMappingMode, 2);
}

// A zero exit code is not logged. A crash code reaches the end step and is logged, and the launch
// still reports success.
TEST_F(LaunchTest, ExitCodeZeroIsNotLoggedAndACrashIs)
{
    {
        LogCapture log;
        EXPECT_TRUE(runEmulatorLaunch(*recorder(), game, rom));
        EXPECT_TRUE(log.matching("emulator process exit").empty());
    }
    setenv("LM_DEMO_EMU_CRASH", "1", 1);
    const auto a = recorder();
    LogCapture log;
    EXPECT_TRUE(runEmulatorLaunch(*a, game, rom));
    EXPECT_EQ(a->exitCode, 0xC0000005u);
    EXPECT_EQ(log.matching("code=0xC0000005").size(), 1u);
}

struct FailCase {
    const char *step;
    std::vector<std::string> calls;
    const char *logLine; // the step's own error line (empty: none)
    const char *toast;   // the error toast's text (empty: none)
};

// A failure up to the launch step stops the sequence there. A failed copy-out or end still runs
// every step and only turns the result false. A failed later step logs its line but shows no
// toast.
TEST_F(LaunchTest, EachFailureStopsWhereItShouldWithItsLineAndToast)
{
    const FailCase cases[] = {
        {"copyIn", {"copyIn:2"}, "launch prepare failed. id=4242 type=125", "启动准备失败"},
        {"before", {"copyIn:2", "before"}, "launch prepare failed. id=4242 type=125", "启动准备失败"},
        {"launch", {"copyIn:2", "before", "launch:0"}, "onLaunch failed. id=4242 type=125 rom=",
         "启动模拟器失败，请检查模拟器是否已正确安装"},
        {"later", {"copyIn:2", "before", "launch:0", "later"}, "onLaunchLater failed. id=4242 type=125", ""},
        // The clean-up still runs after a failed copy back (arcade adapters remove their ROM copy).
        {"copyOut", {"copyIn:2", "before", "launch:0", "later", "copyOut:2", "end"}, "", ""},
        {"end", {"copyIn:2", "before", "launch:0", "later", "copyOut:2", "end"}, "", ""},
    };
    for (const FailCase &c : cases) {
        const auto a = recorder();
        a->failStep = c.step;
        LogCapture log;
        EXPECT_FALSE(runEmulatorLaunch(*a, game, rom)) << c.step;
        EXPECT_EQ(a->calls, c.calls) << c.step;
        // An empty pattern matches every captured line, so for a case without its own line this
        // compares the count with itself and checks nothing.
        EXPECT_EQ(log.matching(c.logLine).size(), *c.logLine ? 1u : log.lines().size()) << c.step;
        if (*c.toast) {
            // Toasts reach the log as lines starting with "error "; the else branch checks that no
            // error line starts with the prefix both toast texts share.
            EXPECT_EQ(log.matching(std::string("error ") + c.toast).size(), 1u) << c.step;
        } else {
            EXPECT_TRUE(log.matching("error 启动").empty()) << c.step;
        }
        // However the sequence stops, no process is left published.
        EXPECT_EQ(RunningGame::process(), nullptr) << c.step;
    }
}

// A ROM path that needs it gets an alias in the same folder named lm_ plus the game id, linked to
// the same file. A second request for the same disc reuses it and logs again.
TEST_F(LaunchTest, AsciiAliasIsMadeOnceAndRemadeForAnotherDisc)
{
    const fs::path folder = data / "my roms";
    const std::string disc1 = (folder / "游戏 Disc1.nes").string();
    const std::string disc2 = (folder / "游戏 Disc2.nes").string();
    testfiles::write(disc1, "disc one");
    testfiles::write(disc2, "disc two");
    // Discs of one size written in the same clock tick: the same size and time.
    fs::last_write_time(disc2, fs::last_write_time(disc1));
    const std::string alias = (folder / "lm_4242.nes").string();

    LogCapture log;
    EXPECT_EQ(romPathForLaunch(game, disc1), alias);
    EXPECT_TRUE(fs::equivalent(alias, disc1));
    EXPECT_EQ(romPathForLaunch(game, disc1), alias);
    EXPECT_EQ(log.matching("use ASCII ROM alias. " + disc1 + " => " + alias).size(), 2u);
    // Disc 2 of the same game must not start disc 1.
    EXPECT_EQ(romPathForLaunch(game, disc2), alias);
    // The alias now holds disc 2's bytes although size and time matched disc 1, and disc 1 itself
    // is untouched.
    EXPECT_EQ(testfiles::read(alias), "disc two");
    EXPECT_EQ(testfiles::read(disc1), "disc one");

    // A folder in the alias's place is never removed: the launch fails instead.
    const fs::path blocked = data / "blocked dir";
    testfiles::write(blocked / "游戏.nes", "rom");
    testfiles::write(blocked / "lm_4242.nes" / "keep.txt", "keep");
    // An empty path means the alias could not be made; the blocking folder and its file stay.
    EXPECT_EQ(romPathForLaunch(game, (blocked / "游戏.nes").string()), "");
    EXPECT_EQ(log.matching("create ASCII ROM alias failed.").size(), 1u);
    EXPECT_EQ(testfiles::read(blocked / "lm_4242.nes" / "keep.txt"), "keep");

    // No alias: a plain path, an arcade platform, PC.
    const std::string plain = (data / "roms/plain.nes").string();
    EXPECT_EQ(romPathForLaunch(game, plain), plain);
    // These platform types get the original path back even when it is not ASCII.
    for (const int arcade : {123, 126, 146, 138}) {
        db::Game g = game;
        g.emu_type = arcade;
        EXPECT_EQ(romPathForLaunch(g, disc1), disc1) << arcade;
    }
}

TEST_F(LaunchTest, TheEmulatorGetsTheAliasOfAPathWithBlanks)
{
    const std::string spaced = (data / "roms" / "The Legend.nes").string();
    testfiles::write(spaced, "rom");
    EXPECT_TRUE(runEmulatorLaunch(*recorder(), game, spaced));
    // Blanks alone are enough to need the alias: the demo is given lm_4242.nes instead of the
    // spaced name.
    EXPECT_EQ(record(exe)["args"], (std::vector<std::string>{"-rom", (data / "roms/lm_4242.nes").string()}));
}

TEST_F(LaunchTest, ALibraryGameRunsWithItsConfigurationAndComesBackWithItsExitCode)
{
    // The key config pair uses cfg/~.cfg with ~ as the ROM's stem, so Zelda's file is the one
    // copied from KeyBoardCfg before the run.
    emu.key_configs = R"([{"source":"cfg/~.cfg","target":"cfg/~.cfg"}])";
    DbUtil::replace(emu);
    const fs::path installDir = exe.parent_path();
    testfiles::write(installDir / "KeyBoardCfg/cfg/Zelda.cfg", "keys\n");
    // Names the config file the demo is expected to report and to append
    // LM_DEMO_EMU_WRITE_CONFIGS's text to.
    testfiles::write(exe.string() + ".configs", "cfg/Zelda.cfg\n");
    setenv("LM_DEMO_EMU_WRITE_CONFIGS", "changed in game", 1);
    setenv("LM_DEMO_EMU_EXIT_CODE", "5", 1);
    LogCapture log;
    EmulatorUtil::launchGame(game, rom);
    unsetenv("LM_DEMO_EMU_WRITE_CONFIGS");

    const auto got = record(exe);
    EXPECT_EQ(got["args"], (std::vector<std::string>{"-rom", rom}));
    EXPECT_EQ(got["cwd"], installDir.string());
    EXPECT_EQ(got["configs"][0]["content"], "keys\n");
    // After the game exits, the file the demo changed lands in UserKeyBoardCfg.
    EXPECT_EQ(testfiles::read(installDir / "UserKeyBoardCfg/cfg/Zelda.cfg"), "keys\nchanged in game\n");
    EXPECT_EQ(log.matching("launch game. id: 4242, name: Zelda, emu type: 125").size(), 1u);
    EXPECT_EQ(log.matching("emulator process exit. id=4242 type=125 code=0x00000005").size(), 1u);
}

TEST_F(LaunchTest, NoEmulatorRowForThePlatform)
{
    db::Game noEmu = game;
    // Platform 130 has no emulator row, so the launch fails and logs the type.
    noEmu.emu_type = 130;
    LogCapture log;
    EXPECT_FALSE(EmulatorUtil::launchEmuGame(noEmu, rom));
    EXPECT_EQ(log.matching("not exist emu by type 130").size(), 1u);
}

// The first launch holds the one-game guard on another thread and parks in preparation, so a
// second launch is refused with a warning while busy() is true. Once released and its process is
// published, a PC launch is refused too. Writing the hold file lets the demo exit, after which the
// guard is free and a new launch goes through.
TEST_F(LaunchTest, OneGameAtATimeFromPreparationToTheEnd)
{
    const fs::path hold = data / "hold";
    setenv("LM_DEMO_EMU_HOLD", hold.c_str(), 1);
    std::promise<void> preparing, release;
    auto releaseFuture = release.get_future().share();
    const auto a = recorder();
    // Signals that preparation has started, then blocks until the main thread releases it.
    a->beforeHook = [&] {
        preparing.set_value();
        releaseFuture.wait();
    };
    auto first = std::async(std::launch::async, [&] {
        RunningGame::LaunchGuard guard;
        return guard.ok() && runEmulatorLaunch(*a, game, rom);
    });

    preparing.get_future().wait();
    {
        LogCapture log;
        EmulatorUtil::launchGame(game, rom); // refused while the first one prepares
        EXPECT_EQ(log.matching("warning 请先关闭上个游戏").size(), 1u);
        EXPECT_TRUE(RunningGame::busy());
    }
    release.set_value();
    // Polls because the process is published on the other thread, after onLaunchLater.
    while (!RunningGame::process())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        LogCapture log;
        EXPECT_FALSE(EmulatorUtil::launchPcGame(game, rom)); // refused while the first one plays
        EXPECT_EQ(log.matching("warning 请先关闭上个游戏").size(), 1u);
    }
    testfiles::write(hold, "");
    EXPECT_TRUE(first.get());
    EXPECT_FALSE(RunningGame::busy());

    unsetenv("LM_DEMO_EMU_HOLD");
    LogCapture log;
    EmulatorUtil::launchGame(game, rom);
    EXPECT_TRUE(log.matching("请先关闭上个游戏").empty());
    EXPECT_EQ(log.matching("launch game. id: 4242, name: Zelda, emu type: 125").size(), 1u);
}

TEST_F(LaunchTest, TerminateEndsTheRunningGame)
{
    // The hold file is never written, so only terminate can end this game.
    setenv("LM_DEMO_EMU_HOLD", (data / "never").c_str(), 1);
    const auto a = recorder();
    auto run = std::async(std::launch::async, [&] { return runEmulatorLaunch(*a, game, rom); });
    while (!RunningGame::process())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(RunningGame::terminate());
    // A terminated game still counts as a finished launch, and the process is cleared.
    EXPECT_TRUE(run.get());
    EXPECT_EQ(RunningGame::process(), nullptr);
}

} // namespace
