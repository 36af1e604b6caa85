/*
 * Tests NullDcSetup's compat level, crash handling, launch command lines and install housekeeping.
 * The compat level is read from a flag file and clamped into 0..3, with 1 as the default.
 * handleExit raises the level after a crash exit code and writes it back to the flag file.
 * launchParams turns a template, a ROM path and a level into both a quoted command text and an
 * unquoted argument list. Each test builds a fresh temporary install folder, so no flag file or
 * backup carries over from one case to the next.
 */
#include "emulator/nulldcsetup.h"

#include "logcapture.h"
#include "tempenv.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One flag-file content and the level readCompatLevel must return for it.
struct FlagCase
{
    const char *content; // nullptr: no flag file
    int level;
};

TEST(NullDcCompat, LevelFromTheFlagFile)
{
    // A missing, empty or non-numeric file reads as 1. Values outside 0..3 clamp, so "7" gives 3,
    // "-2" gives 0, and digits too long for an int clamp instead of failing. Surrounding blanks
    // and newlines are ignored, and trailing junk after leading digits is dropped, so "2abc" gives
    // 2.
    const FlagCase cases[] = {
        {nullptr, 1}, {"", 1}, {"7", 3}, {"-2", 0}, {" 2 ", 2}, {"\n3\n", 3}, {"2abc", 2},
        {"0", 0}, {"abc", 1}, {"99999999999999", 3}, {"-99999999999999", 0},
    };
    for (const FlagCase &c : cases) {
        // A new folder for each case keeps the previous case's flag file out of sight.
        const fs::path install = lmtest::makeTempDir("dc");
        NullDcSetup setup(install);
        if (c.content)
            testfiles::write(setup.compatFlagPath(), c.content);
        EXPECT_EQ(setup.readCompatLevel(), c.level) << (c.content ? c.content : "(no file)");
        // Reading must neither create a missing flag file nor delete an existing one.
        EXPECT_EQ(fs::exists(setup.compatFlagPath()), c.content != nullptr);
    }
}

// Unparsable content still yields the default of 1, with exactly one warning that mentions the
// compat flag.
TEST(NullDcCompat, CorruptFlagWarnsAndReadsAsOne)
{
    LogCapture log;
    NullDcSetup setup(lmtest::makeTempDir("dc"));
    testfiles::write(setup.compatFlagPath(), "abc");
    EXPECT_EQ(setup.readCompatLevel(), 1);
    EXPECT_EQ(log.matching("compat flag").size(), 1u);
}

// When the raised level cannot be saved, handleExit returns None instead of LevelRaised. It logs
// that the flag was not written and logs no level change.
TEST(NullDcCompat, AFlagThatCannotBeWrittenPromisesNoSaferMode)
{
    LogCapture log;
    NullDcSetup setup(lmtest::makeTempDir("dc"));
    // A child folder turns the flag path into a non-empty directory, so writing a file there
    // fails.
    fs::create_directories(setup.compatFlagPath() / "x");
    EXPECT_EQ(setup.handleExit("Game", "/roms/Game.gdi", 0xC0000005u), NullDcSetup::CrashNotice::None);
    EXPECT_EQ(log.matching("compat flag not written").size(), 1u);
    EXPECT_TRUE(log.matching("compat level ->").empty());
}

// One exit scenario: the flag before and after, the notice returned and the warning's exit text.
struct ExitCase
{
    const char *title;
    const char *flagBefore; // nullptr: no flag file
    std::uint32_t code;
    const char *flagAfter;  // nullptr: no flag file
    NullDcSetup::CrashNotice notice;
    const char *logged;     // the warning's exit text, or nullptr for none
};

