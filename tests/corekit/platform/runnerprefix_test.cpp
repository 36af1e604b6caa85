// The runner's prefix with a stand-in "wine" on PATH: the runner found without LM_WINDOWS_RUNNER,
// the prefix prepared once with a notice, the environment a Windows program gets, 32-bit
// programs without wine's 32-bit part, and the prefix's registry files.
#include "corekit/platform/process.h"
#include "corekit/platform/runnerprefix.h"
#include "corekit/platform/wineregistry.h"

#include "tempenv.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corekit::platform;

namespace {

void writeFile(const fs::path &file, const std::string &text, bool executable = false)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, executable ? fs::perms(0755) : fs::perms(0644));
}

std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A stand-in wine: "reg add ..." makes the prefix's registry files as wine does and puts the
// setting into the file of its key, in place of that key's block (or fails with the code in
// $LM_FAKE_REG_EXIT, after more error output than a pipe holds, then its reason and a line of
// chatter); any other call records its command line and environment.
const char *kFakeWine = R"(#!/bin/sh
if [ "$1" = reg ]; then
  printf '%s\n' "$*" >> "$LM_FAKE_LOG.prepare"
  if [ -n "$LM_FAKE_REG_EXIT" ]; then
    i=0
    while [ $i -lt 2000 ]; do echo "0024:fixme:reg:chatter line $i of a runner with much to say" >&2; i=$((i+1)); done
    echo "wine: cannot use directory $WINEPREFIX : Not a directory" >&2
    echo "0030:fixme:service:chatter after the reason" >&2
    exit "$LM_FAKE_REG_EXIT"
  fi
  mkdir -p "$WINEPREFIX"
  [ -f "$WINEPREFIX/system.reg" ] || printf 'WINE REGISTRY Version 2\n' > "$WINEPREFIX/system.reg"
  case "$3" in HKCU*) file="$WINEPREFIX/user.reg" ;; *) file="$WINEPREFIX/system.reg" ;; esac
  [ -f "$file" ] || printf 'WINE REGISTRY Version 2\n' > "$file"
  head="[$(printf '%s' "${3#*\\}" | sed 's/\\/\\\\/g')] 1"
  case "$7" in REG_DWORD) value=$(printf 'dword:%08x' "$9") ;; *) value="\"$9\"" ;; esac
  HEAD="$head" awk '$0 == ENVIRON["HEAD"] { skip = 1; next } /^\[/ { skip = 0 } !skip' "$file" > "$file.new"
  printf '\n%s\n"%s"=%s\n' "$head" "$5" "$value" >> "$file.new"
  mv "$file.new" "$file"
  exit 0
fi
{ echo "run=$0 $*"; echo "WINEPREFIX=$WINEPREFIX"; echo "LC_CTYPE=$LC_CTYPE"; echo "LC_ALL=$LC_ALL";
  echo "WINEDLLOVERRIDES=$WINEDLLOVERRIDES"; echo "EXTRA=$LM_EXTRA"; } > "$LM_FAKE_LOG"
)";

// A PE header of a program for that processor (0x14C x86, 0x8664 x64).
std::string peFile(unsigned machine)
{
    std::string bytes(0x48, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    bytes[0x44] = static_cast<char>(machine & 0xFF);
    bytes[0x45] = static_cast<char>(machine >> 8);
    return bytes;
}

class RunnerPrefix : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = lmtest::makeTempDir("runner");
        writeFile(dir / "bin/wine", kFakeWine, true);
        setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        unsetenv("LM_WINDOWS_RUNNER");
        unsetenv("WINEDLLOVERRIDES");
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setenv("LM_FAKE_LOG", (dir / "log").c_str(), 1);
        prefix = dir / "prefix";
        setRunnerPrefix(prefix.string());
        forgetPreparedRunnerPrefixes();
        setRunnerPrefixNotice([this](bool preparing, const std::string &failure) {
            notices.push_back(preparing);
            failures.push_back(failure);
        });
        writeFile(dir / "game/Game.exe", peFile(0x8664));
        writeFile(dir / "game/Old.exe", peFile(0x14C));
    }
    void TearDown() override
    {
        setRunnerPrefixNotice({});
        setRunnerPrefix({});
        forgetPreparedRunnerPrefixes();
    }
    std::shared_ptr<Process> start(const char *program, std::string *error = nullptr,
                                   StartFailure *failure = nullptr)
    {
        StartInfo info;
        info.program = dir / "game" / program;
        info.workingDir = dir / "game";
        info.environment = {{"LM_EXTRA", "x"}, {"WINEDLLOVERRIDES", "d3d9=n"}};
        return Process::start(info, error, failure);
    }
    fs::path dir, prefix;
    std::vector<bool> notices;
    std::vector<std::string> failures; // as the notice was told
};

} // namespace

