// Copying the user's configuration in and out around a run (ROM "Zelda.nes" throughout).
#include "corekit/platform/knownfolders.h"
#include "corekit/platform/registry.h"
#include "emufixture.h"
#include "emulator/emulator.h"
#include "emulator/emulatorfactory.h"
#include "logcapture.h"

namespace fs = std::filesystem;
using testfiles::read;
using testfiles::write;

namespace {

// Only the stem "Zelda" shows up in the expected results: it replaces the tilde in item paths, as
// in cfg/~.cfg becoming cfg/Zelda.cfg.
const std::string kRom = "/roms/Zelda.nes";

// Each test gets emulator row 125 with its install folder already created and the Documents folder
// resolved, so expected paths can be built from E and D.
class ConfigCopyTest : public EmuFixture {
protected:
    void SetUp() override
    {
        EmuFixture::SetUp();
        emu = row(125, "Nes Emu");
        // Every source and target below is spelled relative to this folder, which EmulatorUtil
        // derives from the row's id and name.
        E = fs::path(EmulatorUtil::getEmulatorDir(125, emu.name));
        fs::create_directories(E);
        D = corekit::platform::documentsFolder();
    }

    // Puts both JSON lists on the row and builds a fresh adapter from it, so each call sees only
    // the lists given. An empty set list is the default, and the tests show an empty pair of lists
    // is accepted.
    std::shared_ptr<Emulator> adapter(const std::string &keyConfigs, const std::string &setConfigs = "")
    {
        emu.key_configs = keyConfigs;
        emu.set_configs = setConfigs;
        return createEmulator(emu);
    }