// A crash code raises the level by one, and a missing flag counts as 1, so it becomes 2. From 3,
// or from a value that clamps to 3 such as 7, the flag is rewritten as 3 and AtSafest is returned.
// Exit code 1 is only logged. Codes 0 and 259 neither log nor touch the file.
const ExitCase kExitCases[] = {
    {"access violation at the starting level", nullptr, 0xC0000005u, "2", NullDcSetup::CrashNotice::LevelRaised, "exit=0xC0000005"},
    {"heap corruption at level 2", "2", 0xC0000374u, "3", NullDcSetup::CrashNotice::LevelRaised, "exit=0xC0000374"},
    {"breakpoint at level 0", "0", 0x80000003u, "1", NullDcSetup::CrashNotice::LevelRaised, "exit=0x80000003"},
    {"crash at the safest level rewrites 3", "3", 0xFFFFFFFEu, "3", NullDcSetup::CrashNotice::AtSafest, "exit=0xFFFFFFFE"},
    {"a hand-written 7 is written back as 3", "7", 0xC0000005u, "3", NullDcSetup::CrashNotice::AtSafest, "exit=0xC0000005"},
    {"exit code 1 is only logged", "1", 1u, "1", NullDcSetup::CrashNotice::None, "exit=0x00000001"},
    {"exit code 0 is nothing", nullptr, 0u, nullptr, NullDcSetup::CrashNotice::None, nullptr},
    {"still active is nothing", "2", 259u, "2", NullDcSetup::CrashNotice::None, nullptr},
};

// gtest uses this to name each parameterised case by its title.
void PrintTo(const ExitCase &c, std::ostream *os)
{
    *os << c.title;
}

class NullDcExitTest : public ::testing::TestWithParam<ExitCase>
{
};

