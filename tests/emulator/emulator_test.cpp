// The adapter base: the factory's choice, the start of an executable, ending stray copies.
#include "emulator/emulator.h"

#include "corekit/platform/process.h"
#include "emufixture.h"
#include "emulator/dcemulator.h"
#include "emulator/emulatorfactory.h"
#include "emulator/fbalphaemulator.h"
#include "emulator/fceuxpademulator.h"
#include "emulator/fusionpademulator.h"
#include "emulator/project64pademulator.h"
#include "emulator/mameemulator.h"
#include "emulator/ndsemulator.h"
#include "emulator/pcemulator.h"
#include "emulator/psemulator.h"
#include "logcapture.h"

#include <typeinfo>

namespace fs = std::filesystem;

namespace {

// Every test gets the fixture's fresh data folder, database path and offscreen Qt platform.
class EmulatorTest : public EmuFixture {};

enum class Kind { None, Plain, Pc, Nds, FBAlpha, Mame, Fceux, Project64, Fusion, Ps, Dc };

// Compares exact dynamic types, so a subclass never counts as its base. Plain means the object is
// exactly an Emulator; a null pointer or any unlisted type gives None.
Kind kindOf(const std::shared_ptr<Emulator> &e)
{
    if (!e)
        return Kind::None;
    if (typeid(*e) == typeid(PcEmulator))
        return Kind::Pc;
    if (typeid(*e) == typeid(NdsEmulator))
        return Kind::Nds;
    if (typeid(*e) == typeid(FBAlphaEmulator))
        return Kind::FBAlpha;
    if (typeid(*e) == typeid(MameEmulator))
        return Kind::Mame;
    if (typeid(*e) == typeid(FceuxPadEmulator))
        return Kind::Fceux;
    if (typeid(*e) == typeid(Project64PadEmulator))
        return Kind::Project64;
    if (typeid(*e) == typeid(FusionPadEmulator))
        return Kind::Fusion;
    if (typeid(*e) == typeid(PsEmulator))
        return Kind::Ps;
    if (typeid(*e) == typeid(DcEmulator))
        return Kind::Dc;
    return typeid(*e) == typeid(Emulator) ? Kind::Plain : Kind::None;
}

// Traced: platform 138 gives Pc whatever the id. Platform 120 gives Plain with id 7 but Mame with
// id 1230001, so a known emulator id picks the adapter even on another platform. 128 and -1 have
// no platform name and give no adapter.
TEST_F(EmulatorTest, FactoryChoosesByPlatformThenEmulatorId)
{
    const struct {
        int emuType;
        int64_t id;
        Kind kind;
    } cases[] = {
        {138, 1260001, Kind::Pc}, {138, 5, Kind::Pc},       {127, 7, Kind::Nds},       {120, 7, Kind::Plain},
        {126, 1260001, Kind::FBAlpha}, {123, 1230001, Kind::Mame}, {146, 1460001, Kind::Mame},
        {120, 1230001, Kind::Mame},
        {119, 1250001, Kind::Fceux}, {130, 1300001, Kind::Project64}, {122, 1220001, Kind::Fusion}, {119, 7, Kind::Ps}, {133, 7, Kind::Dc},     {128, 7, Kind::None},
        {-1, 7, Kind::None},
    };
    for (const auto &c : cases) {
        db::Emulator r = row(c.emuType, "Emu");
        r.id = c.id;
        EXPECT_EQ(kindOf(createEmulator(r)), c.kind) << c.emuType << "/" << c.id;
    }
}

// An empty name, a parent reference or a name with a separator cannot become an install folder.
// Each of the four gives nullptr and one log line.
TEST_F(EmulatorTest, FactoryRefusesANameThatIsNoPlainFolder)
{
    LogCapture log;
    for (const char *name : {"", "..", "../x", "a/b"})
        EXPECT_EQ(createEmulator(row(120, name)), nullptr) << name;
    EXPECT_EQ(log.matching("no emulator adapter").size(), 4u);
}

// With no row of type 125 there is no adapter. After a row is stored, the first one is used, and
// its install folder is data/Emulator/FC/<name>.
TEST_F(EmulatorTest, FactoryByTypeReadsTheFirstRowOfThePlatform)
{
    EXPECT_EQ(createEmulatorByType(125), nullptr);
    DbUtil::replace(row(125, "Nes Emu"));
    const auto adapter = createEmulatorByType(125);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->row().name, "Nes Emu");
    EXPECT_EQ(adapter->installDir(), data.string() + "/Emulator/FC/Nes Emu");
}

// The templates cover the ~ placeholder, the @ form, a glued option, a trailing-space option and
// an empty template. The arguments are compared against buildLaunchParams, so this checks that
// onLaunch passes that result on unchanged.
TEST_F(EmulatorTest, StartsTheExecutableWithTheTemplateArgumentsInTheInstallFolder)
{
    const std::string rom = (data / "roms 游戏" / "Super Game.sfc").string();
    for (const std::string tmpl : {"-rom ~", "@ -fullscreen", "-cart=", "-f ", ""}) {
        // The row names the executable in another letter case than the package has it.
        const db::Emulator r = row(121, "Snes 模拟器", {"bin/demoemu.EXE"}, tmpl);
        // On disk the name is cased Bin/DemoEmu.exe, and rec.file must give that real path, not
        // the row's spelling.
        const fs::path exe = installDemo(r, "Bin/DemoEmu.exe");
        const auto adapter = createEmulator(r);
        ASSERT_NE(adapter, nullptr);
        LaunchRecord rec;
        ASSERT_TRUE(adapter->onLaunch(rom, rec, 0)) << tmpl;
        // The demo writes its record only when it runs, so the test waits up to 30 s for it to
        // exit before reading.
        ASSERT_TRUE(rec.process->wait(30000));
        EXPECT_EQ(rec.process->exitCode(), 0u);
        const auto got = record(exe);
        EXPECT_EQ(got["args"].get<std::vector<std::string>>(), buildLaunchParams(tmpl, rom).args) << tmpl;
        EXPECT_EQ(got["cwd"], adapter->installDir()) << tmpl;
        EXPECT_EQ(rec.file, exe.string());
    }
}