TEST_F(RunnerPrefix, WineOnPathRunsWindowsProgramsInAPrefixPreparedOnce)
{
    setenv("LANG", "C.UTF-8", 1);
    for (int run = 0; run < 2; ++run) {
        std::string error;
        auto p = start("Game.exe", &error);
        ASSERT_TRUE(p) << error;
        ASSERT_TRUE(p->wait(10000));
        EXPECT_EQ(p->exitCode(), 0u);
    }
    // posix_spawn does not search PATH: the runner is started by its full path.
    EXPECT_EQ(readFile(dir / "log"), "run=" + (dir / "bin/wine").string() + " " +
                                         (dir / "game/Game.exe").string() +
                                         "\nWINEPREFIX=" + prefix.string() +
                                         "\nLC_CTYPE=\nLC_ALL=\n"
                                         // the caller's value wins over the runner's
                                         "WINEDLLOVERRIDES=d3d9=n\nEXTRA=x\n");
    // The crash dialog off and no debugger for crashes in either registry view: a crash of a
    // 64-bit or a 32-bit program ends it with its code.
    const std::string preparation =
        "reg add HKCU\\Software\\Wine\\WineDbg /v ShowCrashDialog /t REG_DWORD /d 0 /f\n"
        "reg add HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug /v Debugger /t REG_SZ /d  /f\n"
        "reg add HKLM\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug /v Debugger /t REG_SZ "
        "/d  /f\n";
    EXPECT_EQ(readFile(dir / "log.prepare"), preparation);
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    EXPECT_TRUE(runnerPrefixReady());

    // A later run finds the prefix ready and tells nothing; a runner named by its bare name is
    // looked up on PATH too.
    forgetPreparedRunnerPrefixes();
    notices.clear();
    setenv("LM_WINDOWS_RUNNER", "wine", 1);
    auto p = start("Game.exe");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait(10000));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(readFile(dir / "log.prepare"), preparation); // still the one

    // Prefixes of earlier versions are prepared again: one with wine's debugger for crashes still
    // set, and one without a debugger in the 64-bit view only (wine's set-up put its debugger
    // into the 32-bit view, or left it out, which means the same to wine).
    const std::string aeDebug = "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug] 1\n";
    const std::string aeDebug32 = "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug] 1\n";
    const std::string winedbg = "\"Auto\"=\"1\"\n\"Debugger\"=\"winedbg --auto %ld %ld\"\n";
    const std::string none = "\"Auto\"=\"1\"\n\"Debugger\"=\"\"\n";
    const struct {
        const char *what;
        std::string systemReg;
    } earlier[] = {
        {"wine's debugger", aeDebug + winedbg},
        {"wine's debugger for 32-bit programs", aeDebug + none + aeDebug32 + winedbg},
        {"no value for 32-bit programs", aeDebug + none + aeDebug32 + "\"Auto\"=\"1\"\n"},
        {"no key for 32-bit programs", aeDebug + none},
    };
    std::string prepared = preparation;
    for (const auto &e : earlier) {
        SCOPED_TRACE(e.what);
        writeFile(prefix / "system.reg", "WINE REGISTRY Version 2\n\n" + e.systemReg);
        forgetPreparedRunnerPrefixes();
        notices.clear();
        EXPECT_FALSE(runnerPrefixReady());
        p = start("Game.exe");
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->wait(10000));
        EXPECT_EQ(notices, (std::vector<bool>{true, false}));
        prepared += preparation;
        EXPECT_EQ(readFile(dir / "log.prepare"), prepared);
        EXPECT_TRUE(runnerPrefixReady());
    }

    setenv("LM_WINDOWS_RUNNER", "no-such-runner", 1);
    std::string error;
    StartFailure failure;
    EXPECT_FALSE(start("Game.exe", &error, &failure));
    EXPECT_EQ(failure, StartFailure::NoRunner);
}

