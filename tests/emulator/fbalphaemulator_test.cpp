/*
 * Tests the FB Alpha and MAME adapters against the window fixture's fake foreign windows and its
 * virtual millisecond clock, virtualMs. For FB Alpha: each executable is tried in turn until one
 * keeps running; the ROM is copied into roms/ for one run while a user's file of the same name is
 * set aside; and the window is brought to the front only once a game is loaded. For MAME,
 * onLaunchLater waits for the process's main window and queues the bar hooks to the GUI thread,
 * and onLaunchEnd queues the close.
 */
#include "emulator/fbalphaemulator.h"
#include "emulator/mameemulator.h"

#include "corekit/platform/process.h"
#include "emulator/mamebarhook.h"
#include "logcapture.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "windowfixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using corekit::platform::FakeForeignWindows;
using corekit::platform::WindowId;

namespace {

class FBAlphaTest : public WindowFixture {
protected:
    // The template ~ makes the ROM path the only argument.
    db::Emulator arcadeRow(int64_t id, std::vector<std::string> executes)
    {
        db::Emulator r = row(126, "FB Alpha", std::move(executes), "~");
        r.id = id;
        return r;
    }

    FakeForeignWindows::Window window(int pid, const std::string &className, const std::string &title)
    {
        FakeForeignWindows::Window w;
        w.pid = pid;
        w.className = className;
        w.title = title;
        w.rect = {100, 50, 640, 480};
        return w;
    }
};

// The first script ends, the second is not on disk, and the third keeps running, so the third
// becomes the run. There is exactly one success line naming the emulator and the game.
TEST_F(FBAlphaTest, TheFirstExecutableThatKeepsRunningIsTheRun)
{
    const db::Emulator r = arcadeRow(1260001, {"quits.sh", "missing.sh", "runs.sh"});
    installScript(r, "quits.sh", "exit 0");
    const fs::path runs = installScript(r, "runs.sh", "exec sleep 30");
    FBAlphaEmulator adapter(r);
    LogCapture log;
    LaunchRecord record;
    ASSERT_TRUE(adapter.onLaunch("/games/sf2.zip", record, 0));
    ASSERT_TRUE(record.process);
    EXPECT_EQ(record.file, runs.string());
    const auto success = log.matching("launch success");
    ASSERT_EQ(success.size(), 1u);
    EXPECT_EQ(success[0], "info launch success, emu FB Alpha, game /games/sf2.zip");
    // Ends the sleeping script so that no process outlives the test.
    record.process->kill();
    record.process->wait();
}

// Every executable ends, so the launch fails with no process and no success line.
TEST_F(FBAlphaTest, NoExecutableKeepsRunning)
{
    const db::Emulator r = arcadeRow(1260001, {"a.sh", "b.sh"});
    installScript(r, "a.sh", "exit 0");
    installScript(r, "b.sh", "exit 3");
    FBAlphaEmulator adapter(r);
    LogCapture log;
    LaunchRecord record;
    EXPECT_FALSE(adapter.onLaunch("/games/sf2.zip", record, 0));
    EXPECT_FALSE(record.process);
    EXPECT_TRUE(log.matching("launch success").empty());
}

// The row is stored because launchEmuGame finds the emulator through the database. Every
// executable ends, so the start toast is logged once as an error.
TEST_F(FBAlphaTest, ALaunchWhoseEveryExecutableEndsFailsWithTheStartToast)
{
    AppConfig settings(configFilePath);
    appConfig = &settings;
    settings.update([](AppSettings &s) { s.ControlMode = 2; });
    const db::Emulator r = arcadeRow(1260001, {"a.sh", "b.sh"});
    installScript(r, "a.sh", "exit 0");
    installScript(r, "b.sh", "exit 0");
    DbUtil::replace(r);
    db::Game game;
    game.id = 100;
    game.emu_type = 126;
    const fs::path rom = data / "ARCADE" / "100" / "sf2.zip";
    testfiles::write(rom, "rom");
    LogCapture log;
    EXPECT_FALSE(EmulatorUtil::launchEmuGame(game, rom.string()));
    // Cleared before the local settings object goes out of scope, so the global pointer is never
    // left dangling.
    appConfig = nullptr;
    EXPECT_EQ(log.matching("error 启动模拟器失败，请检查模拟器是否已正确安装").size(), 1u);
    EXPECT_TRUE(log.matching("launch success").empty());
}

TEST_F(FBAlphaTest, OnlyALoadedWindowIsBroughtToTheFront)
{
    // With no executables nothing is started; these calls only exercise the window search.
    FBAlphaEmulator adapter(arcadeRow(1260001, {}));
    // While the title carries the bracketed marker, the window counts as idle and must not be
    // activated.
    const WindowId idle = windows->add(window(5, "FB Alpha", "FB Alpha v0.2.97 [未载入]"));
    LaunchRecord record;
    adapter.onLaunch("", record, 0);
    EXPECT_TRUE(windows->activations().empty());
    windows->update(idle, [](FakeForeignWindows::Window &w) { w.title = "FB Alpha v0.2.97 - Street Fighter II"; });
    adapter.onLaunch("", record, 0);
    ASSERT_FALSE(windows->activations().empty());
    EXPECT_EQ(windows->activations().front(), idle);
    // The search ends once more than 3 whole seconds have passed since the 2 s pause began.
    EXPECT_GE(virtualMs.load(), 2 * 4000);
}

TEST_F(FBAlphaTest, RomCopyLivesForOneRun)
{
    FBAlphaEmulator adapter(arcadeRow(1260001, {}));
    const fs::path rom = data / "ARCADE" / "100" / "sf2.zip";
    testfiles::write(rom, "rom bytes");
    // The run's copy of the ROM, inside the install folder's roms/.
    const fs::path copy = fs::path(adapter.installDir()) / "roms" / "sf2.zip";

    // Plain run: copied before, removed after.
    ASSERT_TRUE(adapter.onLaunchBefore({}, rom.string()));
    EXPECT_EQ(testfiles::read(copy), "rom bytes");
    EXPECT_TRUE(adapter.onLaunchEnd({}, rom.string(), 0));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(rom));

