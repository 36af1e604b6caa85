/*
 * Checks NullDcConfig, which repairs and tunes nullDC configuration files under an install folder.
 * isBrokenMapleValue decides which maple device entries need repair, and rewriteCfgText replaces
 * them as raw bytes with the defaults for the control mode. hardenNullDcConfig writes fixed values
 * per performance level and the ROM path into every existing copy of the file, but only when the
 * main copy exists. ensureMapleDevices fills Port A defaults in the main copy only. Each test
 * works in a new temporary folder and checks files and log lines.
 */
#include "emulator/nulldcconfig.h"

#include "corekit/iniutil.h"
#include "corekit/stringutil.h"

#include "logcapture.h"
#include "tempenv.h"
#include "testfiles.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Control modes as passed to NullDcConfig: 1 picks the XMaple defaults, 2 the drkMapleDevices
// defaults.
constexpr int kPad = 1;
constexpr int kKeyboard = 2;

TEST(NullDcMaple, BrokenValues)
{
    // Empty, blank-only and NULL in any letter case after trimming are broken, as is any value
    // containing purupuru in any case; near misses such as NULLX or nul are valid.
    for (const char *broken : {"", "   ", "NULL", " null ", "Null\r", "PuruPuru_Win32.dll:1", "xpurupurux"})
        EXPECT_TRUE(NullDcConfig::isBrokenMapleValue(broken)) << broken;
    for (const char *valid : {"drkMapleDevices_Win32.dll:0", "XMaple_Win32.dll:3", "NULLX", "nul"})
        EXPECT_FALSE(NullDcConfig::isBrokenMapleValue(valid)) << valid;
}

struct RewriteCase
{
    const char *title;
    int mode;
    std::string before;
    std::string after; // empty: the file is not rewritten
};

// Port A entries (Current_maple0_*) take the mode's default: entry 5 gets device :0, and entries 0
// and 1 get :3 for a pad or :2 for a keyboard. Broken Port B entries become NULL. Line ends and
// every byte outside the changed values stay as they were.
const RewriteCase kRewriteCases[] = {
    {"rumble plugin on port A gets the pad default", kPad,
     "[nullDC_plugins]\nCurrent_maple0_5=PuruPuru_Win32.dll:0\nCurrent_AICA=x\n",
     "[nullDC_plugins]\nCurrent_maple0_5=XMaple_Win32.dll:0\nCurrent_AICA=x\n"},
    {"rumble plugin on port A gets the keyboard default", kKeyboard,
     "[nullDC_plugins]\nCurrent_maple0_5=PuruPuru_Win32.dll:0\n",
     "[nullDC_plugins]\nCurrent_maple0_5=drkMapleDevices_Win32.dll:0\n"},
    {"rumble plugin on port B becomes NULL", kPad,
     "[nullDC_plugins]\nCurrent_maple0_5=XMaple_Win32.dll:0\nCurrent_maple1_5=purupuru_win32.DLL:12\n",
     "[nullDC_plugins]\nCurrent_maple0_5=XMaple_Win32.dll:0\nCurrent_maple1_5=NULL\n"},
    {"a blank-padded null is broken; the second port A entry too", kKeyboard,
     "Current_maple0_5= null \nCurrent_maple0_1=\n",
     "Current_maple0_5=drkMapleDevices_Win32.dll:0\nCurrent_maple0_1=drkMapleDevices_Win32.dll:2\n"},
    {"CR LF line ends and other bytes stay", kPad,
     "[ImageReader]\r\nDefaultImage=C:\\\xb2\xe2\xca\xd4.gdi\r\nCurrent_maple0_1=NULL\r\nCurrent_maple0_5=PuruPuru_Win32.dll:0\r\n",
     "[ImageReader]\r\nDefaultImage=C:\\\xb2\xe2\xca\xd4.gdi\r\nCurrent_maple0_1=XMaple_Win32.dll:3\r\nCurrent_maple0_5=XMaple_Win32.dll:0\r\n"},
    {"a key that does not start its line is not a port A entry", kPad,
     "XCurrent_maple0_5=NULL\nCurrent_maple0_5=NULL\n",
     "XCurrent_maple0_5=NULL\nCurrent_maple0_5=XMaple_Win32.dll:0\n"},
    {"a valid user device stays and the file is untouched", kPad,
     "[nullDC_plugins]\nCurrent_maple0_5=drkMapleDevices_Win32.dll:0\nCurrent_maple0_1=XMaple_Win32.dll:3\n", ""},
    {"a file without device entries is untouched", kPad, "[nullDC]\nDynarec.Enabled=1\n", ""},
};