// Wine's reason for a failed preparation is its own last line of error output, whatever follows
// it: it reaches the user's text; the start's error and the notice (which logs it) give the last
// lines, as far as the bound allows.
TEST_F(RunnerPrefix, FailedPreparationStopsTheStartWithWinesReason)
{
    setenv("LM_FAKE_REG_EXIT", "3", 1);
    std::string error;
    StartFailure failure;
    EXPECT_FALSE(start("Game.exe", &error, &failure));
    unsetenv("LM_FAKE_REG_EXIT");
    EXPECT_EQ(failure, StartFailure::RunnerPrefix);
    const std::string reason = "wine: cannot use directory " + prefix.string() + " : Not a directory";
    EXPECT_NE(error.find("(exit code 3)"), std::string::npos) << error;
    EXPECT_TRUE(error.ends_with(" | " + reason + " | 0030:fixme:service:chatter after the reason")) << error;
    EXPECT_NE(error.find("chatter line 1999 "), std::string::npos) << error;
    EXPECT_EQ(error.find("chatter line 1991 "), std::string::npos) << error;
    EXPECT_LE(error.size(), 4096u + 200u);
    EXPECT_EQ(runnerPrefixFailure(), reason);
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    EXPECT_EQ(failures, (std::vector<std::string>{"", error}));
    EXPECT_FALSE(fs::exists(dir / "log")); // the program never ran

    // Once the prefix can be made, the reason goes.
    failures.clear();
    EXPECT_TRUE(start("Game.exe", &error));
    EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(runnerPrefixFailure(), "");
}

// A system.reg past the component checks' read limit (many programs installed) that holds the
// settings: the prefix is ready and a start runs no preparation.
TEST_F(RunnerPrefix, LargeRegistryFileWithTheSettingsNeedsNoPreparation)
{
    ASSERT_TRUE(prepareRunnerPrefix({(dir / "bin/wine").string()}));
    const std::string settings = readFile(prefix / "system.reg").substr(std::string("WINE REGISTRY Version 2\n").size());
    std::string text = "WINE REGISTRY Version 2\n";
    for (int n = 0; text.size() <= kWineRegistryReadLimit; ++n)
        text += "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Program " + std::to_string(n) +
                "] 1\n\"DisplayName\"=\"An installed program with a long enough name to fill the file\"\n";
    writeFile(prefix / "system.reg", text + settings);
    forgetPreparedRunnerPrefixes();
    notices.clear();
    const std::string prepared = readFile(dir / "log.prepare");

    EXPECT_TRUE(runnerPrefixReady());
    auto p = start("Game.exe");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait(10000));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(readFile(dir / "log.prepare"), prepared);
    // The component checks keep their limit.
    std::string refused;
    EXPECT_FALSE(readWineRegistryKey(runnerMachineRegistryFile(),
                                     "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug", &refused));
    EXPECT_NE(refused, "");
}

TEST_F(RunnerPrefix, ThirtyTwoBitProgramNeedsWinesThirtyTwoBitPart)
{
    if (access("/usr/lib/wine/wine", X_OK) == 0)
        GTEST_SKIP() << "this machine has wine's 32-bit part";
    std::string error;
    StartFailure failure;
    EXPECT_FALSE(start("Old.exe", &error, &failure));
    EXPECT_EQ(failure, StartFailure::Runner32BitMissing);
    EXPECT_NE(error.find("wine32"), std::string::npos) << error;

    // A prefix that wine made with its 32-bit part holds the 32-bit ntdll.dll.
    writeFile(prefix / "drive_c/windows/syswow64/ntdll.dll", "dll");
    auto p = start("Old.exe", &error, &failure);
    ASSERT_TRUE(p) << error;
    EXPECT_TRUE(p->wait(10000));
    EXPECT_EQ(failure, StartFailure::None);
}