    // A different file of that name in roms/ is kept aside and comes back.
    testfiles::write(copy, "the user's own sf2");
    ASSERT_TRUE(adapter.onLaunchBefore({}, rom.string()));
    EXPECT_EQ(testfiles::read(copy), "rom bytes");
    adapter.onLaunchEnd({}, rom.string(), 0);
    EXPECT_EQ(testfiles::read(copy), "the user's own sf2");
    // The aside file is moved back, so no aside copy is left behind.
    EXPECT_FALSE(fs::exists(FBAlphaEmulator::asidePath(copy)));

    // A ROM that already is the roms/ file is neither copied nor removed.
    ASSERT_TRUE(adapter.onLaunchBefore({}, copy.string()));
    adapter.onLaunchEnd({}, copy.string(), 0);
    EXPECT_EQ(testfiles::read(copy), "the user's own sf2");

    // Without a game nothing is touched.
    EXPECT_TRUE(adapter.onLaunchBefore({}, ""));
    EXPECT_TRUE(adapter.onLaunchEnd({}, "", 0));
    EXPECT_TRUE(fs::exists(copy));
}

// No onLaunchEnd is called here: a failed onLaunch must itself restore the user's file and remove
// the aside copy.
TEST_F(FBAlphaTest, AFailedStartPutsTheUsersFileBack)
{
    const db::Emulator r = arcadeRow(1260001, {"a.sh"});
    installScript(r, "a.sh", "exit 0");
    FBAlphaEmulator adapter(r);
    const fs::path rom = data / "ARCADE" / "100" / "sf2.zip";
    testfiles::write(rom, "rom bytes");
    const fs::path copy = fs::path(adapter.installDir()) / "roms" / "sf2.zip";
    testfiles::write(copy, "the user's own sf2");

    ASSERT_TRUE(adapter.onLaunchBefore({}, rom.string()));
    LaunchRecord record;
    EXPECT_FALSE(adapter.onLaunch(rom.string(), record, 0));
    EXPECT_EQ(testfiles::read(copy), "the user's own sf2");
    EXPECT_FALSE(fs::exists(FBAlphaEmulator::asidePath(copy)));
}

class MameTest : public FBAlphaTest {
protected:
    void SetUp() override
    {
        FBAlphaTest::SetUp();
        // The hooks record every opened window id and count the closes; they are queued, so they
        // run only on processEvents.
        setMameBarHooks({[this](WindowId w) { opened.push_back(w); }, [this] { ++closed; }});
        corekit::platform::StartInfo info;
        info.program = "/bin/sleep";
        info.arguments = {"30"};
        // A running sleep supplies a real pid whose windows the adapter looks for.
        mame = corekit::platform::Process::start(info);
        ASSERT_TRUE(mame);
    }
    void TearDown() override
    {
        // The hooks are cleared first because they capture this, and later tests must not call
        // into a destroyed fixture.
        setMameBarHooks({});
        mame->kill();
        mame->wait();
        FBAlphaTest::TearDown();
    }

    std::shared_ptr<corekit::platform::Process> mame;
    std::vector<WindowId> opened;
    int closed = 0;
};

TEST_F(MameTest, TheBarOpensOverTheWindowThatAppearsLate)
{
    MameEmulator adapter(arcadeRow(1230001, {}));
    // An owned dialog of MAME and another program's window come first; neither is MAME's main window.
    windows->add(window(mame->pid() + 1, "Other", "other"));
    WindowId main = 0;
    // Each enumeration checks the virtual clock. From 3000 ms on, the main window and an owned
    // dialog of the same pid appear once, and only the unowned one may get the bar.
    windows->setOnEnumerate([&] {
        if (main == 0 && virtualMs.load() >= 3000) {
            main = windows->add(window(mame->pid(), "MAME", "MAME: Street Fighter II"));
            FakeForeignWindows::Window dialog = window(mame->pid(), "MAME", "dialog");
            dialog.owner = main;
            windows->add(dialog);
        }
    });
    EXPECT_TRUE(adapter.onLaunchLater(mame, {}, ""));
    EXPECT_TRUE(opened.empty()); // queued to the GUI thread
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, std::vector<WindowId>{main});

    EXPECT_TRUE(adapter.onLaunchEnd({}, "", 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
}

TEST_F(MameTest, NoWindowWithinTenSecondsMeansNoBar)
{
    // The row with the MAMEPLUS id behaves the same: after 10000 virtual ms without a window, it
    // logs once and opens no bar.
    MameEmulator adapter(arcadeRow(1460001, {}));
    LogCapture log;
    EXPECT_TRUE(adapter.onLaunchLater(mame, {}, ""));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log.matching("MAME window not found for control menu").size(), 1u);
    EXPECT_GE(virtualMs.load(), 10000);
}

// Without foreign windows and without DISPLAY, the adapter returns at once: the virtual clock
// stays at 0 and only a debug line is logged.
TEST_F(MameTest, WithoutWindowSystemNothingIsAwaited)
{
    corekit::platform::setForeignWindows(nullptr);
    unsetenv("DISPLAY");
    MameEmulator adapter(arcadeRow(1230001, {}));
    LogCapture log;
    EXPECT_TRUE(adapter.onLaunchLater(mame, {}, ""));
    EXPECT_EQ(virtualMs.load(), 0);
    EXPECT_EQ(log.matching("debug no window system").size(), 1u);
}

} // namespace
