// The DC adapter: nullDC prepared, started with its compatibility level, and the level raised
// after a crash.
#include "emulator/dcemulator.h"

#include "corekit/iniutil.h"
#include "corekit/platform/process.h"
#include "corekit/stringutil.h"
#include "emufixture.h"
#include "emulator/emulatorfactory.h"
#include "emulator/launchsequence.h"
#include "logcapture.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/handler.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// A stand-in nullDC: writes its arguments and its __COMPAT_LAYER beside itself, and dies of a
// segmentation fault when a "crash" file lies beside it.
const char *kNullDcScript = "#!/bin/sh\n"
                            "here=$(dirname \"$0\")\n"
                            "printf '%s' \"${__COMPAT_LAYER-<unset>}\" > \"$here/env.txt\"\n"
                            ": > \"$here/args.txt\"\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$here/args.txt\"; done\n"
                            "[ -f \"$here/crash\" ] && kill -SEGV $$\n"
                            "exit 0\n";

// Sets up row 133 with an executable script in place of nullDC.exe, a nullDC.cfg holding one maple
// plugin line, and a GDI ROM. The globals appConfig and handlerInstance point at members of this
// fixture, and TearDown clears them again.
class DcEmulatorTest : public EmuFixture {
protected:
    void SetUp() override
    {
        EmuFixture::SetUp();
        config = std::make_unique<AppConfig>(configFilePath);
        config->update([](AppSettings &s) { s.ControlMode = 1; });
        appConfig = config.get();
        handlerInstance = &handler;
        // Records each toast's type and text so that tests can compare the exact messages shown.
        AppUtil2::setToastPresenter(
            [this](int type, QObject *, const QString &text, int) { toasts.push_back({type, text.toStdString()}); });

        emu = row(133, "nullDC", {"nullDC_Win32_Release-NoTrace.exe"});
        DbUtil::replace(emu);
        install = EmulatorUtil::getEmulatorDir(133, "nullDC");
        const fs::path exe = install / "nullDC_Win32_Release-NoTrace.exe";
        testfiles::write(exe, kNullDcScript);
        // owner_all adds the execute bit so the script can be started as the emulator.
        fs::permissions(exe, fs::perms::owner_all);
        testfiles::write(install / "nullDC.cfg", "[nullDC_plugins]\r\nCurrent_maple0_5=PuruPuru_Win32.dll:0\r\n");
        game.id = 77;
        game.name = "Crazy Taxi";
        game.emu_type = 133;
        rom = (data / "roms" / "CrazyTaxi.gdi").string();
        // The GDI names track01.bin, which is never written, so preparing the config logs "nullDC
        // GDI track missing".
        testfiles::write(rom, "1\n1 0 4 2352 \"track01.bin\" 0\n");
    }

    void TearDown() override
    {
        // Clears the globals that point into this fixture before its members are destroyed.
        AppUtil2::setToastPresenter(nullptr);
        handlerInstance = nullptr;
        appConfig = nullptr;
    }

    std::vector<std::string> args() const
    {
        // The script ends every argument with a newline, so the split ends with an empty string.
        // That is the trailing "" in the expected lists.
        return corekit::split(testfiles::read(install / "args.txt"), "\n");
    }

    std::unique_ptr<AppConfig> config;
    Handler handler;
    std::vector<std::pair<int, std::string>> toasts;
    db::Emulator emu;
    db::Game game;
    fs::path install;
    std::string rom;
};

TEST_F(DcEmulatorTest, FreshInstallationRunsAtLevelOneWithTheLayerInNullDcOnly)
{
    const auto adapter = createEmulator(emu);
    ASSERT_NE(dynamic_cast<DcEmulator *>(adapter.get()), nullptr);
    LogCapture log;

    EXPECT_TRUE(runEmulatorLaunch(*adapter, game, rom));

    // The child sees the level one layer string, while the test's own environment stays without
    // __COMPAT_LAYER, so the layer is set for nullDC only.
    EXPECT_EQ(testfiles::read(install / "env.txt"), "WIN7RTM DisableFullscreenOptimizations");
    EXPECT_EQ(std::getenv("__COMPAT_LAYER"), nullptr);
    EXPECT_EQ(args(), (std::vector<std::string>{"NoConsole", "-config", "nullDC:Emulator.AutoStart=1", "-config",
                                                "ImageReader:LoadDefaultImage=1", "-config",
                                                "ImageReader:DefaultImage=" + rom, "-config",
                                                "nullDC:Dynarec.SafeMode=1", "-config", "nullDC:Dynarec.UnderclockFpu=1",
                                                "-config", "nullDC:Dynarec.Enabled=1", "-config",
                                                "nullDC_GUI:Fullscreen=0", ""}));
    EXPECT_EQ(log.matching("nullDC launch param (compat=1) NoConsole").size(), 1u);
    // No flag file is made by a launch that ends well, and nobody is told anything.
    EXPECT_FALSE(fs::exists(install / "nulldc_compat.flag"));
    EXPECT_TRUE(toasts.empty());
    // The configuration was prepared before the start.
    const fs::path cfg = install / "nullDC.cfg";
    EXPECT_EQ(corekit::readIniValue(cfg, "ImageReader", "DefaultImage"), rom);
    // Before the start, the config got the ROM as DefaultImage and a different maple plugin in
    // place of PuruPuru.
    EXPECT_EQ(corekit::readIniValue(cfg, "nullDC_plugins", "Current_maple0_5"), "XMaple_Win32.dll:0");
    EXPECT_EQ(log.matching("nullDC GDI track missing").size(), 1u);
}