TEST_F(EmulatorTest, StartFailuresAreLoggedAndStartNothing)
{
    // This lies inside data/Emulator but outside the install folder data/Emulator/GBA/Emu. The
    // relative entry ../../outside.exe would reach it, yet it must be reported missing and never
    // run.
    const fs::path outside = copyDemo(data / "Emulator" / "outside.exe");
    const struct {
        std::vector<std::string> executes;
        int index;
        const char *log;
    } cases[] = {
        {{"DemoEmu.exe"}, 1, "emulator exe index invalid. name=Emu index=1 size=1"},
        {{"DemoEmu.exe"}, -1, "emulator exe index invalid"},
        {{}, 0, "emulator exe index invalid. name=Emu index=0 size=0"},
        {{"missing.exe"}, 0, "emulator exe missing."},
        {{"../../outside.exe"}, 0, "emulator exe missing. ../../outside.exe"},
        {{"C:/Emu/x.exe"}, 0, "emulator exe missing. C:/Emu/x.exe"},
        // Any other program on the machine, also through a link or ".." out of the data folder.
        {{"/bin/sh"}, 0, "emulator exe outside the program's folders, refused. name=Emu exe=/bin/sh"},
        {{data.string() + "/../../../bin/sh"}, 0, "emulator exe outside the program's folders, refused."},
        {{(data / "Emulator/GBA/Emu/sh-link").string()}, 0, "emulator exe outside the program's folders, refused."},
    };
    fs::create_directories(data / "Emulator/GBA/Emu");
    // The link lies inside the install folder, but its target is outside the program's folders, so
    // it is refused like the direct path.
    fs::create_symlink("/bin/sh", data / "Emulator/GBA/Emu/sh-link");
    for (const auto &c : cases) {
        const db::Emulator r = row(120, "Emu", c.executes);
        // The demo is installed every time, so each failure comes from the entry or the index, not
        // from a missing file.
        installDemo(r);
        LogCapture log;
        LaunchRecord rec;
        EXPECT_FALSE(createEmulator(r)->onLaunch("/roms/a.gba", rec, c.index)) << c.log;
        EXPECT_EQ(rec.process, nullptr);
        EXPECT_EQ(log.matching(c.log).size(), 1u) << c.log;
    }
    // No case may have started the outside copy, which would have left its record.
    EXPECT_FALSE(fs::exists(outside.string() + ".record.json"));
}

// No demo is installed in the row's folder here, so the install folder is created by hand to serve
// as the working folder.
TEST_F(EmulatorTest, AnAbsoluteExecutableEntryInsideTheDataFolderIsTakenAsItIs)
{
    const fs::path exe = copyDemo(data / "elsewhere" / "Emu.exe");
    const auto adapter = createEmulator(row(120, "Emu", {exe.string()}));
    fs::create_directories(adapter->installDir()); // the working folder
    LaunchRecord rec;
    // An empty ROM path with no template yields no arguments at all.
    ASSERT_TRUE(adapter->onLaunch("", rec, 0));
    ASSERT_TRUE(rec.process->wait(30000));
    EXPECT_TRUE(record(exe)["args"].empty());
}

TEST_F(EmulatorTest, KillRunningInstancesEndsOnlyCopiesInsideTheInstallFolder)
{
    const db::Emulator r = row(120, "Emu", {"bin\\DemoEmu.exe"});
    const fs::path inside = installDemo(r, "bin/DemoEmu.exe");
    const fs::path outside = copyDemo(data / "other" / "DemoEmu.exe");
    // Set only around the two starts so that just these copies are held running. The path names a
    // file the test never creates.
    setenv("LM_DEMO_EMU_HOLD", (data / "never").c_str(), 1);
    auto start = [](const fs::path &exe) {
        corekit::platform::StartInfo info;
        info.program = exe;
        return corekit::platform::Process::start(info);
    };
    const auto a = start(inside);
    const auto b = start(outside);
    unsetenv("LM_DEMO_EMU_HOLD");
    ASSERT_TRUE(a && b);
    // Wait until both have started (their records exist), so both are visible by name.
    for (int i = 0; i < 500 && !(fs::exists(inside.string() + ".record.json") &&
                                 fs::exists(outside.string() + ".record.json"));
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const auto adapter = createEmulator(r);
    // Returns true for having ended something. Only the copy below the install folder ends, and
    // the outside one must still be running.
    EXPECT_TRUE(adapter->killRunningInstances());
    EXPECT_TRUE(a->wait(30000));
    EXPECT_TRUE(b->running());
    b->kill();
    b->wait();
    // Once nothing is left inside there is nothing to end, and a row with no executables never
    // matches anything.
    EXPECT_FALSE(adapter->killRunningInstances());
    EXPECT_FALSE(createEmulator(row(120, "Emu", {}))->killRunningInstances());
}

} // namespace