TEST_F(RunnerPrefix, LocaleForTheRunnerIsUtf8)
{
    const struct {
        const char *lcAll, *lcCtype, *lang; // nullptr: unset
        std::vector<std::pair<std::string, std::string>> added;
    } cases[] = {
        {nullptr, nullptr, "C", {{"LC_CTYPE", "C.UTF-8"}}},
        {nullptr, nullptr, nullptr, {{"LC_CTYPE", "C.UTF-8"}}},
        {"POSIX", nullptr, "C.UTF-8", {{"LC_ALL", "C.UTF-8"}}},
        {nullptr, nullptr, "xx_YY.UTF-8", {{"LC_CTYPE", "C.UTF-8"}}}, // not on this machine
        {nullptr, "C.UTF-8", "C", {}},
        {"C.utf8", nullptr, "C", {}},
    };
    for (const auto &c : cases) {
        const std::pair<const char *, const char *> vars[] = {
            {"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}};
        for (const auto &[name, value] : vars)
            value ? setenv(name, value, 1) : unsetenv(name);
        auto env = runnerEnvironment();
        std::erase_if(env,
                      [](const auto &e) { return e.first == "WINEPREFIX" || e.first == "WINEDLLOVERRIDES"; });
        EXPECT_EQ(env, c.added) << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
                                << (c.lang ? c.lang : "-");
    }
}

TEST(RunnerPrefixSetting, SetFolderThenWineprefixThenDataFolder)
{
    setenv("HOME", "/home/u", 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("WINEPREFIX");
    EXPECT_EQ(runnerPrefix(), "/home/u/.local/share/Lumora/wine");
    setenv("WINEPREFIX", "relative", 1);
    EXPECT_EQ(runnerPrefix(), "/home/u/.local/share/Lumora/wine");
    setenv("WINEPREFIX", "/games/wine", 1);
    EXPECT_EQ(runnerPrefix(), "/games/wine");
    EXPECT_EQ(runnerMachineRegistryFile(), "/games/wine/system.reg");
    setRunnerPrefix("/set/prefix");
    EXPECT_EQ(runnerPrefix(), "/set/prefix");
    setRunnerPrefix({});
}

TEST(WineRegistry, ReadsKeysAndStringValuesAsWineWritesThem)
{
    const std::string text =
        "WINE REGISTRY Version 2\n"
        ";; All keys relative to \\\\Machine\n"
        "#arch=win64\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall] 1700000000\n"
        "#time=1d9\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\VC \\x4e2d] 1\n"
        "\"DisplayName\"=\"Visual C++ \\x4e2d\\x6587 \\\"x64\\\" \\\\ end\"\n"
        "\"Blob\"=hex:01,02,\\\n"
        "  03,04\n"
        "\"Version\"=dword:0000002a\n"
        "@=str(2):\"%ProgramFiles%\\\\x\"\n\r\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\VC \\x4e2d\\\\Deeper] 1\n"
        "\"DisplayName\"=\"not a direct sub-key\"\n"
        "[software\\\\microsoft\\\\windows\\\\currentversion\\\\uninstall\\\\Other] 1\r\n"
        "\"displayname\"=\"Other 中文\"\r\n";
    const fs::path file = lmtest::makeTempDir() / "system.reg";
    writeFile(file, text);
    const auto keys =
        readWineRegistrySubKeys(file.string(), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0].path, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VC 中");
    ASSERT_TRUE((*keys)[0].value("displayname"));
    EXPECT_EQ(*(*keys)[0].value("DisplayName"), "Visual C++ 中文 \"x64\" \\ end");
    EXPECT_EQ(*(*keys)[0].value("Version"), "dword:0000002a");
    EXPECT_EQ(*(*keys)[0].value(""), "%ProgramFiles%\\x");
    EXPECT_FALSE((*keys)[0].value("Blob"));
    EXPECT_EQ(*(*keys)[1].value("DisplayName"), "Other 中文");

    // The cache follows the file.
    writeFile(file, "WINE REGISTRY Version "
                    "2\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\New] 1\n"
                    "\"DisplayName\"=\"New one\"\n");
    const auto again =
        readWineRegistrySubKeys(file.string(), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 1u);
    EXPECT_EQ(*(*again)[0].value("DisplayName"), "New one");

    writeFile(file, "REGEDIT4\n");
    EXPECT_FALSE(readWineRegistrySubKeys(file.string(), "Software"));
    EXPECT_FALSE(readWineRegistrySubKeys((file.parent_path() / "missing.reg").string(), "Software"));
}

// The file is read in pieces, and only the keys asked for are kept: a key whose lines straddle
// the end of a piece, a hex value whose continuation line looks like a value, the keys of another
// query of the same file, and the read limit (the checks run on the GUI thread).
TEST(WineRegistry, ReadsInPiecesWithinTheLimit)
{
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    std::string text = "WINE REGISTRY Version 2\n";
    for (int n = 0; text.size() < 65536 - 200; ++n)
        text += "[Software\\\\Other\\\\Key" + std::to_string(n) + "] 1\n\"DisplayName\"=\"other\"\n";
    text += "#" + std::string(65536 - 30 - text.size() - 2, '-') + "\n"; // the next key's header straddles 64 KiB
    text += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Straddling] 1\n"
            "\"Blob\"=hex:01,\\\n"
            "\"DisplayName\"=\"a continuation, not a value\"\n"
            "\"DisplayName\"=\"Across the pieces\"\n"
            "[Software\\\\Wine\\\\WineDbg] 1\n\"ShowCrashDialog\"=dword:00000000\n";
    const fs::path file = lmtest::makeTempDir() / "system.reg";
    writeFile(file, text);
    auto keys = readWineRegistrySubKeys(file.string(), uninstall);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 1u);
    ASSERT_TRUE((*keys)[0].value("DisplayName"));
    EXPECT_EQ(*(*keys)[0].value("DisplayName"), "Across the pieces");
    const auto crash = readWineRegistryKey(file.string(), "software\\wine\\winedbg");
    ASSERT_TRUE(crash);
    EXPECT_EQ(*crash->value("ShowCrashDialog"), "dword:00000000");

    // A file of the limit's size is read; one byte more and it is not (the growth a hole).
    fs::resize_file(file, kWineRegistryReadLimit);
    std::string refused;
    keys = readWineRegistrySubKeys(file.string(), uninstall, &refused);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), 1u);
    EXPECT_EQ(refused, "");
    fs::resize_file(file, kWineRegistryReadLimit + 1);
    EXPECT_FALSE(readWineRegistrySubKeys(file.string(), uninstall, &refused));
    EXPECT_EQ(refused, file.string() + " holds " + std::to_string(kWineRegistryReadLimit + 1) +
                           " bytes, more than the 16 MiB read of a registry file");
}