TEST_F(DcEmulatorTest, CrashesRaiseTheLevelUntilTheSafest)
{
    // While this file exists the script kills itself with SEGV, which the log reports as
    // exit=0xC0000005.
    testfiles::write(install / "crash", "");
    const struct {
        const char *flagAfter;
        const char *toast;
    } runs[] = {
        {"2", "DC 核心在本机异常退出（兼容性问题）。已自动切换更稳模式，请再启动一次游戏。"},
        {"3", "DC 核心在本机异常退出（兼容性问题）。已自动切换更稳模式，请再启动一次游戏。"},
        {"3", "DC 核心仍异常退出。本机核显（如 Iris Xe）对旧 nullDC 兼容较差，可更新显卡驱动后再试。"},
    };
    // Each crash raises the flag file by one, from 2 to 3, and it stays at 3 after that. The first
    // two runs show the same type 2 toast, and the third run, at the top level, shows a different
    // one.
    for (const auto &run : runs) {
        LogCapture log;
        toasts.clear();
        EXPECT_TRUE(runEmulatorLaunch(*createEmulator(emu), game, rom));
        EXPECT_EQ(testfiles::read(install / "nulldc_compat.flag"), run.flagAfter);
        EXPECT_EQ(toasts, (std::vector<std::pair<int, std::string>>{{2, run.toast}}));
        EXPECT_EQ(log.matching("nullDC exited abnormally. game=Crazy Taxi exit=0xC0000005 rom=" + rom).size(), 1u);
    }
    // At the safest level the layer and the options change with it.
    EXPECT_EQ(testfiles::read(install / "env.txt"), "DisableFullscreenOptimizations");
    const std::vector<std::string> got = args();
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(got.end() - 5, got.end()),
              (std::vector<std::string>{"-config", "nullDC_plugins:Current_AICA=EmptyAICA_Win32.dll", "-config",
                                        "nullDC:Dynarec.Enabled=0", ""}));
    EXPECT_EQ(corekit::readIniValue(install / "nullDC.cfg", "nullDC", "Dynarec.Enabled"), "0");
}

// nullDC is a Windows program: it runs through the compatibility runner, which passes on only the
// low byte of its exit code. The crash codes must still be recognised.
TEST_F(DcEmulatorTest, CrashCodesArriveThroughTheCompatibilityRunner)
{
    const fs::path exe = install / "nullDC_Win32_Release-NoTrace.exe";
    // The executable now starts with the bytes MZ, so it is launched through the runner named by
    // LM_WINDOWS_RUNNER. The runner exits with the number stored in runner_exit beside the
    // executable.
    testfiles::write(exe, std::string("MZ\x90\0", 4));
    const fs::path runner = data / "runner.sh";
    testfiles::write(runner, "#!/bin/sh\nexit \"$(cat \"$(dirname \"$1\")/runner_exit\")\"\n");
    fs::permissions(runner, fs::perms::owner_all);
    setenv("LM_WINDOWS_RUNNER", runner.c_str(), 1);
    // Each low byte is widened to a full code: 0x05 to 0xC0000005, 0x74 to 0xC0000374, 0x03 to
    // 0x80000003 and 0xFE to 0xFFFFFFFE. Each of these raises the flag to 2. Status 0x01 is logged
    // as 0x00000001 but leaves no flag.
    const struct {
        int status; // what the runner passes on
        const char *exit;
        const char *flagAfter; // nullptr: no flag file
    } cases[] = {
        {0x05, "0xC0000005", "2"}, {0x74, "0xC0000374", "2"}, {0x03, "0x80000003", "2"},
        {0xFE, "0xFFFFFFFE", "2"}, {0x01, "0x00000001", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exit);
        // Removing the flag first makes every case start again at level one.
        fs::remove(install / "nulldc_compat.flag");
        testfiles::write(install / "runner_exit", std::to_string(c.status));
        LogCapture log;
        EXPECT_TRUE(runEmulatorLaunch(*createEmulator(emu), game, rom));
        EXPECT_EQ(log.matching(std::string("nullDC exited abnormally. game=Crazy Taxi exit=") + c.exit).size(), 1u);
        if (c.flagAfter)
            EXPECT_EQ(testfiles::read(install / "nulldc_compat.flag"), c.flagAfter);
        else
            EXPECT_FALSE(fs::exists(install / "nulldc_compat.flag"));
    }
}

TEST_F(DcEmulatorTest, WithoutAGameOnlyTheCommandLineAndLayerApply)
{
    const auto adapter = createEmulator(emu);
    const std::string before = testfiles::read(install / "nullDC.cfg");
    LaunchRecord rec;
    // An empty ROM still launches. The process is waited for before env.txt is read.
    ASSERT_TRUE(adapter->onLaunch("", rec, 0));
    ASSERT_TRUE(rec.process->wait(30000));
    // The DefaultImage option is passed as an explicit empty quoted string.
    EXPECT_TRUE(rec.params.text.starts_with("NoConsole -config nullDC:Emulator.AutoStart=1 -config "
                                            "ImageReader:LoadDefaultImage=1 -config ImageReader:DefaultImage=\"\" "
                                            "-config nullDC:Dynarec.SafeMode=1"))
        << rec.params.text;
    EXPECT_EQ(testfiles::read(install / "env.txt"), "WIN7RTM DisableFullscreenOptimizations");
    // The config file stays byte for byte unchanged, so preparing the config is skipped without a
    // game.
    EXPECT_EQ(testfiles::read(install / "nullDC.cfg"), before);
}

} // namespace