void PrintTo(const RewriteCase &c, std::ostream *os)
{
    *os << c.title;
}

class NullDcRewriteTest : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(NullDcRewriteTest, RepairsDeviceEntriesAsBytes)
{
    const RewriteCase &c = GetParam();
    LogCapture log;
    const fs::path dir = lmtest::makeTempDir("ndc");
    const fs::path cfg = dir / "nullDC.cfg";
    testfiles::write(cfg, c.before);
    // Kept so the untouched cases can show the file was not even rewritten with identical bytes.
    const auto oldTime = testfiles::age(cfg);

    NullDcConfig(dir, c.mode).rewriteCfgText(cfg);

    if (c.after.empty()) {
        EXPECT_EQ(testfiles::read(cfg), c.before);
        EXPECT_EQ(fs::last_write_time(cfg), oldTime);
        EXPECT_TRUE(log.matching("sanitized").empty());
    } else {
        EXPECT_EQ(testfiles::read(cfg), c.after);
        // A rewrite logs exactly one line, naming the file.
        EXPECT_EQ(log.matching("sanitized"),
                  std::vector<std::string>{"info nullDC sanitized broken maple in " + cfg.string()});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NullDcRewriteTest, ::testing::ValuesIn(kRewriteCases));

TEST(NullDcConfig, ReplaceCfgLineReplacesEveryEqualLineOnly)
{
    // Only lines holding exactly Current_maple0_5=NULL change, in any section, while NULL2 does
    // not. A second call finds nothing to change and returns false, as does a key that is absent.
    std::string text = "Current_maple0_5=NULL\n[other]\nCurrent_maple0_5=NULL\nCurrent_maple0_5=NULL2\n";
    EXPECT_TRUE(NullDcConfig::replaceCfgLine(text, "Current_maple0_5=", "A:0"));
    EXPECT_EQ(text, "Current_maple0_5=A:0\n[other]\nCurrent_maple0_5=A:0\nCurrent_maple0_5=NULL2\n");
    EXPECT_FALSE(NullDcConfig::replaceCfgLine(text, "Current_maple0_5=", "B:0"));
    EXPECT_FALSE(NullDcConfig::replaceCfgLine(text, "Missing=", "B:0"));
}

struct LevelCase
{
    int level;
    const char *dynarec;
    const char *aica;
    const char *modVol;
    const char *alphaSort; // "" when not written
};

// Levels 0 and 1 give the same values. Level 2 switches Current_AICA to EmptyAICA, sets ModVolMode
// to 0 and writes AlphaSortMode, and level 3 also turns the dynarec off.
const LevelCase kLevelCases[] = {
    {0, "1", "nullAICA_Win32.dll", "1", ""},
    {1, "1", "nullAICA_Win32.dll", "1", ""},
    {2, "1", "EmptyAICA_Win32.dll", "0", "1"},
    {3, "0", "EmptyAICA_Win32.dll", "0", "1"},
};

void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << "level " << c.level;
}

class NullDcLevelTest : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P(NullDcLevelTest, WritesTheLevelsValuesIntoEveryExistingCopy)
{
    const LevelCase &c = GetParam();
    const fs::path install = lmtest::makeTempDir("ndc");
    // The package's folders come in any letter case; a missing copy is never created.
    const std::vector<fs::path> copies = {install / "nullDC.cfg", install / "UserKeyBoardCfg/nullDC.cfg",
                                          install / "gamepadcfg/NULLDC.CFG"};
    for (const fs::path &copy : copies)
        testfiles::write(copy, "[nullDC]\r\nDynarec.Enabled=1\r\n[drkpvr]\r\nVideo.VSync=1\r\n");
    fs::create_directories(install / "KeyboardCfg");
    // The ROM path holds non-ASCII bytes and a blank, and must be stored verbatim as both the
    // default and the last image.
    const std::string rom = "/roms/\xe6\xb8\xb8\xe6\x88\x8f/Game One.gdi";

    NullDcConfig(install, kPad).hardenNullDcConfig(rom, c.level);