    db::Emulator emu;
    fs::path E; // install folder
    fs::path D; // Documents
};

// A single row of the resolve table. Mode 1 resolves sources under UserGamePadCfg and mode 2 under
// UserKeyBoardCfg. exportFlag chooses the copy direction, but source stays the user-side path and
// target stays the live path in both directions.
struct ResolveCase {
    const char *title;
    ConfigCopyItem item;
    std::string stem;
    bool exportFlag;
    int mode;
    std::string source; // "{E}" install folder, "{D}" Documents; empty: the item is skipped
    // Uses the same placeholders, or a registry key with backslashes when the item is a reg file.
    std::string target;
};

// Rules pinned by the cases. On import the stem replaces the tilde, and the default is used when
// no per-game user copy exists. On export the per-game name is used even when a default exists.
// With no stem, the default's file name, without its own folder (d/def.cfg gives cfg/def.cfg), is
// used in both directions. A tilde that appears on one side only is kept as a literal on the side
// that is not looked up. Paths that escape their folder, absolute targets, a misplaced dollar, and
// reg-versus-key mismatches all make the item unused.
const ResolveCase kResolveCases[] = {
    {"per-game copy in", {std::nullopt, "cfg/~.cfg", "cfg/~.cfg"}, "Zelda", false, 1,
     "{E}/UserGamePadCfg/cfg/Zelda.cfg", "{E}/cfg/Zelda.cfg"},
    {"per-game copy out", {std::nullopt, "cfg/~.cfg", "cfg/~.cfg"}, "Zelda", true, 1,
     "{E}/UserGamePadCfg/cfg/Zelda.cfg", "{E}/cfg/Zelda.cfg"},
    {"missing per-game copy falls back to the default", {"default.cfg", "cfg/~.cfg", "cfg/~.cfg"}, "Zelda", false, 1,
     "{E}/UserGamePadCfg/cfg/default.cfg", "{E}/cfg/default.cfg"},
    {"the export after a default makes the per-game copy", {"default.cfg", "cfg/~.cfg", "cfg/~.cfg"}, "Zelda", true,
     1, "{E}/UserGamePadCfg/cfg/Zelda.cfg", "{E}/cfg/Zelda.cfg"},
    {"keyboard mode uses the keyboard folder", {std::nullopt, "k.cfg", "k.cfg"}, "Zelda", false, 2,
     "{E}/UserKeyBoardCfg/k.cfg", "{E}/k.cfg"},
    {"backslashes of the package become separators", {std::nullopt, "cfg\\~.cfg", "sub\\cfg\\~.cfg"}, "Zelda",
     false, 1, "{E}/UserGamePadCfg/cfg/Zelda.cfg", "{E}/sub/cfg/Zelda.cfg"},
    {"stem in the source only: skipped on import", {std::nullopt, "cfg/~.cfg", "cfg/live.cfg"}, "Zelda", false, 1,
     "", ""},
    {"stem in the source only: export keeps a literal tilde", {std::nullopt, "cfg/~.cfg", "cfg/live.cfg"}, "Zelda",
     true, 1, "{E}/UserGamePadCfg/cfg/~.cfg", "{E}/cfg/live.cfg"},
    {"stem in the target only: import keeps a literal tilde", {std::nullopt, "x.cfg", "cfg/~.cfg"}, "Zelda", false,
     1, "{E}/UserGamePadCfg/x.cfg", "{E}/cfg/~.cfg"},
    {"stem in the target only: skipped on export", {std::nullopt, "x.cfg", "cfg/~.cfg"}, "Zelda", true, 1, "", ""},
    {"no ROM and no default: skipped", {std::nullopt, "cfg/~.cfg", "cfg/~.cfg"}, "", false, 1, "", ""},
    {"no ROM with a default: the default both ways", {"d/def.cfg", "cfg/~.cfg", "cfg/~.cfg"}, "", true, 1,
     "{E}/UserGamePadCfg/cfg/def.cfg", "{E}/cfg/def.cfg"},
    {"dollar is the Documents folder", {std::nullopt, "x.ini", "$\\MyGames\\x.ini"}, "Zelda", false, 1,
     "{E}/UserGamePadCfg/x.ini", "{D}/MyGames/x.ini"},
    {"a reg file and its key", {std::nullopt, "pad.reg", "HKEY_CURRENT_USER/Software/Emu"}, "Zelda", false, 2,
     "{E}/UserKeyBoardCfg/pad.reg", "HKEY_CURRENT_USER\\Software\\Emu"},
    {"REG in capitals is a reg file", {std::nullopt, "PAD.REG", "HKEY_CURRENT_USER/Software/Emu"}, "Zelda", true, 1,
     "{E}/UserGamePadCfg/PAD.REG", "HKEY_CURRENT_USER\\Software\\Emu"},
    {"a key for a file that is no reg file: skipped", {std::nullopt, "pad.regx", "HKEY_CURRENT_USER/Software/Emu"},
     "Zelda", false, 1, "", ""},
    {"a reg file for a file target: skipped", {std::nullopt, "pad.reg", "pad.reg"}, "Zelda", false, 1, "", ""},
    {"a target leaving the install folder: skipped", {std::nullopt, "x.cfg", "../../escape.cfg"}, "Zelda", false, 1,
     "", ""},
    {"an absolute target: skipped", {std::nullopt, "x.cfg", "/etc/x.cfg"}, "Zelda", false, 1, "", ""},
    {"a source leaving the user folder's tree: skipped", {std::nullopt, "../../../x.cfg", "x.cfg"}, "Zelda", true, 1,
     "", ""},
    {"dollar in the middle of a target: skipped", {std::nullopt, "x.cfg", "cfg/$/x.cfg"}, "Zelda", false, 1, "", ""},
    {"dollar in a source: skipped", {std::nullopt, "$/x.cfg", "x.cfg"}, "Zelda", false, 1, "", ""},
};

// gtest finds this overload through argument-dependent lookup and names each parameterised case by
// its title instead of dumping the struct's bytes.
void PrintTo(const ResolveCase &c, std::ostream *os) { *os << c.title; }

// Mixing the fixture with the parameter interface gives every table row its own fresh folders and
// adapter.
class ResolveTable : public ConfigCopyTest, public testing::WithParamInterface<ResolveCase> {};

// Replaces the first "{E}" and the first "{D}". The 3 is the length of each mark. For example,
// "{D}/MyGames/x.ini" becomes D's text followed by "/MyGames/x.ini". Each case holds at most one
// mark per field.
std::string expand(std::string text, const fs::path &E, const fs::path &D)
{
    for (const auto &[mark, value] : {std::pair{"{E}", E.string()}, std::pair{"{D}", D.string()}}) {
        const auto pos = text.find(mark);
        if (pos != std::string::npos)
            text.replace(pos, 3, value);
    }
    return text;
}

TEST_P(ResolveTable, SourceAndTarget)
{
    const ResolveCase &c = GetParam();
    ConfigCopyItem item = c.item;
    // resolveConfigItem rewrites item in place and returns whether it should be copied. An empty
    // expected source encodes false. No lists are needed because only the resolution is tested.
    const bool used = adapter("")->resolveConfigItem(item, c.stem, E.string(), c.exportFlag, c.mode);
    // ASSERT stops the test here, so the field checks never run on an item the code declined.
    ASSERT_EQ(used, !c.source.empty());
    if (used) {
        EXPECT_EQ(item.source, expand(c.source, E, D));
        EXPECT_EQ(item.target, expand(c.target, E, D));
    }
}

INSTANTIATE_TEST_SUITE_P(Items, ResolveTable, testing::ValuesIn(kResolveCases));

// A single per-game item with a default. The copy tests use it to show when the default is chosen.
const char *kZeldaItem = R"([{"defaultsource":"default.cfg","source":"cfg/~.cfg","target":"cfg/~.cfg"}])";

TEST_F(ConfigCopyTest, PerGameCopyGoesInAndComesBack)
{
    // Both user copies exist, so the import must take the per-game one, and default.cfg must never
    // reach the install folder.
    write(E / "UserGamePadCfg/cfg/Zelda.cfg", "user");
    write(E / "UserGamePadCfg/cfg/default.cfg", "default");
    const auto a = adapter(kZeldaItem);
    ASSERT_TRUE(a->onCopyConfig(kRom, false, 1));
    EXPECT_EQ(read(E / "cfg/Zelda.cfg"), "user");
    EXPECT_FALSE(fs::exists(E / "cfg/default.cfg"));

    // The emulator changes the live file, and the export carries that change back over the user
    // copy.
    write(E / "cfg/Zelda.cfg", "changed in the emulator");
    ASSERT_TRUE(a->onCopyConfig(kRom, true, 1));
    EXPECT_EQ(read(E / "UserGamePadCfg/cfg/Zelda.cfg"), "changed in the emulator");
}

TEST_F(ConfigCopyTest, DefaultIsUsedUntilThePerGameCopyExists)
{
    write(E / "UserGamePadCfg/cfg/default.cfg", "default");
    const auto a = adapter(kZeldaItem);
    LogCapture log;
    ASSERT_TRUE(a->onCopyConfig(kRom, false, 1));
    EXPECT_EQ(read(E / "cfg/default.cfg"), "default");
    // The emulator wrote no per-game file: nothing to take back.
    ASSERT_TRUE(a->onCopyConfig(kRom, true, 1));
    // The export looks for the per-game live file even though the import used the default. Its
    // absence is logged once and is not a failure.
    EXPECT_EQ(log.matching("source not exist. " + (E / "cfg/Zelda.cfg").string()).size(), 1u);
    // It did: the export creates the per-game copy, and the folder it needs.
    fs::remove_all(E / "UserGamePadCfg/cfg");
    // The user cfg folder was just removed, so this export shows that missing parent folders are
    // created.
    write(E / "cfg/Zelda.cfg", "per game");
    ASSERT_TRUE(a->onCopyConfig(kRom, true, 1));
    EXPECT_EQ(read(E / "UserGamePadCfg/cfg/Zelda.cfg"), "per game");
}

TEST_F(ConfigCopyTest, DollarTargetIsCopiedIntoDocuments)
{
    write(E / "UserGamePadCfg/x.ini", "ini");
    // The leading dollar stands for Documents and the backslashes become separators, so the file
    // lands in D/MyGames/x.ini.
    ASSERT_TRUE(adapter(R"([{"source":"x.ini","target":"$\\MyGames\\x.ini"}])")->onCopyConfig(kRom, false, 1));
    EXPECT_EQ(read(D / "MyGames/x.ini"), "ini");
}

TEST_F(ConfigCopyTest, UserFoldersAreSeededOnceFromThePackageDefaults)
{
    // The package spells the folders in another case; they are the same folders.
    write(E / "KeyboardCfg/k.cfg", "package keys");
    write(E / "GamepadCfg/p.cfg", "package pad");
    const auto a = adapter(R"([{"source":"k.cfg","target":"k.cfg"}])");
    // A mode 2 import seeds both user folders from the package folders, even though the list names
    // only the keyboard item.
    ASSERT_TRUE(a->onCopyConfig(kRom, false, 2));
    EXPECT_EQ(read(E / "UserKeyBoardCfg/k.cfg"), "package keys");
    EXPECT_EQ(read(E / "UserGamePadCfg/p.cfg"), "package pad");
    EXPECT_EQ(read(E / "k.cfg"), "package keys");

    write(E / "k.cfg", "user keys");
    ASSERT_TRUE(a->onCopyConfig(kRom, true, 2));
    // After the user folder has been seeded, a changed package file no longer reaches it, so the
    // next import brings back the exported "user keys".
    write(E / "KeyboardCfg/k.cfg", "new package keys");
    ASSERT_TRUE(a->onCopyConfig(kRom, false, 2));
    EXPECT_EQ(read(E / "UserKeyBoardCfg/k.cfg"), "user keys");
    EXPECT_EQ(read(E / "k.cfg"), "user keys");
}

TEST_F(ConfigCopyTest, ListsAreReadTogetherAndRepeatsCopiedOnce)
{
    write(E / "UserGamePadCfg/a.cfg", "a");
    const char *item = R"([{"source":"a.cfg","target":"a.cfg"}])";
    LogCapture log;
    // The same item sits in both lists. The lists are merged and repeats dropped, so exactly one
    // "copy config" line is logged.
    ASSERT_TRUE(adapter(item, item)->onCopyConfig(kRom, false, 1));
    EXPECT_EQ(log.matching("copy config").size(), 1u);
    EXPECT_TRUE(adapter("", "")->onCopyConfig(kRom, false, 1));
}

TEST_F(ConfigCopyTest, UnreadableListsFailBeforeCopyingAnything)
{
    write(E / "UserGamePadCfg/a.cfg", "a");
    // "{}" is no array and "x" is no JSON. Either bad list fails the whole call with one log line,
    // and the valid key list's a.cfg is never copied.
    for (const auto &[key, set] : {std::pair{"{}", ""}, std::pair{R"([{"source":"a.cfg","target":"a.cfg"}])", "x"}}) {
        LogCapture log;
        EXPECT_FALSE(adapter(key, set)->onCopyConfig(kRom, false, 1));
        EXPECT_EQ(log.matching("onCopyConfig parse failed: ").size(), 1u);
        EXPECT_FALSE(fs::exists(E / "a.cfg"));
    }
}

TEST_F(ConfigCopyTest, RegistryItemGoesOutToItsFileAndBackIn)
{
    // The registry is backed by a file in the test's data folder, so setValue and getValue below
    // act on that file. A return of 0 means success.
    corekit::platform::setRegistryFile(data / "registry.reg");
    auto &reg = corekit::platform::registry();
    const std::string key = "HKEY_CURRENT_USER\\Software\\Emu";
    ASSERT_EQ(reg.setValue(key + "\\Pad", "Button1", corekit::platform::RegValue::fromString("A")), 0);
    const auto a = adapter(R"([{"source":"pad.reg","target":"HKEY_CURRENT_USER/Software/Emu"}])");

    // A mode 2 export writes the item's key into UserKeyBoardCfg/pad.reg.
    ASSERT_TRUE(a->onCopyConfig(kRom, true, 2));
    ASSERT_TRUE(fs::exists(E / "UserKeyBoardCfg/pad.reg"));
    // The key is deleted before the import, so the value read back can only have come from
    // pad.reg.
    ASSERT_EQ(reg.deleteKey(key), 0);
    ASSERT_TRUE(a->onCopyConfig(kRom, false, 2));
    corekit::platform::RegValue value;
    ASSERT_EQ(reg.getValue(key + "\\Pad", "Button1", value), 0);
    EXPECT_EQ(value.toString(), "A");

    // A file that reaches outside the item's key changes nothing.
    write(E / "UserKeyBoardCfg/pad.reg",
          "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"x\"=\"1\"\r\n");
    LogCapture log;
    // The call still succeeds, but the out-of-key import is refused and logged once.
    ASSERT_TRUE(a->onCopyConfig(kRom, false, 2));
    EXPECT_FALSE(reg.keyExists("HKEY_CURRENT_USER\\Software\\Other"));
    EXPECT_EQ(log.matching("import reg failed").size(), 1u);
}

} // namespace