TEST_P(NullDcExitTest, CrashCodesRaiseTheLevel)
{
    const ExitCase &c = GetParam();
    LogCapture log;
    NullDcSetup setup(lmtest::makeTempDir("dc"));
    if (c.flagBefore)
        testfiles::write(setup.compatFlagPath(), c.flagBefore);

    // The notice is checked before the file and the log, all from this one call.
    EXPECT_EQ(setup.handleExit("Game", "/roms/Game.gdi", c.code), c.notice);

    // A missing flag must stay missing, as in the exit-code-0 row.
    EXPECT_EQ(fs::exists(setup.compatFlagPath()), c.flagAfter != nullptr);
    if (c.flagAfter) {
        EXPECT_EQ(testfiles::read(setup.compatFlagPath()), c.flagAfter);
    }
    // The exit code appears as eight upper-case hex digits, zero-padded, so 1 prints as
    // 0x00000001.
    const std::vector<std::string> warned = log.matching("nullDC exited abnormally");
    if (c.logged) {
        EXPECT_EQ(warned, std::vector<std::string>{std::string("warning nullDC exited abnormally. game=Game ") +
                                                   c.logged + " rom=/roms/Game.gdi"});
    } else {
        EXPECT_TRUE(warned.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NullDcExitTest, ::testing::ValuesIn(kExitCases));

// One template, ROM and level, with the expected command text and argument list.
struct ParamCase
{
    const char *title;
    const char *tmpl;
    const char *rom;
    int level;
    std::string text;
    std::vector<std::string> args;
};

// The options every level from 1 up appends, each led by a blank.
const std::string kSafe = " -config nullDC:Dynarec.SafeMode=1 -config nullDC:Dynarec.UnderclockFpu=1"
                          " -config nullDC:Dynarec.Enabled=1 -config nullDC_GUI:Fullscreen=0";
// kSafe split into separate arguments, in the same order.
const std::vector<std::string> kSafeArgs = {"-config", "nullDC:Dynarec.SafeMode=1", "-config",
                                            "nullDC:Dynarec.UnderclockFpu=1", "-config", "nullDC:Dynarec.Enabled=1",
                                            "-config", "nullDC_GUI:Fullscreen=0"};
// The prefix an empty template expands to. It ends in "-config", whose value is the DefaultImage
// entry each case appends.
const std::vector<std::string> kDefaultArgs = {"NoConsole", "-config", "nullDC:Emulator.AutoStart=1", "-config",
                                               "ImageReader:LoadDefaultImage=1", "-config"};

// a is taken by value, so the constant tables stay untouched and calls can be nested.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text form wraps the ROM in double quotes; the argument form carries it bare as one element,
// spaces included. A plain template gets a blank before the path, a trailing "=" or blank is used
// as is, and "@" is replaced in place. With no ROM, "-rom=" gives the single argument "-rom=",
// while "-rom" gives "-rom" plus an empty argument.
const ParamCase kParamCases[] = {
    {"empty template at level 0", "", "/r/My Game.gdi", 0,
     "NoConsole -config nullDC:Emulator.AutoStart=1 -config ImageReader:LoadDefaultImage=1 -config "
     "ImageReader:DefaultImage=\"/r/My Game.gdi\"",
     join(kDefaultArgs, {"ImageReader:DefaultImage=/r/My Game.gdi"})},
    {"empty ROM path", "", "", 1,
     "NoConsole -config nullDC:Emulator.AutoStart=1 -config ImageReader:LoadDefaultImage=1 -config "
     "ImageReader:DefaultImage=\"\"" + kSafe,
     join(join(kDefaultArgs, {"ImageReader:DefaultImage="}), kSafeArgs)},
    {"plain template gets a blank", "-rom", "/r/a.gdi", 0, "-rom \"/r/a.gdi\"", {"-rom", "/r/a.gdi"}},
    {"template ending with =", "-rom=", "/r/a.gdi", 0, "-rom=\"/r/a.gdi\"", {"-rom=/r/a.gdi"}},
    {"template ending with a blank", "-rom ", "/r/a b.gdi", 0, "-rom \"/r/a b.gdi\"", {"-rom", "/r/a b.gdi"}},
    {"placeholder template", "-x @ -y", "/r/a b.gdi", 0, "-x \"/r/a b.gdi\" -y", {"-x", "/r/a b.gdi", "-y"}},
    // No game: the two quotes where the path would stand are one empty argument.
    {"plain template, no game", "-rom", "", 0, "-rom \"\"", {"-rom", ""}},
    {"template ending with a blank, no game", "-rom ", "", 0, "-rom \"\"", {"-rom", ""}},
    {"template ending with =, no game", "-rom=", "", 0, "-rom=\"\"", {"-rom="}},
};

void PrintTo(const ParamCase &c, std::ostream *os)
{
    *os << c.title;
}

class NullDcParamTest : public ::testing::TestWithParam<ParamCase>
{
};

TEST_P(NullDcParamTest, BuildsTheCommandLine)
{
    const ParamCase &c = GetParam();
    const LaunchParams params = NullDcSetup::launchParams(c.tmpl, c.rom, c.level);
    // Stops the case here, so text and args are compared only for a successful build.
    ASSERT_TRUE(params.ok);
    EXPECT_EQ(params.text, c.text);
    EXPECT_EQ(params.args, c.args);
}

INSTANTIATE_TEST_SUITE_P(Cases, NullDcParamTest, ::testing::ValuesIn(kParamCases));

// Level options stack in order: 1 adds kSafe, 2 also adds the empty AICA plugin, and 3 further
// adds Dynarec.Enabled=0 as the very last argument. A ROM path holding a double quote cannot be
// quoted, so ok is false. The compat layer at 2 includes WIN7RTM, while at 3 it does not.
TEST(NullDcParams, LevelsAddTheirOptionsInOrder)
{
    const std::string empty = " -config nullDC_plugins:Current_AICA=EmptyAICA_Win32.dll";
    const std::string noRec = " -config nullDC:Dynarec.Enabled=0";
    EXPECT_EQ(NullDcSetup::launchParams("-rom", "a", 1).text, "-rom \"a\"" + kSafe);
    EXPECT_EQ(NullDcSetup::launchParams("-rom", "a", 2).text, "-rom \"a\"" + kSafe + empty);
    const LaunchParams three = NullDcSetup::launchParams("-rom", "a", 3);
    EXPECT_EQ(three.text, "-rom \"a\"" + kSafe + empty + noRec);
    EXPECT_EQ(three.args.back(), "nullDC:Dynarec.Enabled=0");
    EXPECT_FALSE(NullDcSetup::launchParams("-rom", "a\"b", 1).ok);
    EXPECT_EQ(NullDcSetup::compatLayer(2), "WIN7RTM DisableFullscreenOptimizations");
    EXPECT_EQ(NullDcSetup::compatLayer(3), "DisableFullscreenOptimizations");
}

// The boot image is 2048 bytes and the flash image 1023. Four plugins exist under "plugins", while
// drkMapleDevices is absent. An SDL.dll backup waits beside a missing SDL.dll, and the PuruPuru
// plugin is present.
TEST(NullDcHousekeeping, WarnsAboutMissingFilesAndRepairsSdlAndRumble)
{
    LogCapture log;
    const fs::path install = lmtest::makeTempDir("dc");
    testfiles::write(install / "data/dc_boot.bin", std::string(2048, 'b'));
    testfiles::write(install / "data/dc_flash.bin", std::string(1023, 'f'));
    for (const char *plugin : {"ImgReader_Win32.dll", "drkPvr_Win32.dll", "nullaica_win32.dll", "XMaple_Win32.dll"})
        testfiles::write(install / "plugins" / plugin, "dll");
    testfiles::write(install / "SDL.dll.bak", "sdl");
    testfiles::write(install / "plugins/PuruPuru_Win32.dll", "rumble");
    NullDcSetup setup(install);

    setup.ensureBiosAndPlugins();
    setup.restoreSdlIfNeeded();
    setup.disablePuruPuruPlugin();

    // Only the flash image is reported, so 2048 bytes passes the size check and 1023 fails it.
    EXPECT_EQ(log.matching("nullDC BIOS"),
              std::vector<std::string>{"warning nullDC BIOS missing or too small: " + (install / "data/dc_flash.bin").string()});
    // The expected path spells the folder "Plugins" even though the files were written under
    // "plugins".
    EXPECT_EQ(log.matching("nullDC plugin missing"),
              std::vector<std::string>{"warning nullDC plugin missing: " +
                                       (install / "Plugins/drkMapleDevices_Win32.dll").string()});
    // The backup is moved back rather than copied, since the .bak must be gone afterwards.
    EXPECT_EQ(testfiles::read(install / "SDL.dll"), "sdl");
    EXPECT_FALSE(fs::exists(install / "SDL.dll.bak"));
    EXPECT_FALSE(fs::exists(install / "plugins/PuruPuru_Win32.dll"));
    EXPECT_EQ(testfiles::read(install / "plugins/PuruPuru_Win32.dll.bak"), "rumble");
    EXPECT_EQ(log.matching("restored SDL.dll").size(), 1u);
    EXPECT_EQ(log.matching("disabled PuruPuru").size(), 1u);
}

// SDL.dll already exists, so its backup is neither restored nor removed. The PuruPuru plugin is
// removed, but the existing backup keeps its old content instead of being overwritten.
TEST(NullDcHousekeeping, ExistingBackupsStay)
{
    const fs::path install = lmtest::makeTempDir("dc");
    testfiles::write(install / "SDL.dll", "sdl");
    testfiles::write(install / "SDL.dll.bak", "old sdl");
    testfiles::write(install / "Plugins/PuruPuru_Win32.dll", "new rumble");
    testfiles::write(install / "Plugins/PuruPuru_Win32.dll.bak", "old rumble");
    NullDcSetup setup(install);

    setup.restoreSdlIfNeeded();
    setup.disablePuruPuruPlugin();

    EXPECT_EQ(testfiles::read(install / "SDL.dll"), "sdl");
    EXPECT_EQ(testfiles::read(install / "SDL.dll.bak"), "old sdl");
    EXPECT_FALSE(fs::exists(install / "Plugins/PuruPuru_Win32.dll"));
    EXPECT_EQ(testfiles::read(install / "Plugins/PuruPuru_Win32.dll.bak"), "old rumble");
}

} // namespace
