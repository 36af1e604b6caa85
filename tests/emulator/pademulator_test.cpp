/*
 * Tests the pad adapters for FCEUX, Fusion and Project64. Each writes controller data from the
 * fake gamepad backend into config files named by the emulator row's key_configs JSON list.
 * PadTest installs a fresh AppConfig and the fake backend as globals and starts in gamepad mode;
 * TearDown detaches both again. The tests check which pads are written and that the rest of each
 * file survives. They also check whether InitGamepadGuid is cleared: after FCEUX clears it, a
 * second launch leaves the file alone.
 */
#include "emulator/fceuxconfig.h"
#include "emulator/fceuxpademulator.h"
#include "emulator/fusionpademulator.h"
#include "emulator/padconfigfile.h"
#include "emulator/project64pademulator.h"

#include "corekit/iniutil.h"
#include "corekit/platform/fakegamepad.h"
#include "emufixture.h"
#include "emulator/emulatorfactory.h"
#include "emulator/emulator.h"
#include "logcapture.h"
#include "utils/appconfig.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
namespace pf = corekit::platform;

namespace {

// ControlMode values stored through setMode.
constexpr int kGamepad = 1;
constexpr int kKeyboard = 2;

// A backend whose controller layer could not start.
class DeadBackend : public pf::FakeGamepadBackend {
public:
    bool available() override { return false; }
};

class PadTest : public EmuFixture {
protected:
    // The base fixture runs first so data exists. The config must be set before setMode, which
    // writes through appConfig.
    void SetUp() override
    {
        EmuFixture::SetUp();
        config = std::make_unique<AppConfig>((data / "lumora.cfg").string());
        appConfig = config.get();
        pf::setGamepadBackend(pads);
        setMode(kGamepad);
    }
    // Clears the global backend and config so a later test never sees this fixture's objects.
    void TearDown() override
    {
        pf::setGamepadBackend(nullptr);
        appConfig = nullptr;
    }

    void setMode(int mode)
    {
        appConfig->update([mode](AppSettings &s) { s.ControlMode = mode; });
    }

    // n controllers; xinput marks which are XInput pads.
    void plug(int n, bool xinput = false)
    {
        for (int i = 0; i < n; ++i) {
            pf::FakeGamepadBackend::Pad pad;
            pad.xinput = xinput;
            pad.product = static_cast<std::uint16_t>(xinput ? 0x028E : 0x1000 + plugged);
            pad.stableKey = "pad-" + std::to_string(plugged++);
            pads->plug(pad);
        }
    }

    // The instance GUIDs of the attached controllers that are not XInput pads, in order.
    std::vector<pf::Guid> nonXInputGuids()
    {
        std::vector<pf::Guid> out;
        for (const pf::ControllerInfo &c : pads->controllers()) {
            if (!c.xinput)
                out.push_back(c.instance);
        }
        return out;
    }

    // A row of the given type and id, with key_configs as the adapter's list of files to edit.
    db::Emulator padRow(int64_t id, int emuType, const std::string &keyConfigs)
    {
        db::Emulator r = row(emuType, "Pad Emu");
        r.id = id;
        r.key_configs = keyConfigs;
        return r;
    }

    // A path inside the install folder that EmulatorUtil derives from the row's type and name.
    fs::path file(const db::Emulator &r, const std::string &name)
    {
        return fs::path(EmulatorUtil::getEmulatorDir(static_cast<int>(r.emu_type), r.name)) / name;
    }