    // KeyboardCfg exists as a folder without a copy and UserGamePadCfg does not exist; neither
    // gets a file.
    EXPECT_FALSE(fs::exists(install / "KeyboardCfg/nullDC.cfg"));
    EXPECT_FALSE(fs::exists(install / "UserGamePadCfg"));
    for (const fs::path &copy : copies) {
        SCOPED_TRACE(copy.string());
        const auto value = [&](const char *section, const char *key) {
            return corekit::readIniValue(copy, section, key, "<none>");
        };
        // These values are written at every level.
        EXPECT_EQ(value("nullDC", "Dynarec.SafeMode"), "1");
        EXPECT_EQ(value("nullDC", "Dynarec.DoConstantPropagation"), "1");
        EXPECT_EQ(value("nullDC", "Dynarec.UnderclockFpu"), "1");
        EXPECT_EQ(value("nullDC", "Emulator.AutoStart"), "1");
        EXPECT_EQ(value("nullDC", "Emulator.NoConsole"), "1");
        EXPECT_EQ(value("nullDC_GUI", "Fullscreen"), "0");
        EXPECT_EQ(value("ImageReader", "LoadDefaultImage"), "1");
        EXPECT_EQ(value("ImageReader", "DefaultImage"), rom);
        EXPECT_EQ(value("ImageReader", "LastImage"), rom);
        EXPECT_EQ(value("drkpvr", "Enhancements.MultiSampleCount"), "0");
        EXPECT_EQ(value("drkpvr", "Enhancements.MultiSampleQuality"), "0");
        EXPECT_EQ(value("drkpvr", "Video.VSync"), "0");
        EXPECT_EQ(value("drkpvr", "Emulation.ZBufferMode"), "1");
        EXPECT_EQ(value("drkpvr", "Emulation.TexCacheMode"), "1");
        EXPECT_EQ(value("drkpvr", "Emulation.ModVolMode"), c.modVol);
        EXPECT_EQ(value("drkpvr", "Emulation.AlphaSortMode"), *c.alphaSort ? c.alphaSort : "<none>");
        EXPECT_EQ(value("nullDC", "Dynarec.Enabled"), c.dynarec);
        EXPECT_EQ(value("nullDC_plugins", "Current_AICA"), c.aica);
        // The file keeps its CR LF line ends.
        const std::string bytes = testfiles::read(copy);
        // Splitting at CR LF gives one piece more than the number of line feeds only when every
        // line feed follows a carriage return.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), corekit::split(bytes, "\r\n").size() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, NullDcLevelTest, ::testing::ValuesIn(kLevelCases));

// When nullDC.cfg itself is missing, the other copies are left alone and the main file is not
// created.
TEST(NullDcConfig, WithoutTheMainCopyNothingIsTouched)
{
    const fs::path install = lmtest::makeTempDir("ndc");
    const std::string text = "[nullDC_plugins]\nCurrent_maple0_5=PuruPuru_Win32.dll:0\n";
    testfiles::write(install / "UserKeyBoardCfg/nullDC.cfg", text);
    testfiles::write(install / "GamepadCfg/nullDC.cfg", text);

    NullDcConfig(install, kPad).hardenNullDcConfig("/roms/Game.gdi", 1);

    EXPECT_EQ(testfiles::read(install / "UserKeyBoardCfg/nullDC.cfg"), text);
    EXPECT_EQ(testfiles::read(install / "GamepadCfg/nullDC.cfg"), text);
    EXPECT_FALSE(fs::exists(install / "nullDC.cfg"));
}

TEST(NullDcConfig, PortADefaultsAreAddedToTheMainCopyOnly)
{
    LogCapture log;
    const fs::path install = lmtest::makeTempDir("ndc");
    // The main copy has a NULL Port A entry 0 and no entries 5 or 1, and only the XMaple plugin is
    // present.
    testfiles::write(install / "nullDC.cfg", "[nullDC_plugins]\nCurrent_maple0_0=NULL\n");
    testfiles::write(install / "UserGamePadCfg/nullDC.cfg", "[nullDC]\n");
    testfiles::write(install / "Plugins/XMaple_Win32.dll", "dll");

    // Keyboard mode still picks drkMapleDevices though its plugin file is absent, logging the
    // missing-plugin warning before the default.
    NullDcConfig(install, kKeyboard).ensureMapleDevices();

    const fs::path main = install / "nullDC.cfg";
    // Entry 5 gets device :0 while entries 0 and 1 get :2; the gamepad copy keeps its bytes.
    EXPECT_EQ(corekit::readIniValue(main, "nullDC_plugins", "Current_maple0_5"), "drkMapleDevices_Win32.dll:0");
    EXPECT_EQ(corekit::readIniValue(main, "nullDC_plugins", "Current_maple0_0"), "drkMapleDevices_Win32.dll:2");
    EXPECT_EQ(corekit::readIniValue(main, "nullDC_plugins", "Current_maple0_1"), "drkMapleDevices_Win32.dll:2");
    EXPECT_EQ(testfiles::read(install / "UserGamePadCfg/nullDC.cfg"), "[nullDC]\n");
    EXPECT_EQ(log.matching("nullDC maple"),
              (std::vector<std::string>{"warning nullDC maple plugins missing (XMaple/drkMaple)",
                                        "info nullDC maple defaulted Port A -> drkMapleDevices_Win32.dll:0 (was broken/empty)"}));
}

// A ROM path with a newline is refused, so the image entry keeps its old value, and a valid Port A
// entry is kept with its own log line. The plugin files are found even though one name differs in
// letter case.
TEST(NullDcConfig, ValidPortAIsKeptAndRefusedValuesLeaveTheCopy)
{
    LogCapture log;
    const fs::path install = lmtest::makeTempDir("ndc");
    const std::string text = "[nullDC_plugins]\nCurrent_maple0_5=drkMapleDevices_Win32.dll:0\n"
                             "Current_maple0_1=XMaple_Win32.dll:3\n[ImageReader]\nDefaultImage=old.gdi\n";
    testfiles::write(install / "nullDC.cfg", text);
    testfiles::write(install / "Plugins/xmaple_win32.dll", "dll");
    testfiles::write(install / "Plugins/drkMapleDevices_Win32.dll", "dll");

    NullDcConfig(install, kPad).hardenNullDcConfig("/roms/Bad\nName.gdi", 1);

    EXPECT_EQ(corekit::readIniValue(install / "nullDC.cfg", "ImageReader", "DefaultImage"), "old.gdi");
    EXPECT_EQ(corekit::readIniValue(install / "nullDC.cfg", "nullDC_plugins", "Current_maple0_5"),
              "drkMapleDevices_Win32.dll:0");
    EXPECT_EQ(log.matching("nullDC maple"),
              std::vector<std::string>{"info nullDC maple keep user Port A: drkMapleDevices_Win32.dll:0"});
}

TEST(NullDcConfig, MissingGdiTracksAreReportedAndNothingElseChanges)
{
    LogCapture log;
    const fs::path install = lmtest::makeTempDir("ndc");
    testfiles::write(install / "nullDC.cfg", "[nullDC]\n");
    const fs::path roms = lmtest::makeTempDir("roms");
    testfiles::write(roms / "track01.bin", "data");
    testfiles::write(roms / "TRACK02.RAW", "data");
    // TRACK02.RAW satisfies track02.raw, so the lookup ignores letter case, and the backslash in
    // track 5's name is read as a separator under the GDI's folder.
    const std::string gdi = "3\r\n"
                            "1 0 4 2352 \"track01.bin\" 0\r\n"
                            "2 600 0 2352 \"track02.raw\" 0\r\n"
                            "3 45000 4 2352 \"track03.bin\" 0\r\n"
                            "4 45000 4 2352 track04.bin 0\r\n"
                            "5 45000 4 2352 \"sub dir\\track05.bin\" 0\r\n";
    testfiles::write(roms / "Game.gdi", gdi);

    NullDcConfig(install, kPad).hardenNullDcConfig((roms / "Game.gdi").string(), 1);

    // Each warning names the missing track's full path and the GDI file it came from.
    EXPECT_EQ(log.matching("GDI track missing"),
              (std::vector<std::string>{
                  "warning nullDC GDI track missing: " + (roms / "track03.bin").string() + " (from Game.gdi)",
                  "warning nullDC GDI track missing: " + (roms / "sub dir/track05.bin").string() +
                      " (from Game.gdi)"}));
    EXPECT_EQ(testfiles::read(roms / "Game.gdi"), gdi);
}

} // namespace
