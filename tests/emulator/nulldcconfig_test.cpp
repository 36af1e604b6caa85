#include "emulator/nulldcconfig.h"

#include "logcapture.h"
#include "tempenv.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr int kPad = 1;
constexpr int kKeyboard = 2;

TEST(NullDcMaple, BrokenValues)
{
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
    const auto oldTime = testfiles::age(cfg);

    NullDcConfig(dir, c.mode).rewriteCfgText(cfg);

    if (c.after.empty()) {
        EXPECT_EQ(testfiles::read(cfg), c.before);
        EXPECT_EQ(fs::last_write_time(cfg), oldTime);
        EXPECT_TRUE(log.matching("sanitized").empty());
    } else {
        EXPECT_EQ(testfiles::read(cfg), c.after);
        EXPECT_EQ(log.matching("sanitized"),
                  std::vector<std::string>{"info nullDC sanitized broken maple in " + cfg.string()});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NullDcRewriteTest, ::testing::ValuesIn(kRewriteCases));

TEST(NullDcConfig, ReplaceCfgLineReplacesEveryEqualLineOnly)
{
    std::string text = "Current_maple0_5=NULL\n[other]\nCurrent_maple0_5=NULL\nCurrent_maple0_5=NULL2\n";
    EXPECT_TRUE(NullDcConfig::replaceCfgLine(text, "Current_maple0_5=", "A:0"));
    EXPECT_EQ(text, "Current_maple0_5=A:0\n[other]\nCurrent_maple0_5=A:0\nCurrent_maple0_5=NULL2\n");
    EXPECT_FALSE(NullDcConfig::replaceCfgLine(text, "Current_maple0_5=", "B:0"));
    EXPECT_FALSE(NullDcConfig::replaceCfgLine(text, "Missing=", "B:0"));
}

TEST(NullDcConfig, MissingGdiTracksAreReportedAndNothingElseChanges)
{
    LogCapture log;
    const fs::path install = lmtest::makeTempDir("ndc");
    testfiles::write(install / "nullDC.cfg", "[nullDC]\n");
    const fs::path roms = lmtest::makeTempDir("roms");
    testfiles::write(roms / "track01.bin", "data");
    testfiles::write(roms / "TRACK02.RAW", "data");
    const std::string gdi = "3\r\n"
                            "1 0 4 2352 \"track01.bin\" 0\r\n"
                            "2 600 0 2352 \"track02.raw\" 0\r\n"
                            "3 45000 4 2352 \"track03.bin\" 0\r\n"
                            "4 45000 4 2352 track04.bin 0\r\n"
                            "5 45000 4 2352 \"sub dir\\track05.bin\" 0\r\n";
    testfiles::write(roms / "Game.gdi", gdi);

    NullDcConfig(install, kPad).hardenNullDcConfig((roms / "Game.gdi").string(), 1);

    EXPECT_EQ(log.matching("GDI track missing"),
              (std::vector<std::string>{
                  "warning nullDC GDI track missing: " + (roms / "track03.bin").string() + " (from Game.gdi)",
                  "warning nullDC GDI track missing: " + (roms / "sub dir/track05.bin").string() +
                      " (from Game.gdi)"}));
    EXPECT_EQ(testfiles::read(roms / "Game.gdi"), gdi);
}

} // namespace