    std::shared_ptr<pf::FakeGamepadBackend> pads = std::make_shared<pf::FakeGamepadBackend>();
    std::unique_ptr<AppConfig> config;
    int plugged = 0;
};

const std::string kFceuxItems = R"([{"defaultsource":null,"source":"fceux.cfg","target":"FCEUX.CFG"}])";

// GamePadConfig holds 40 records of 84 bytes, 10 per pad, with a 16-byte GUID at offset 20 of each
// record. Only pads one and two, records 0 to 19, receive the two non-XInput GUIDs. data1 is
// stored little-endian from the record's offset, data2 and data3 likewise, then data4's eight
// bytes. For example, record 12 belongs to pad two, and its GUID starts at 12*84+20 = 1028.
TEST_F(PadTest, FceuxWritesTheGuidsOfPadsOneAndTwoOnce)
{
    const db::Emulator r = padRow(1250001, 125, kFceuxItems);
    const fs::path cfg = file(r, "fceux.cfg");
    testfiles::write(cfg, "soundrate 48000\nfoo bar \n");
    plug(1, true); // an XInput pad is left out
    plug(2);
    FceuxPadEmulator adapter(r);
    ASSERT_TRUE(adapter.onLaunchBefore({}, ""));
    // A successful write clears the flag; that cleared flag is what makes the second launch below
    // a no-op.
    EXPECT_FALSE(appConfig->snapshot().InitGamepadGuid);

    const std::string text = testfiles::read(cfg);
    // Unknown lines survive verbatim, trailing blank included, each still on its own line.
    EXPECT_NE(text.find("\nsoundrate 48000\n"), std::string::npos);
    EXPECT_NE(text.find("\nfoo bar \n"), std::string::npos);
    FceuxConfig written;
    FceuxConfigMap map;
    ASSERT_TRUE(written.load(map, cfg));
    const std::vector<std::uint8_t> &bytes = written.find("GamePadConfig")->bytes;
    const std::vector<std::uint8_t> defaults = FceuxConfig().find("GamePadConfig")->bytes;
    const std::vector<pf::Guid> guids = nonXInputGuids();
    ASSERT_EQ(guids.size(), 2u);
    for (std::size_t record = 0; record < 40; ++record) {
        const std::size_t pad = record / 10;
        const std::size_t at = record * 84 + 20;
        if (pad < 2) {
            const pf::Guid &g = guids[pad];
            EXPECT_EQ(bytes[at], g.data1 & 0xFF) << record;
            EXPECT_EQ(bytes[at + 3], g.data1 >> 24) << record;
            EXPECT_EQ(bytes[at + 4], g.data2 & 0xFF) << record;
            EXPECT_EQ(bytes[at + 7], g.data3 >> 8) << record;
            EXPECT_TRUE(std::equal(g.data4.begin(), g.data4.end(), bytes.begin() + at + 8)) << record;
        }
        // Everything but the GUID bytes of pads 1 and 2 is as before.
        for (std::size_t i = 0; i < 84; ++i) {
            // Bytes 20..35 of the first 20 records are the only ones allowed to differ from a
            // default FceuxConfig.
            const bool guidByte = pad < 2 && i >= 20 && i < 36;
            if (!guidByte) {
                ASSERT_EQ(bytes[record * 84 + i], defaults[record * 84 + i]) << record << "/" << i;
            }
        }
    }

    // The second launch leaves the file alone.
    testfiles::write(cfg, "x 1\n");
    EXPECT_TRUE(adapter.onLaunchBefore({}, ""));
    EXPECT_EQ(testfiles::read(cfg), "x 1\n");
}

// None of these cases writes the file or clears the flag. Keyboard mode, failed enumeration, an
// empty list, a target outside the install folder and an unwritable target all still return true.
// Only key_configs that is not a JSON list fails the launch.
TEST_F(PadTest, FceuxWritesNothingAndKeepsTheFlag)
{
    const struct
    {
        const char *title;
        int mode;
        std::string items;
        bool deadBackend;
        bool result;
    } cases[] = {
        {"keyboard mode", kKeyboard, kFceuxItems, false, true},
        {"failed enumeration", kGamepad, kFceuxItems, true, true},
        {"empty list", kGamepad, "[]", false, true},
        {"target outside the install folder", kGamepad, R"([{"source":"a","target":"../../fceux.cfg"}])", false, true},
        {"the file cannot be written", kGamepad, R"([{"source":"a","target":"blocker/fceux.cfg"}])", false, true},
        {"not a list", kGamepad, "{}", false, false},
        {"not JSON", kGamepad, "[", false, false},
    };
    for (const auto &c : cases) {
        const db::Emulator r = padRow(1250001, 125, c.items);
        // "blocker" is a file, so "blocker/fceux.cfg" cannot be created.
        testfiles::write(file(r, "blocker"), "a file, not a folder");
        testfiles::write(file(r, "fceux.cfg"), "x 1\n");
        setMode(c.mode);
        // Pads are plugged into the fake backend even when the dead backend is the one installed.
        pf::setGamepadBackend(c.deadBackend ? std::make_shared<DeadBackend>() : pads);
        plug(1);
        EXPECT_EQ(FceuxPadEmulator(r).onLaunchBefore({}, ""), c.result) << c.title;
        EXPECT_EQ(testfiles::read(file(r, "fceux.cfg")), "x 1\n") << c.title;
        EXPECT_TRUE(appConfig->snapshot().InitGamepadGuid) << c.title;
    }
}

// With the config absent, the full default file is written under the item's target name, and the
// flag is cleared as after any write.
TEST_F(PadTest, FceuxMissingFileGetsTheDefaults)
{
    const db::Emulator r = padRow(1250001, 125, kFceuxItems);
    fs::create_directories(file(r, ""));
    ASSERT_TRUE(FceuxPadEmulator(r).onLaunchBefore({}, ""));
    const std::string text = testfiles::read(file(r, "FCEUX.CFG"));
    EXPECT_TRUE(text.starts_with("!version 1\n"));
    EXPECT_NE(text.find("\n\"eoptions\" 1261569\n"), std::string::npos);
    EXPECT_FALSE(appConfig->snapshot().InitGamepadGuid);
}

// Joystick k gets k+1 when at least k controllers are attached, else 0, and at most four keys are
// set, so five pads give 2..5. XInput pads count here. Keyboard mode writes none of the keys, so
// each reads as the "-" default. Other sections keep their values.
TEST_F(PadTest, FusionMarksOneJoystickPerController)
{
    const struct
    {
        int mode;
        int controllers;
        std::vector<std::string> using1to4; // empty: no file written
    } cases[] = {
        {kGamepad, 2, {"2", "3", "0", "0"}},
        {kGamepad, 0, {"0", "0", "0", "0"}},
        {kGamepad, 5, {"2", "3", "4", "5"}},
        {kKeyboard, 2, {}},
    };
    for (const auto &c : cases) {
        // A fresh backend per case, since plugged pads would otherwise accumulate.
        pads = std::make_shared<pf::FakeGamepadBackend>();
        pf::setGamepadBackend(pads);
        plug(c.controllers, true); // XInput pads count here
        setMode(c.mode);
        const db::Emulator r = padRow(1220001, 122, R"([{"source":"Fusion.ini","target":"Fusion.ini"}])");
        const fs::path ini = file(r, "Fusion.ini");
        testfiles::write(ini, "[Main]\nkeep=1\n");
        ASSERT_TRUE(FusionPadEmulator(r).onLaunchBefore({}, ""));
        for (int k = 1; k <= 4; ++k) {
            const std::string key = "Joystick" + std::to_string(k) + "Using";
            const std::string expected = c.using1to4.empty() ? "-" : c.using1to4[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(corekit::readIniValue(ini, "", key, "-"), expected) << c.controllers << " " << key;
        }
        EXPECT_EQ(corekit::readIniValue(ini, "Main", "keep"), "1");
    }
}

// Hints go into a [Default] section with CRLF line ends, chosen by words in the game name, matched
// case-sensitively. The first two names give one key set and the third gives another; a name
// matching both gets both, in order. "paper mario" and "Zelda" leave the file empty. ViRefreshRate
// is 2200 and the other keys are 1. Keyboard mode shows the hints are written without pad data.
TEST_F(PadTest, Project64HintsByGameFamily)
{
    const struct
    {
        const char *name;
        std::vector<const char *> keys; // written with their values, in "Default"
    } cases[] = {
        {"Paper Mario 64", {"R4300i Core", "Counter Factor", "RDRAM Size", "Clear Frame"}},
        {"纸片马里奥", {"R4300i Core", "Counter Factor", "RDRAM Size", "Clear Frame"}},
        {"任天堂全明星大乱斗", {"R4300i Core", "Counter Factor", "Use TLB", "ViRefreshRate"}},
        {"Paper Mario vs SmashBrother",
         {"R4300i Core", "Counter Factor", "RDRAM Size", "Clear Frame", "Use TLB", "ViRefreshRate"}},
        {"paper mario", {}},
        {"Zelda", {}},
    };
    setMode(kKeyboard);
    plug(2);
    for (const auto &c : cases) {
        const db::Emulator r = padRow(1300001, 130, R"([{"source":"p.cfg","target":"Config/Project64.cfg"}])");
        const fs::path cfg = file(r, "Config/Project64.cfg");
        testfiles::write(cfg, "");
        db::Game game;
        game.name = c.name;
        ASSERT_TRUE(Project64PadEmulator(r).onLaunchBefore(game, ""));
        std::string expected;
        if (!c.keys.empty())
            expected = "[Default]\r\n";
        for (const char *key : c.keys)
            expected += std::string(key) + "=" + (std::string(key) == "ViRefreshRate" ? "2200" : "1") + "\r\n";
        EXPECT_EQ(testfiles::read(cfg), expected) << c.name;
    }
}

// The first four pads get GUID lines in sections 0..3, XInput pads included, replacing section 3's
// old value. The fifth pad's section 4 keeps its existing GUID.
TEST_F(PadTest, Project64ControllerSectionsForTheFirstFourPads)
{
    plug(5, true);
    const db::Emulator r = padRow(1300001, 130, R"([{"source":"p.cfg","target":"Project64.cfg"}])");
    const fs::path cfg = file(r, "Project64.cfg");
    testfiles::write(cfg, "[DirectInput-Controller 3]\nGUID=old\n[DirectInput-Controller 4]\nGUID=stays\n");
    ASSERT_TRUE(Project64PadEmulator(r).onLaunchBefore({}, ""));
    const std::vector<pf::ControllerInfo> controllers = pads->controllers();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corekit::readIniValue(cfg, "DirectInput-Controller " + std::to_string(i), "GUID"),
                  padGuidText(controllers[static_cast<std::size_t>(i)].instance));
    }
    EXPECT_EQ(corekit::readIniValue(cfg, "DirectInput-Controller 4", "GUID"), "stays");
}

TEST(PadGuidText, UpperCaseWithoutBraces)
{
    const pf::Guid guid{0x1234ABCD, 0xEF, 0x11, {0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}};
    // data2 and data3 are zero-padded to four digits, and data4 splits into groups of two bytes
    // and six bytes.
    EXPECT_EQ(padGuidText(guid), "1234ABCD-00EF-0011-2233-445566778899");
}

// Three rows that differ only in id each yield an adapter. Given an empty list, each adapter
// returns true and logs its own warning, three in all.
TEST_F(PadTest, EmptyListSkipsEveryPadAdapterWithAWarning)
{
    LogCapture log;
    for (int64_t id : {1250001, 1220001, 1300001}) {
        const db::Emulator r = padRow(id, 125, "[]");
        const auto adapter = createEmulator(r);
        ASSERT_NE(adapter, nullptr);
        EXPECT_TRUE(adapter->onLaunchBefore({}, "")) << id;
    }
    EXPECT_EQ(log.matching("warning key_configs empty").size(), 3u);
}

} // namespace