// One value of one key, whatever the file's size: names without regard to letter case, the key
// itself and not a sub-key, its first block.
TEST(WineRegistry, ReadsOneValueWhateverTheFileSize)
{
    const std::string key = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
    std::string text = "WINE REGISTRY Version 2\n";
    while (text.size() <= kWineRegistryReadLimit)
        text += "[Software\\\\Other] 1\n\"Debugger\"=\"" + std::string(200, 'x') + "\"\n";
    text += "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug\\\\Below] 1\n"
            "\"Debugger\"=\"a sub-key's\"\n"
            "[software\\\\microsoft\\\\windows nt\\\\currentversion\\\\aedebug] 1\n"
            "\"Auto\"=\"1\"\n\"debugger\"=\"\"\n@=\"default\"\n\"Number\"=dword:0000002a\n"
            "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug] 2\n"
            "\"Debugger\"=\"a second block's\"\n\"Later\"=\"x\"\n";
    const fs::path file = lmtest::makeTempDir() / "system.reg";
    writeFile(file, text);
    const struct {
        const char *name;
        std::optional<std::string> value;
    } cases[] = {
        {"Debugger", ""}, {"AUTO", "1"}, {"", "default"}, {"Number", "dword:0000002a"}, {"Later", std::nullopt},
        {"Missing", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readWineRegistryValue(file.string(), key, c.name), c.value) << c.name;
    EXPECT_FALSE(readWineRegistryValue(file.string(), "Software\\Microsoft\\Windows NT\\CurrentVersion", "Debugger"));
    EXPECT_FALSE(readWineRegistryValue((file.parent_path() / "missing.reg").string(), key, "Debugger"));
    // The component checks' reads keep the limit.
    EXPECT_FALSE(readWineRegistryKey(file.string(), key));
}

TEST(WineFiles, PeMachineAndWinesOwnDlls)
{
    const fs::path dir = lmtest::makeTempDir();
    writeFile(dir / "x86.exe", peFile(0x14C));
    writeFile(dir / "x64.exe", peFile(0x8664));
    writeFile(dir / "arm.exe", peFile(0xAA64));
    writeFile(dir / "dos.exe", std::string("MZ\x90\0", 4));
    writeFile(dir / "script.sh", "#!/bin/sh\n");
    EXPECT_EQ(peMachine(dir / "x86.exe"), PeMachine::X86);
    EXPECT_EQ(peMachine(dir / "x64.exe"), PeMachine::X64);
    EXPECT_EQ(peMachine(dir / "arm.exe"), PeMachine::Other);
    EXPECT_EQ(peMachine(dir / "dos.exe"), PeMachine::NotPe);
    EXPECT_EQ(peMachine(dir / "script.sh"), PeMachine::NotPe);

    std::string builtin = peFile(0x8664) + std::string(0x20, '\0');
    builtin.replace(0x40, 16, "Wine builtin DLL");
    std::string placeholder = builtin;
    placeholder.replace(0x40, 20, "Wine placeholder DLL");
    writeFile(dir / "builtin.dll", builtin);
    writeFile(dir / "placeholder.dll", placeholder);
    writeFile(dir / "vendor.dll", peFile(0x8664) + std::string(0x20, '\0'));
    EXPECT_TRUE(isRunnerBuiltinDll(dir / "builtin.dll"));
    EXPECT_TRUE(isRunnerBuiltinDll(dir / "placeholder.dll"));
    EXPECT_FALSE(isRunnerBuiltinDll(dir / "vendor.dll"));
    EXPECT_FALSE(isRunnerBuiltinDll(dir / "missing.dll"));
}
