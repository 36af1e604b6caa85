/*
 * Tests the process layer: Windows-style command-line splitting, Process::start with argv, working
 * folder, parameters and a per-child environment, exit-code mapping, waiting, killing, suspending
 * and reaping. They also cover routing .exe/.bat programs through the LM_WINDOWS_RUNNER command,
 * and the process-list helpers that match and kill processes by name. Child programs are small
 * shell scripts written into temporary folders. The helpers eventually and running poll because a
 * start can return before the child is fully set up. KillAtExit guards long-running children so a
 * failed assertion still ends and reaps them.
 */
#include "corekit/platform/process.h"
#include "corekit/platform/processlist.h"

#include "tempenv.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corekit::platform;

namespace {

void writeFile(const fs::path &file, const std::string &text, bool executable = false) {
    std::ofstream(file, std::ios::binary) << text;
    // Permissions are set explicitly because the execute bit matters here: several tests rely on a
    // 0644 file not being executable.
    fs::permissions(file, executable ? fs::perms(0755) : fs::perms(0644));
}

std::string readFile(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A script that records its working folder, arguments and one environment variable.
const char *kRecorder =
    "#!/bin/sh\n"
    "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; printf 'env=%s\\n' \"$LM_CHILD_VAR\"; }"
    " > \"$LM_RECORD\"\n";

// Prepends the shebang, marks the script executable and starts it with its own folder as the
// working folder. On a failed start it records a test failure and returns the null pointer, which
// callers then assert against.
std::shared_ptr<Process> startScript(const fs::path &dir, const std::string &name, const std::string &body) {
    writeFile(dir / name, "#!/bin/sh\n" + body + "\n", true);
    StartInfo info;
    info.program = dir / name;
    info.workingDir = dir;
    std::string error;
    auto p = Process::start(info, &error);
    EXPECT_TRUE(p) << error;
    return p;
}

// Ends a long-running test child however the test leaves its scope, so a failed assertion
// never leaves a process behind that holds the test's output open.
struct KillAtExit {
    std::shared_ptr<Process> p;
    ~KillAtExit() {
        // wait(0) returning true means the child has already ended, so only a still-running child
        // is killed. The following wait() reaps it.
        if (p && !p->wait(0)) {
            p->kill();
            p->wait();
        }
    }
};

// A shell loop that runs until it is killed; it does not write to the test's output. Once it runs
// (its exec is complete) it leaves the file "<script>.running" beside itself.
constexpr const char *kEndlessLoop = ": > \"$0.running\"; exec >/dev/null 2>&1; while :; do sleep 1; done";

// Whether /proc still lists pid as a process (zombies count).
bool procExists(int pid) {
    return fs::exists("/proc/" + std::to_string(pid));
}

bool eventually(const std::function<bool()> &condition) {
    // Polls up to 400 times with 25 ms between tries, about 10 seconds, and makes one last check
    // after the final sleep.
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return condition();
}

// A start returns while the kernel is still finishing the exec. The process's name changes before
// its command line is in place (which a scan by name needs for a script), so a test waits until
// the script itself has run.
bool running(const fs::path &script) {
    return eventually([&] { return fs::exists(script.string() + ".running"); });
}

} // namespace

// Each case gives a line and the exact argument vector expected. They cover whitespace runs,
// quotes inside an argument, backslash runs before a quote (odd count gives a literal quote, even
// count halves and closes), a doubled quote inside quotes and an unterminated quote.
TEST(SplitCommandLine, FollowsWindowsRules) {
    const struct {
        const char *line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"X=\"a b\" -f", {"X=a b", "-f"}},
        {"\"C:\\Games\\x y\\rom.iso\"", {"C:\\Games\\x y\\rom.iso"}},
        {"a\\\\\\\"b", {"a\\\"b"}},        // 3 backslashes + quote: one backslash, literal quote
        {"\"a\\\\\" b", {"a\\", "b"}},     // 2 backslashes + quote: one backslash, quote closes
        {"a\\b\\\\c", {"a\\b\\\\c"}},      // backslashes not before a quote stay as they are
        {"\"\" x", {"", "x"}},             // an empty quoted argument is kept
        {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},
        {"\"unterminated arg", {"unterminated arg"}},
    };
    for (const auto &c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(Process, ChildGetsArgvFolderAndOwnEnvironment) {
    // The folder name holds spaces and non-ASCII characters to prove that the working folder and
    // paths pass through unchanged.
    const fs::path dir = lmtest::makeTempDir() / "游戏 目录 one";
    fs::create_directories(dir);
    // The script has no execute bit, so it can only run because the test root is made the
    // executable root.
    setExecutableRoot(lmtest::testRoot());
    writeFile(dir / "run me.sh", kRecorder);  // no execute bit, as unpacked from a Windows archive
    StartInfo info;
    info.program = "run me.sh";  // a bare name is found in the working folder
    info.workingDir = dir;
    info.arguments = {"first arg"};
    // The parameters string is split by the Windows rules and its parts follow the explicit
    // arguments in argv, as the expected output shows.
    info.parameters = "-rom \"D:\\游戏\\a b.iso\" X=\"1 2\"";
    info.environment = {{"LM_CHILD_VAR", "only child"}, {"LM_RECORD", (dir / "out.txt").string()}};
    std::string error;
    auto p = Process::start(info, &error);
    ASSERT_TRUE(p) << error;
    ASSERT_TRUE(p->wait());
    EXPECT_EQ(p->exitCode(), 0u);
    EXPECT_EQ(readFile(dir / "out.txt"),
              dir.string() + "\n[first arg]\n[-rom]\n[D:\\游戏\\a b.iso]\n[X=1 2]\nenv=only child\n");
    // The environment entries reach the child only; the test process's own environment must not
    // gain LM_CHILD_VAR.
    EXPECT_EQ(std::getenv("LM_CHILD_VAR"), nullptr);
}

TEST(Process, ExecuteBitOnlyInsideTheDataFolder) {
    // Without setExecutableRoot the data folder is the root.
    resetExecutableRoot();
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Lumora" / "emu";
    const fs::path other = lmtest::makeTempDir("other");
    fs::create_directories(data);
    // The same non-executable script is tried in the data folder, where it must run and return 4,
    // and in an unrelated temporary folder, where start must fail and leave the execute bit off.
    for (const fs::path &dir : {data, other}) {
        writeFile(dir / "tool.sh", "#!/bin/sh\nexit 4\n");
        StartInfo info;
        info.program = dir / "tool.sh";
        std::string error;
        auto p = Process::start(info, &error);
        if (dir == data) {
            ASSERT_TRUE(p) << error;
            ASSERT_TRUE(p->wait());
            EXPECT_EQ(p->exitCode(), 4u);
        } else {
            EXPECT_FALSE(p);
            EXPECT_EQ(fs::status(dir / "tool.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
        }
    }
}

TEST(Process, ExitCodes) {
    const struct {
        const char *body;
        std::uint32_t code;
    } cases[] = {
        {"exit 3", 3u},
        {"kill -SEGV $$", 0xC0000005u},
        {"kill -BUS $$", 0xC0000005u},
        {"kill -ABRT $$", 0xC0000374u},
        {"kill -TRAP $$", 0x80000003u},
        {"kill -TERM $$", 0xC000000Fu},
    };
    const fs::path dir = lmtest::makeTempDir();
    for (const auto &c : cases) {
        auto p = startScript(dir, "child.sh", c.body);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->wait());
        EXPECT_EQ(p->exitCode(), c.code) << c.body;
    }
}

TEST(Process, WaitTimesOutThenKillEndsChild) {
    auto p = startScript(lmtest::makeTempDir(), "sleeper.sh", "exec sleep 30");
    ASSERT_TRUE(p);
    // Before the child ends, a timed wait returns false and exitCode() has no value.
    EXPECT_FALSE(p->wait(50));
    EXPECT_TRUE(p->running());
    EXPECT_FALSE(p->exitCode());
    // The kill comes from another thread while this thread blocks in wait(), which must wake and
    // report the killed code.
    std::thread killer([p] { EXPECT_TRUE(p->kill()); });  // a kill from another thread
    EXPECT_TRUE(p->wait());
    killer.join();
    EXPECT_EQ(p->exitCode(), 0xC0000009u);
}

TEST(Process, KillAfterEndTouchesNothing) {
    auto p = startScript(lmtest::makeTempDir(), "quick.sh", "exit 0");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait());
    // Once the child has been waited for, kill and suspend report failure, because the pid may no
    // longer be ours.
    EXPECT_FALSE(p->kill());
    EXPECT_FALSE(p->suspend());
    EXPECT_FALSE(p->running());
}

TEST(Process, SuspendAndResume) {
    auto p = startScript(lmtest::makeTempDir(), "sleeper.sh", "exec sleep 30");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->suspend());
    EXPECT_TRUE(eventually([&] {
        std::string stat = readFile("/proc/" + std::to_string(p->pid()) + "/stat");
        // The state letter follows the ") " that closes the command name in /proc/pid/stat, and
        // "T" marks a stopped process.
        return stat.find(") T ") != std::string::npos;
    }));
    EXPECT_TRUE(p->resume());
    EXPECT_TRUE(p->kill());
    EXPECT_TRUE(p->wait());
}

TEST(Process, DroppedChildLeavesNoZombie) {
    auto p = startScript(lmtest::makeTempDir(), "quick.sh", "exit 0");
    ASSERT_TRUE(p);
    const int pid = p->pid();
    // Dropping the last reference must still reap the child; its /proc entry disappearing shows it
    // did not stay a zombie.
    p.reset();
    EXPECT_TRUE(eventually([&] { return !procExists(pid); }));
}

TEST(Process, StartFailures) {
    const fs::path dir = lmtest::makeTempDir();
    StartInfo missing;
    missing.program = dir / "nothing-here";
    std::string error;
    EXPECT_FALSE(Process::start(missing, &error));
    // The failure message names the missing program.
    EXPECT_NE(error.find("nothing-here"), std::string::npos);

    StartInfo badFolder;
    badFolder.program = "/bin/true";
    badFolder.workingDir = dir / "no such folder";
    EXPECT_FALSE(Process::start(badFolder, &error));
}

TEST(Process, WindowsProgramsRunThroughRunner) {
    const fs::path dir = lmtest::makeTempDir("win dir");
    writeFile(dir / "runner.sh", kRecorder, true);
    // Game.exe is written without the execute bit; it must still start, because it is handed to
    // the runner and not executed directly.
    writeFile(dir / "Game.exe", std::string("MZ\x90\0", 4));
    writeFile(dir / "setup.BAT", "@echo off\r\n");
    setenv("LM_RECORD", (dir / "out.txt").c_str(), 1);
    // The runner is given as a quoted path plus an extra argument, so the runner value is itself
    // split as a command line.
    setenv("LM_WINDOWS_RUNNER", ("\"" + (dir / "runner.sh").string() + "\" --quiet").c_str(), 1);

    const struct {
        const char *program;
        std::string expected;
    } cases[] = {
        {"Game.exe", (dir / "Game.exe").string()},
        {"setup.BAT", (dir / "setup.BAT").string()},
        {"cmd.exe", "cmd.exe"},  // the runner's own program, found by the runner
    };
    for (const auto &c : cases) {
        StartInfo info;
        info.program = c.program;
        info.workingDir = dir;
        info.parameters = "/c \"a b\"";
        std::string error;
        auto p = Process::start(info, &error);
        ASSERT_TRUE(p) << error;
        ASSERT_TRUE(p->wait());
        // The runner sees the folder, then its own "--quiet", then the program (a full path if it
        // exists in the folder, else the bare name), then the split parameters. "env=" is empty
        // because LM_CHILD_VAR is not set.
        EXPECT_EQ(readFile(dir / "out.txt"),
                  dir.string() + "\n[--quiet]\n[" + c.expected + "]\n[/c]\n[a b]\nenv=\n")
            << c.program;
    }

    setenv("LM_WINDOWS_RUNNER", "", 1);
    setenv("PATH", dir.c_str(), 1);  // no wine here
    StartInfo info;
    info.program = dir / "Game.exe";
    std::string error;
    EXPECT_FALSE(Process::start(info, &error));
    // With no runner configured and none found on PATH, start fails, and the error names
    // LM_WINDOWS_RUNNER so the user knows what to set.
    EXPECT_NE(error.find("LM_WINDOWS_RUNNER"), std::string::npos) << error;
}

TEST(Process, RunnerStatusStandsForTheWindowsCode) {
    const fs::path dir = lmtest::makeTempDir("runner");
    // The runner exits with the number stored in the file "status" next to the program it was
    // given as its first argument.
    writeFile(dir / "runner.sh", "#!/bin/sh\nexit \"$(cat \"$(dirname \"$1\")/status\")\"\n", true);
    writeFile(dir / "Game.exe", std::string("MZ\x90\0", 4));
    writeFile(dir / "native.sh", "#!/bin/sh\nexit \"$(cat status)\"\n", true);
    setenv("LM_WINDOWS_RUNNER", (dir / "runner.sh").c_str(), 1);
    setExecutableRoot(dir);
    const struct {
        int status;
        std::uint32_t windows;
    } cases[] = {
        {0x05, 0xC0000005u}, {0x74, 0xC0000374u}, {0x03, 0x80000003u}, {0xFE, 0xFFFFFFFEu},
        {102, 1638u},        {194, 3010u},        {0, 0u},             {1, 1u},
        {0x7F, 0x7Fu},
    };
    for (const auto &c : cases) {
        writeFile(dir / "status", std::to_string(c.status));
        for (const char *program : {"Game.exe", "native.sh"}) {
            StartInfo info;
            info.program = dir / program;
            info.workingDir = dir;
            std::string error;
            auto p = Process::start(info, &error);
            ASSERT_TRUE(p) << error;
            ASSERT_TRUE(p->wait());
            // Only a program under the runner lost its high bits; a native one keeps its status.
            const std::uint32_t expected =
                std::string(program) == "Game.exe" ? c.windows : static_cast<std::uint32_t>(c.status);
            EXPECT_EQ(p->exitCode(), expected) << program << " " << c.status;
        }
    }
}

TEST(ProcessList, MatchesExecutableArgvAndScripts) {
    const struct {
        ProcessEntry entry;
        const char *name;
        std::string match;
    } cases[] = {
        {{1, "/opt/emu/Emu.bin", "Emu.bin", {"/opt/emu/Emu.bin"}, "/"}, "emu.BIN", "/opt/emu/Emu.bin"},
        {{2, "/usr/bin/wine64-preloader", "game.exe", {"Z:\\home\\u\\Game Dir\\GAME.EXE"}, "/"},
         "game.exe", "/home/u/Game Dir/GAME.EXE"},
        {{3, "/usr/bin/wine64-preloader", "game.exe", {"C:\\Games\\game.exe"}, "/"}, "game.exe",
         "C:\\Games\\game.exe"},
        {{4, "/usr/bin/dash", "FAKEEMU.exe", {"/bin/sh", "./FAKEEMU.exe"}, "/srv/e"}, "fakeemu.exe",
         "/srv/e/./FAKEEMU.exe"},
        {{5, "/usr/bin/vim", "vim", {"vim", "FAKEEMU.exe"}, "/srv/e"}, "fakeemu.exe", ""},
        {{6, "/usr/bin/python3", "averyveryverylo", {"python3", "/x/averyverylongname.py"}, "/"},
         "averyveryverylongname.py", ""},
        {{7, "/usr/bin/python3", "averyveryverylo", {"python3", "/x/averyveryverylongname.py"}, "/"},
         "averyveryverylongname.py", "/x/averyveryverylongname.py"},
        {{8, "", "", {}, ""}, "game.exe", ""},
        {{9, "/opt/game.exe", "game.exe", {}, ""}, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchProcessPath(c.entry, c.name), c.match) << c.entry.pid;
}

// Paths are compared after lexical normalisation and only at a component boundary. "/games/ab" is
// not inside "/games/a", the folder itself is not inside, and relative or Windows paths never
// count as inside.
TEST(ProcessList, PathInsideFolder) {
    const struct {
        const char *path;
        const char *folder;
        bool inside;
    } cases[] = {
        {"/games/a/game.exe", "/games/a", true},
        {"/games/a/game.exe", "/games/a/", true},
        {"/games/a/sub/../game.exe", "/games/a", true},
        {"/games/ab/game.exe", "/games/a", false},
        {"/games/a/../b/game.exe", "/games/a", false},
        {"/games/a", "/games/a", false},
        {"game.exe", "/games/a", false},
        {"C:\\games\\a\\game.exe", "/games/a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(ProcessList, KillsByNameCaseInsensitively) {
    // The name is unique to this test process: other test runs on the machine must not
    // end our child, nor we theirs.
    const fs::path dir = lmtest::makeTempDir();
    // The pid makes the name unique. "FAKE" plus at most 7 digits plus ".exe" stays within the 15
    // bytes the kernel keeps as a process name.
    const std::string name = "FAKE" + std::to_string(getpid()) + ".exe";  // under 16 bytes
    auto p = startScript(dir, name, kEndlessLoop);
    KillAtExit guard{p};
    ASSERT_TRUE(p && running(dir / name));
    // The name is given in lower case to show that matching ignores case.
    EXPECT_TRUE(killProcessesByName("fake" + std::to_string(getpid()) + ".exe"));
    ASSERT_TRUE(p->wait(10000));
    EXPECT_EQ(p->exitCode(), 0xC0000009u);
    // Returns false when no process matched.
    EXPECT_FALSE(killProcessesByName("no-such-program-here.exe"));
}

TEST(ProcessList, KillsOnlyInsideGivenFolder) {
    const fs::path inside = lmtest::makeTempDir("in");
    const fs::path outside = lmtest::makeTempDir("out");
    auto in = startScript(inside, "FolderEmu.exe", kEndlessLoop);
    auto out = startScript(outside, "FolderEmu.exe", kEndlessLoop);
    KillAtExit guardIn{in}, guardOut{out};
    ASSERT_TRUE(in && out && running(inside / "FolderEmu.exe") && running(outside / "FolderEmu.exe"));
    EXPECT_TRUE(killProcessesByName("FOLDEREMU.EXE", inside));
    ASSERT_TRUE(in->wait(10000));
    // The child in the other folder must still be running after 200 ms; the test then ends it
    // itself.
    EXPECT_FALSE(out->wait(200));
    EXPECT_TRUE(out->kill());
    EXPECT_TRUE(out->wait());
}

// Run by the next test as a renamed copy of this program: it must not end itself.
TEST(ProcessList, SelfKillHelper) {
    if (!std::getenv("LM_SELF_KILL_NAME")) GTEST_SKIP() << "helper of NeverEndsItself";
    EXPECT_FALSE(killProcessesByName(std::getenv("LM_SELF_KILL_NAME")));
}

TEST(ProcessList, NeverEndsItself) {
    const fs::path dir = lmtest::makeTempDir();
    const std::string name = "LmSelfKill" + std::to_string(getpid());
    const fs::path copy = dir / name;
    // The copy of this test binary runs under a new name, so its own process name equals the name
    // it is asked to kill.
    fs::copy_file("/proc/self/exe", copy);
    fs::permissions(copy, fs::perms(0755));
    StartInfo info;
    info.program = copy;
    info.arguments = {"--gtest_filter=ProcessList.SelfKillHelper"};
    // The lowercase name would match the helper itself; the helper's EXPECT_FALSE passing is what
    // makes its exit code 0.
    info.environment = {{"LM_SELF_KILL_NAME", "lmselfkill" + std::to_string(getpid())}};
    std::string error;
    auto p = Process::start(info, &error);
    ASSERT_TRUE(p) << error;
    ASSERT_TRUE(p->wait());
    EXPECT_EQ(p->exitCode(), 0u);
}
