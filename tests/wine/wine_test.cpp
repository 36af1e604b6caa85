// Windows programs through the real compatibility runner: the stand-ins made with the cross
// compiler run through wine (found on PATH, LM_WINDOWS_RUNNER unset) in the shared prefix of this
// ctest run, along the launch sequence and the component road, under a locale without UTF-8.
#include "app/runnernotice.h"
#include "corekit/platform/codesign.h"
#include "corekit/platform/foreignwindows.h"
#include "corekit/platform/process.h"
#include "corekit/platform/runnerprefix.h"
#include "corekit/platform/wineregistry.h"
#include "corekit/stringutil.h"
#include "downloadenv.h"
#include "emufixture.h"
#include "emulator/emulator.h"
#include "emulator/emulatorfactory.h"
#include "emulator/launchsequence.h"
#include "logcapture.h"
#include "testcert.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/handler.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;
namespace platform = corekit::platform;

namespace {

const fs::path kStandins = LM_WINE_STANDINS;
const fs::path kPrefix = LM_WINE_PREFIX;

// Why the tests cannot run here; empty when they can.
std::string unavailable()
{
    if (!platform::isWineRunner(platform::windowsRunner()))
        return "wine is not installed (scripts/setup.sh installs wine and wine64)";
    if (!fs::exists(kStandins / "standin-emulator.exe") || !fs::exists(kStandins / "standin-installer.exe"))
        return "the Windows stand-ins were not built: the mingw-w64 cross compiler is missing "
               "(scripts/setup.sh installs gcc-mingw-w64-x86-64-win32)";
    return {};
}

// A file as a Windows program under wine names it: the root folder is drive Z:.
std::string windowsPath(const fs::path &file)
{
    std::string path = "Z:" + file.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The stand-in emulator's record: its lines, without the line ends.
std::vector<std::string> recordLines(const fs::path &file)
{
    std::vector<std::string> lines = corekit::split(testfiles::read(file), "\n");
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Runs the prefix's wine server program with these arguments and waits for it (up to 30 s); its
// exit code, empty when it did not end.
std::optional<std::uint32_t> runServer(std::vector<std::string> arguments)
{
    platform::StartInfo info;
    info.program = fs::path(platform::windowsRunner().front()).parent_path() / "wineserver";
    info.arguments = std::move(arguments);
    info.environment = platform::runnerEnvironment();
    info.quiet = true;
    auto server = platform::Process::start(info);
    if (!server || !server->wait(30000))
        return std::nullopt;
    return server->exitCode();
}

// Every test takes the shared prefix, wine from PATH and the plain C locale (no UTF-8: the
// runner's environment must bring its own). No display unless a test starts one.
class Wine : public EmuFixture {
protected:
    void SetUp() override
    {
        const std::string why = unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        EmuFixture::SetUp();
        platform::setRunnerPrefix(kPrefix.string());
        unsetenv("LM_WINDOWS_RUNNER");
        unsetenv("LM_WINDOWS_DIR");
        unsetenv("DISPLAY");
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setenv("LANG", "C", 1);
        setenv("WINEDEBUG", "-all", 1);
    }
    void TearDown() override { platform::setRunnerPrefix({}); }
};

class WineLaunch : public Wine {
protected:
    void SetUp() override
    {
        Wine::SetUp();
        if (IsSkipped())
            return;
        // The data folder (and so the install folder, the working folder) with blanks and
        // Chinese characters.
        data = lmtest::makeTempDir("数据 目录");
        setDataFolderPaths(data.string());
        DbUtil::setDbPath((data / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        config = std::make_unique<AppConfig>(configFilePath);
        config->update([](AppSettings &s) { s.ControlMode = 1; });
        appConfig = config.get();
        handlerInstance = &handler;
        AppUtil2::setToastPresenter([this](int type, QObject *, const QString &text, int) {
            toasts.push_back({type, text.toStdString()});
        });

        emu = row(133, "nullDC", {"nullDC_Win32_Release-NoTrace.exe"});
        DbUtil::replace(emu);
        install = EmulatorUtil::getEmulatorDir(133, "nullDC");
        fs::create_directories(install);
        fs::copy_file(kStandins / "standin-emulator.exe", install / "nullDC_Win32_Release-NoTrace.exe");
        game.id = 77;
        game.name = "Crazy Taxi";
        game.emu_type = 133;
        rom = data / "游戏 目录" / "疯狂 出租车.cdi";
        testfiles::write(rom, "disc");
        setenv("LM_STANDIN_RECORD", windowsPath(data / "record.txt").c_str(), 1);
        setenv("LM_STANDIN_ENV", "__COMPAT_LAYER;WINEPREFIX", 1);
        // Wine's server ends a few seconds after its last program, and a program that connects in
        // the very moment it goes fails before it starts ("wine client error: recvmsg: Connection
        // reset by peer"). On a busy machine the pause between two launches of a test can reach
        // that moment: the launch tests keep one server up until they end. (A server still
        // running is ended first; 2 says another came up meanwhile.)
        for (int attempt = 0; attempt < 5 && !holdingServer; ++attempt) {
            runServer({"-k"});
            holdingServer = runServer({"-p"}) == 0u;
        }
        ASSERT_TRUE(holdingServer);
    }
    void TearDown() override
    {
        if (holdingServer) { // the prefix's own, whichever prefix the test went on to use
            platform::setRunnerPrefix(kPrefix.string());
            runServer({"-k"});
        }
        AppUtil2::setToastPresenter(nullptr);
        handlerInstance = nullptr;
        appConfig = nullptr;
        Wine::TearDown();
    }

    bool holdingServer = false;
    std::unique_ptr<AppConfig> config;
    Handler handler;
    std::vector<std::pair<int, std::string>> toasts;
    db::Emulator emu;
    db::Game game;
    fs::path install, rom;
};

} // namespace

// The set-up entry of the ctest run: makes the shared prefix as the program makes its own, with
// the notice told around it.
TEST(WinePrefix, Make)
{
    const std::string why = unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    std::error_code ec;
    fs::remove_all(kPrefix, ec);
    platform::setRunnerPrefix(kPrefix.string());
    unsetenv("DISPLAY");
    std::vector<bool> notices;
    platform::setRunnerPrefixNotice([&notices](bool preparing, const std::string &failure) {
        EXPECT_EQ(failure, "");
        notices.push_back(preparing);
    });
    std::string error;
    EXPECT_TRUE(platform::prepareRunnerPrefix(platform::windowsRunner(), &error)) << error;
    platform::setRunnerPrefixNotice({});
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    // The runner's server has written its files: a later run of the program finds the prefix
    // ready and does not prepare it again.
    EXPECT_TRUE(platform::runnerPrefixReady());
    // No debugger for crashes in either registry view, whether or not wine has its 32-bit part
    // (with it, wine's set-up puts its debugger into the 32-bit view).
    for (const char *view : {"", "Wow6432Node\\"}) {
        const std::string key =
            std::string("Software\\") + view + "Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
        EXPECT_EQ(platform::readWineRegistryValue(platform::runnerMachineRegistryFile(), key, "Debugger"),
                  std::optional<std::string>(""))
            << key;
    }
}

// The clean-up entry: ends the prefix's server and removes the prefix.
TEST(WinePrefix, Remove)
{
    const std::string why = unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    platform::setRunnerPrefix(kPrefix.string());
    runServer({"-k"});
    std::error_code ec;
    fs::remove_all(kPrefix, ec);
    EXPECT_FALSE(fs::exists(kPrefix));
}

// nullDC's road through wine: the command line with the ROM's folder of blanks and Chinese
// characters, the install folder as working folder, the adapter's compatibility layer in the
// environment, and each exit code arriving as the adapter expects it.
TEST_F(WineLaunch, EmulatorRunsWithItsArgumentsFolderAndExitCodes)
{
    const struct {
        const char *exit;
        const char *flagAfter; // nullptr: no flag file
    } cases[] = {
        {"0", nullptr},      {"1", nullptr},      {"0xC0000005", "2"},
        {"0xC0000374", "2"}, {"0x80000003", "2"}, {"0xFFFFFFFE", "2"},
    };
    const std::string alias = (data / "游戏 目录" / "lm_77.cdi").string();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exit);
        fs::remove(install / "nulldc_compat.flag");
        fs::remove(data / "record.txt");
        toasts.clear();
        setenv("LM_STANDIN_EXIT", c.exit, 1);
        LogCapture log;
        EXPECT_TRUE(runEmulatorLaunch(*createEmulator(emu), game, rom.string()));
        const std::vector<std::string> lines = recordLines(data / "record.txt");
        ASSERT_GE(lines.size(), 8u);
        EXPECT_EQ(lines[0], "arg=" + windowsPath(install / "nullDC_Win32_Release-NoTrace.exe"));
        EXPECT_EQ(lines[1], "arg=NoConsole");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 8),
                  (std::vector<std::string>{"arg=-config", "arg=ImageReader:DefaultImage=" + alias}));
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                  (std::vector<std::string>{"cwd=" + windowsPath(install),
                                            "env __COMPAT_LAYER=WIN7RTM DisableFullscreenOptimizations",
                                            "env WINEPREFIX=" + kPrefix.string()}));
        const std::string code =
            c.exit == std::string("0") ? "" : fmt::format("0x{:08X}", std::stoul(c.exit, nullptr, 0));
        EXPECT_EQ(log.matching("nullDC exited abnormally. game=Crazy Taxi exit=" + code).size(),
                  code.empty() ? 0u : 1u);
        if (c.flagAfter) {
            EXPECT_EQ(testfiles::read(install / "nulldc_compat.flag"), c.flagAfter);
            EXPECT_EQ(toasts.size(), 1u);
        } else {
            EXPECT_FALSE(fs::exists(install / "nulldc_compat.flag"));
            EXPECT_TRUE(toasts.empty());
        }
    }
}

