// The PS adapter: DuckStation started from its working copy with the cue sheet preferred.
#include "emulator/psemulator.h"

#include "corekit/platform/process.h"
#include "emufixture.h"
#include "emulator/duckstationsetup.h"
#include "logcapture.h"
#include "windowsprogram.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// The adapter with its own program folder, so each test carries its own DuckStation core.
class TestPsEmulator : public PsEmulator {
public:
    // Only the program folder is overridden, so every other path, including where the working copy
    // of DuckStation lands, comes from PsEmulator itself.
    TestPsEmulator(const db::Emulator &row, fs::path program) : PsEmulator(row), m_program(std::move(program)) {}

protected:
    // The base class looks for the bundled core under this folder; removing program/cores makes
    // both launch steps fail, as AMissingCoreStartsNothing shows.
    fs::path programFolder() const override { return m_program; }

private:
    fs::path m_program;
};

class PsEmulatorTest : public EmuFixture {
protected:
    void SetUp() override
    {
        EmuFixture::SetUp();
        program = lmtest::makeTempDir("program");
        // Each test gets a fresh program folder holding the demo executable at
        // cores/ps/duckstation; the copy of it in duckStationDir is what runs, and record(exe)
        // later returns the arguments and working folder it ran with.
        copyDemo(program / "cores/ps/duckstation" / DuckStationSetup::kExecutableName);
    }

    // A new adapter for row 119 named DuckStation on every call, so no test reuses another's
    // adapter.
    TestPsEmulator adapter() const { return TestPsEmulator(row(119, "DuckStation"), program); }

    fs::path program;
};

TEST_F(PsEmulatorTest, StartsDuckStationWithTheCueSheetBesideTheImage)
{
    TestPsEmulator ps = adapter();
    // The folder name holds a space and CJK characters, so the path must survive quoting and
    // non-ASCII text on its way into the command line and the log.
    const fs::path roms = data / "roms 游戏";
    testfiles::write(roms / "Game.bin", "image");
    testfiles::write(roms / "Game.cue", "FILE \"Game.bin\" BINARY\n");
    // Another game's sheet in the same folder is repaired too.
    testfiles::write(roms / "Other.img", "image");
    testfiles::write(roms / "Other.cue", "FILE \"Other.bin\" BINARY\n  TRACK 01 MODE2/2352\n");

    // Only Game.bin is passed, yet Other.cue is rewritten as well: its FILE entry named Other.bin,
    // which does not exist, and now names Other.img, the image that sits beside it, while its
    // TRACK line is kept as it was.
    ASSERT_TRUE(ps.onLaunchBefore(db::Game{}, (roms / "Game.bin").string()));
    EXPECT_EQ(testfiles::read(roms / "Other.cue"), "FILE \"Other.img\" BINARY\n  TRACK 01 MODE2/2352\n");

    LogCapture log;
    LaunchRecord rec;
    // The rom passed is the .bin file, but the last argument after -- is Game.cue from the same
    // folder.
    ASSERT_TRUE(ps.onLaunch((roms / "Game.bin").string(), rec, 3));
    // The process has to end before record() is read; the 30 s bound keeps a start that hangs from
    // stalling the run.
    ASSERT_TRUE(rec.process->wait(30000));
    const fs::path exe = fs::path(ps.duckStationDir()) / DuckStationSetup::kExecutableName;
    const std::string cue = (roms / "Game.cue").string();
    const auto got = record(exe);
    EXPECT_EQ(got["args"].get<std::vector<std::string>>(),
              (std::vector<std::string>{"-nofullscreen", "-fastboot", "--", cue}));
    EXPECT_EQ(got["cwd"], ps.duckStationDir());
    EXPECT_EQ(rec.file, exe.string());
    // The log line puts quotes around the rom path, while the argument vector holds it without
    // quotes.
    EXPECT_EQ(log.matching("DuckStation path"),
              std::vector<std::string>{"info DuckStation path " + exe.string() + " param -nofullscreen -fastboot -- \"" +
                                       cue + "\""});
    // The copy was made before; the start copies nothing.
    EXPECT_TRUE(log.matching("updated DuckStation").empty());
    // portal.txt and settings.ini are present in the working copy by the time DuckStation has run.
    EXPECT_TRUE(fs::exists(fs::path(ps.duckStationDir()) / "portable.txt"));
    EXPECT_TRUE(fs::exists(fs::path(ps.duckStationDir()) / "settings.ini"));
}

