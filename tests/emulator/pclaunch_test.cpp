// PC games: what starts (program, batch file, Flash player) and the OpenAL library beside them.
#include "emulator/pcgame.h"

#include "emufixture.h"
#include "emulator/runninggame.h"
#include "logcapture.h"

namespace fs = std::filesystem;

namespace {

// The game folder name holds a blank and non-ASCII characters, so paths are checked for both.
// LM_WINDOWS_DIR is cleared so each OpenAL test sets its own system folder.
class PcLaunchTest : public EmuFixture {
protected:
    void SetUp() override
    {
        EmuFixture::SetUp();
        dir = data / "PC" / "My Game 游戏";
        fs::create_directories(dir);
        game.id = 77;
        game.name = "Pc";
        game.emu_type = 138;
        // Batch files run through the Windows-compatibility runner; the demo emulator stands in
        // for it and records what it was asked to run.
        runner = copyDemo(data / "runner" / "runner");
        setenv("LM_WINDOWS_RUNNER", runner.c_str(), 1);
        unsetenv("LM_WINDOWS_DIR");
    }

    fs::path dir;
    fs::path runner;
    db::Game game;
};

// Run.bat in the game folder is started instead of Game.exe. The runner receives its full path as
// the sole argument, with the game folder as working directory, and Game.exe never runs.
TEST_F(PcLaunchTest, AWellKnownBatchFileWinsOverThePassedProgram)
{
    const fs::path exe = copyDemo(dir / "Game.exe");
    testfiles::write(dir / "Run.bat", "@echo off\r\n");
    EXPECT_TRUE(EmulatorUtil::launchPcGame(game, exe.string()));
    EXPECT_FALSE(fs::exists(exe.string() + ".record.json"));
    const auto got = record(runner);
    EXPECT_EQ(got["args"], (std::vector<std::string>{(dir / "Run.bat").string()}));
    EXPECT_EQ(got["cwd"], dir.string());
}

// The extension check ignores letter case, so ".BAT" also goes through the runner.
TEST_F(PcLaunchTest, APassedBatchFileRunsThroughTheRunner)
{
    testfiles::write(dir / "go.BAT", "@echo off\r\n");
    EXPECT_TRUE(EmulatorUtil::launchPcGame(game, (dir / "go.BAT").string()));
    EXPECT_EQ(record(runner)["args"], (std::vector<std::string>{(dir / "go.BAT").string()}));
}

// An executable with "flash" in its name, in any case, plus exactly one .swf makes the player
// start with the movie's bare file name. The log line quotes that parameter and names the folder.
TEST_F(PcLaunchTest, AFlashPlayerWithExactlyOneMovieStartsThePlayer)
{
    const fs::path player = copyDemo(dir / "MyFLASHplayer.exe");
    const fs::path exe = copyDemo(dir / "Game.exe");
    testfiles::write(dir / "movie.swf", "swf");
    LogCapture log;
    EXPECT_TRUE(EmulatorUtil::launchPcGame(game, exe.string()));
    EXPECT_EQ(record(player)["args"], (std::vector<std::string>{"movie.swf"}));
    EXPECT_EQ(record(player)["cwd"], dir.string());
    EXPECT_EQ(log.matching("launch PC game. id: 77 file: MyFLASHplayer.exe param: \"movie.swf\" dir: " + dir.string())
                  .size(),
              1u);

    // With a second movie the player is not used; the passed program starts.
    testfiles::write(dir / "other.SWF", "swf");
    // The upper-case ".SWF" counts as a second movie, so the player is skipped and Game.exe starts
    // with no arguments.
    EXPECT_TRUE(EmulatorUtil::launchPcGame(game, exe.string()));
    EXPECT_TRUE(record(exe)["args"].empty());
}

TEST_F(PcLaunchTest, AFailedStartIsOneErrorLineAndNoToast)
{
    testfiles::write(dir / "Game.exe", "#!/bin/sh\n");
    // Clearing the executable root leaves no allowed location, so the start must fail.
    // resetExecutableRoot afterwards restores it for other tests.
    fs::permissions(dir / "Game.exe", fs::perms::owner_read); // not executable, not below the data folder's root
    corekit::platform::setExecutableRoot({});
    LogCapture log;
    EXPECT_FALSE(EmulatorUtil::launchPcGame(game, (dir / "Game.exe").string()));
    EXPECT_EQ(log.matching("error").size(), 1u);
    // The failure is exactly one error line, and no running process is recorded.
    EXPECT_EQ(log.matching("error launch PC game failed. err=").size(), 1u);
    EXPECT_EQ(RunningGame::process(), nullptr);
    corekit::platform::resetExecutableRoot();
}

// A Windows game without wine is not a silent failure: the user is told what is missing.
TEST_F(PcLaunchTest, WithoutTheRunnerTheUserIsToldWhatIsMissing)
{
    // With no runner variable and no wine on PATH, the start fails before anything runs. The error
    // names the missing runner, and the user-facing runnerProblemText for NoRunner is logged as a
    // second error.
    unsetenv("LM_WINDOWS_RUNNER");
    setenv("PATH", "/nonexistent", 1); // no wine on PATH either
    testfiles::write(dir / "Game.exe", "MZ not really a program");
    LogCapture log;
    EXPECT_FALSE(EmulatorUtil::launchPcGame(game, (dir / "Game.exe").string()));
    EXPECT_EQ(log.matching("error launch PC game failed. err=no Windows-compatibility runner").size(), 1u);
    EXPECT_EQ(log.matching("error " + EmulatorUtil::runnerProblemText(corekit::platform::StartFailure::NoRunner)
                                          .toStdString())
                  .size(),
              1u);
    EXPECT_EQ(RunningGame::process(), nullptr);
}

// SysWOW64 wins over System32, and both are found regardless of letter case. The copy is always
// named OpenAL32.dll.
TEST_F(PcLaunchTest, OpenAlComesFromTheSystemFolderSysWow64First)
{
    const fs::path windows = data / "windows";
    testfiles::write(windows / "syswow64/openal32.dll", "wow64");
    testfiles::write(windows / "System32/OpenAL32.dll", "system32");
    setenv("LM_WINDOWS_DIR", windows.c_str(), 1);
    LogCapture log;
    ensurePcGameDependencies(dir.string());
    EXPECT_EQ(testfiles::read(dir / "OpenAL32.dll"), "wow64");
    EXPECT_EQ(log.matching("copied system OpenAL32.dll -> " + (dir / "OpenAL32.dll").string()).size(), 1u);

    // Present already (in any letter case): nothing happens, nothing is logged.
    fs::remove(dir / "OpenAL32.dll");
    // The existing library is matched ignoring case, so no second copy appears and nothing is
    // logged.
    testfiles::write(dir / "openal32.DLL", "own");
    LogCapture quiet;
    ensurePcGameDependencies(dir.string());
    EXPECT_TRUE(quiet.lines().empty());
    EXPECT_FALSE(fs::exists(dir / "OpenAL32.dll"));
}

TEST_F(PcLaunchTest, OpenAlFromTheGamesOwnLibraryOrMissing)
{
    {
        LogCapture log;
        // Without a system folder or a bundled library, only a "still missing" line is logged.
        ensurePcGameDependencies(dir.string());
        EXPECT_EQ(log.matching("OpenAL32.dll still missing for PC game dir " + dir.string()).size(), 1u);
    }
    // A bundled Soft_oal.dll is copied under the name OpenAL32.dll.
    testfiles::write(dir / "Soft_oal.dll", "soft");
    LogCapture log;
    ensurePcGameDependencies(dir.string());
    EXPECT_EQ(testfiles::read(dir / "OpenAL32.dll"), "soft");
    EXPECT_EQ(log.matching("ensured OpenAL32.dll from Soft_oal.dll in " + dir.string()).size(), 1u);
}

// The search matches the installer's name ignoring case and looks at most five folder levels below
// the game folder. A found installer runs silently with "/s", in its own folder.
TEST_F(PcLaunchTest, TheInstallerIsFoundFiveLevelsDownButNotSix)
{
    const fs::path five = dir / "a/b/c/d/e";
    const fs::path installer = copyDemo(five / "OALINST.exe");
    EXPECT_EQ(findFileRecursive(dir.string(), "oalinst.exe", 0), installer.string());
    LogCapture log;
    ensurePcGameDependencies(dir.string());
    EXPECT_EQ(record(installer)["args"], (std::vector<std::string>{"/s"}));
    EXPECT_EQ(record(installer)["cwd"], five.string());
    EXPECT_EQ(log.matching("oalinst finished. exit=0 path=" + installer.string()).size(), 1u);

    // Moving "a" to "a/deeper" puts the installer six levels down, one beyond the search depth.
    fs::rename(dir / "a", dir / "deeper");
    fs::create_directories(dir / "a");
    fs::rename(dir / "deeper", dir / "a/deeper");
    EXPECT_EQ(findFileRecursive(dir.string(), "oalinst.exe", 0), "");
    // An empty root finds nothing rather than searching the current folder.
    EXPECT_EQ(findFileRecursive("", "oalinst.exe", 0), "");
}

// Both finders return bare file names, or "" when nothing matches. A name with "flash" only counts
// with an .exe extension, matched in any case. A folder named "sub.swf" is not taken as a movie.
TEST_F(PcLaunchTest, FinderRulesForPlayerAndMovie)
{
    EXPECT_EQ(findFlashPlayerExe(dir.string()), "");
    EXPECT_EQ(findSwfFile(dir.string()), "");
    testfiles::write(dir / "flash.txt", "");
    testfiles::write(dir / "Flash Player.EXE", "");
    testfiles::write(dir / "a.swf", "");
    EXPECT_EQ(findFlashPlayerExe(dir.string()), "Flash Player.EXE");
    EXPECT_EQ(findSwfFile(dir.string()), "a.swf");
    fs::create_directories(dir / "sub.swf");
    EXPECT_EQ(findSwfFile(dir.string()), "a.swf");
}

} // namespace