// A PC game starts in its own folder, named with blanks and Chinese characters.
TEST_F(WineLaunch, PcGameStartsInItsFolder)
{
    const fs::path folder = data / "我的 游戏";
    fs::create_directories(folder);
    fs::copy_file(kStandins / "standin-emulator.exe", folder / "游戏.exe");
    setenv("LM_STANDIN_EXIT", "0", 1);
    db::Game pc;
    pc.id = 88;
    pc.emu_type = 138;
    EXPECT_TRUE(EmulatorUtil::launchPcGame(pc, (folder / "游戏.exe").string()));
    const std::vector<std::string> lines = recordLines(data / "record.txt");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "arg=" + windowsPath(folder / "游戏.exe"));
    EXPECT_EQ(lines[1], "cwd=" + windowsPath(folder));
}

// A crash ends the program with its exception code at once, with a display and no one to click:
// the prefix has the crash dialog off.
TEST_F(WineLaunch, CrashEndsWithoutADialog)
{
    if (!fs::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "needs Xvfb to show that no dialog comes up";
    int number = 300 + getpid() % 600;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    const std::string display = ":" + std::to_string(number);
    platform::StartInfo xvfb;
    xvfb.program = "/usr/bin/Xvfb";
    xvfb.arguments = {display, "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
    xvfb.quiet = true;
    const std::shared_ptr<platform::Process> server = platform::Process::start(xvfb);
    ASSERT_TRUE(server);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    setenv("DISPLAY", display.c_str(), 1);
    std::shared_ptr<platform::ForeignWindows> windows = platform::openX11Windows();
    ASSERT_TRUE(windows && windows->available());

    setenv("LM_STANDIN_CRASH", "1", 1);
    LaunchRecord record;
    ASSERT_TRUE(createEmulator(emu)->onLaunch(rom.string(), record, 0));
    bool dialog = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!record.process->wait(250) && std::chrono::steady_clock::now() < limit) {
        for (const platform::WindowId w : windows->topLevelWindows())
            dialog = dialog || windows->title(w) == "Program Error";
    }
    if (record.process->running()) {
        record.process->kill();
        record.process->wait();
        ADD_FAILURE() << "the crashed program was still running after 60 s";
    }
    EXPECT_FALSE(dialog);
    EXPECT_EQ(record.process->exitCode(), 0xC0000005u);
    windows.reset(); // before its server goes
    server->kill();
    server->wait();
}

// A 32-bit emulator (nullDC is one) without wine's 32-bit part: the user is told what is missing.
TEST_F(WineLaunch, ThirtyTwoBitEmulatorWithoutWine32SaysWhatIsMissing)
{
    if (!fs::exists(kStandins / "standin-emulator32.exe"))
        GTEST_SKIP() << "the 32-bit stand-in was not built (gcc-mingw-w64-i686-win32 is missing)";
    fs::copy_file(kStandins / "standin-emulator32.exe", install / "nullDC_Win32_Release-NoTrace.exe",
                  fs::copy_options::overwrite_existing);
    setenv("LM_STANDIN_EXIT", "0", 1);
    if (platform::runnerRuns32Bit()) {
        EXPECT_TRUE(runEmulatorLaunch(*createEmulator(emu), game, rom.string()));
        EXPECT_TRUE(fs::exists(data / "record.txt"));
        return;
    }
    LogCapture log;
    EXPECT_FALSE(runEmulatorLaunch(*createEmulator(emu), game, rom.string()));
    EXPECT_EQ(
        toasts,
        (std::vector<std::pair<int, std::string>>{
            {3, EmulatorUtil::runnerProblemText(platform::StartFailure::Runner32BitMissing).toStdString()}}));
    EXPECT_EQ(log.matching("32-bit Windows program and wine's 32-bit part is missing").size(), 1u);
}

// A prefix that wine cannot make (its folder would lie below a plain file): the user's message
// and the log say why in wine's words, and nothing says the Windows layer was prepared.
TEST_F(WineLaunch, PrefixWineCannotMakeIsExplainedInWinesWords)
{
    testfiles::write(data / "plain", "a file, not a folder");
    const std::string prefix = (data / "plain" / "prefix").string();
    platform::setRunnerPrefix(prefix);
    RunnerNotice::install();
    LogCapture log;
    EXPECT_FALSE(runEmulatorLaunch(*createEmulator(emu), game, rom.string()));
    platform::setRunnerPrefixNotice({});
    platform::forgetPreparedRunnerPrefixes();

    const std::string reason = "wine: cannot use directory " + prefix + " : Not a directory";
    EXPECT_EQ(toasts, (std::vector<std::pair<int, std::string>>{{3, "Windows 运行环境（wine）准备失败：" + reason}}));
    const auto notPrepared = log.matching("Windows layer not prepared");
    ASSERT_EQ(notPrepared.size(), 1u);
    EXPECT_NE(notPrepared[0].find(reason), std::string::npos) << notPrepared[0];
    EXPECT_TRUE(log.matching("Windows layer prepared").empty());
}

// The component road: the stand-in installer, signed as the portal's installers are, runs
// through wine and writes its uninstall entry into the prefix's registry; the component counts
// as installed by that entry even when the installer's exit code says nothing (1), in either
// registry view, and not when it wrote no entry.
TEST_F(Wine, ComponentInstalledByItsInstallerCounts)
{
    const fs::path root = lmtest::makeDownloadEnv();
    ASSERT_FALSE(root.empty());
    unsetenv("LM_WINDOWS_DIR");
    fs::create_directories(root / "cert");
    const lmtest::TestCertificate cert = lmtest::makeTestCertificate(root / "cert");
    ASSERT_FALSE(cert.certFile.empty());
    platform::setTrustedCaFile(cert.certFile);
    platform::StartInfo sign;
    sign.program = "osslsigncode";
    sign.arguments = {"sign",
                      "-certs",
                      cert.certFile.string(),
                      "-key",
                      cert.keyFile.string(),
                      "-in",
                      (kStandins / "standin-installer.exe").string(),
                      "-out",
                      (root / "setup.exe").string()};
    sign.quiet = true;
    const auto signer = platform::Process::start(sign);
    ASSERT_TRUE(signer && signer->wait(30000) && signer->exitCode() == 0u);

    const struct {
        const char *what;
        std::vector<std::string> params;
        const char *pattern;
        bool installed;
    } cases[] = {
        {"32-bit view",
         {"/key", "LmTest32", "/name", "Lumora Test Runtime 中文 (x86)", "/view32", "/exit", "1"},
         "Lumora Test Runtime .* \\(x86\\)",
         true},
        {"64-bit view",
         {"/key", "LmTest64", "/name", "Lumora Test Runtime 中文 (x64)", "/exit", "1"},
         "Lumora Test Runtime .* \\(x64\\)",
         true},
        {"no entry", {"/exit", "1"}, "Lumora Other Runtime.*", false},
    };
    int64_t id = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy_file(root / "setup.exe", root / "data/tmp/setup.exe", fs::copy_options::overwrite_existing);
        auto m = lmtest::module(++id, "Lumora Test Runtime", c.pattern, "setup.exe");
        m.params = c.params;
        moduleList = {m};
        EXPECT_EQ(ModuleUtil::installModule(m), c.installed);
        EXPECT_EQ(ModuleUtil::isMarkedInstalled(m.id), c.installed);
    }
    // A component installed by other means is found by its entry alone.
    EXPECT_TRUE(ModuleUtil::matchInstallCheck("Lumora Test Runtime 中文 \\(x64\\)"));
    EXPECT_TRUE(ModuleUtil::isInstall("Lumora Test Runtime 中文 \\(x86\\)", false));
    EXPECT_FALSE(ModuleUtil::isInstall("Lumora Test Runtime 中文 \\(x86\\)", true));
}

// A new prefix holds wine's own stand-ins of the runtime DLLs in system32: they do not make the
// runtimes installed, and the empty syswow64 makes no 32-bit runtime installed either.
TEST_F(Wine, FreshPrefixHoldsNoVendorRuntime)
{
    ASSERT_EQ(ModuleUtil::windowsFolder(), (kPrefix / "drive_c/windows").string());
    ASSERT_TRUE(fs::exists(kPrefix / "drive_c/windows/system32/vcruntime140.dll"));
    EXPECT_FALSE(ModuleUtil::isVcRuntimeInstalled("VS2015 x64"));
    EXPECT_FALSE(ModuleUtil::isVcRuntimeInstalled("Visual C++ 2019 x86"));
    EXPECT_FALSE(ModuleUtil::isDirectX9Installed());
}