TEST_F(PsEmulatorTest, WithoutARomOnlyTheWindowOptionIsGiven)
{
    TestPsEmulator ps = adapter();
    LaunchRecord rec;
    // An empty rom succeeds without onLaunchBefore having run in this test, and the parameters
    // shrink to -nofullscreen alone, with no -fastboot and no --.
    ASSERT_TRUE(ps.onLaunch("", rec, 0));
    ASSERT_TRUE(rec.process->wait(30000));
    const fs::path exe = fs::path(ps.duckStationDir()) / DuckStationSetup::kExecutableName;
    EXPECT_EQ(record(exe)["args"].get<std::vector<std::string>>(), std::vector<std::string>{"-nofullscreen"});
    EXPECT_EQ(rec.params.text, "-nofullscreen");
}

TEST_F(PsEmulatorTest, AMissingCoreStartsNothing)
{
    // The core is removed before the adapter exists, so each of the two steps logs the not-found
    // line once, giving the count of 2, and no working-copy folder is created.
    fs::remove_all(program / "cores");
    TestPsEmulator ps = adapter();
    LogCapture log;
    LaunchRecord rec;
    EXPECT_FALSE(ps.onLaunchBefore(db::Game{}, "/roms/Game.bin"));
    EXPECT_FALSE(ps.onLaunch("/roms/Game.bin", rec, 0));
    EXPECT_EQ(rec.process, nullptr);
    EXPECT_FALSE(fs::exists(ps.duckStationDir()));
    EXPECT_EQ(log.matching("bundled DuckStation core not found").size(), 2u);
}

// DuckStation is a Windows program: without a runner the launch learns why, to tell the user.
TEST_F(PsEmulatorTest, WithoutTheRunnerTheStartFailureSaysSo)
{
    // A minimal Windows program replaces the demo script, so starting it needs the Windows runner
    // named by LM_WINDOWS_RUNNER.
    testfiles::write(program / "cores/ps/duckstation" / DuckStationSetup::kExecutableName,
                     lmtest::minimalWindowsProgram());
    TestPsEmulator ps = adapter();
    ASSERT_TRUE(ps.onLaunchBefore(db::Game{}, ""));
    // Set only after onLaunchBefore, so the copy step is unaffected; a runner name that cannot be
    // found turns the start into StartFailure::NoRunner with no process recorded, and the variable
    // is removed again before the checks.
    setenv("LM_WINDOWS_RUNNER", "no-such-runner", 1);
    LaunchRecord rec;
    EXPECT_FALSE(ps.onLaunch("", rec, 0));
    unsetenv("LM_WINDOWS_RUNNER");
    EXPECT_EQ(rec.process, nullptr);
    EXPECT_EQ(rec.startFailure, corekit::platform::StartFailure::NoRunner);
}

TEST_F(PsEmulatorTest, ConfigurationListsAreNeverApplied)
{
    db::Emulator r = row(119, "DuckStation");
    // The list would copy a settings.ini into the install folder; onCopyConfig still returns true
    // for both flag values, yet installDir is never created.
    r.key_configs = R"([{"source":"KeyBoardCfg\\settings.ini","target":"DuckStation\\settings.ini"}])";
    TestPsEmulator ps(r, program);
    EXPECT_TRUE(ps.onCopyConfig("/roms/Game.bin", false, 2));
    EXPECT_TRUE(ps.onCopyConfig("/roms/Game.bin", true, 2));
    EXPECT_FALSE(fs::exists(ps.installDir()));
}

} // namespace
