/*
 * Checks how the bundled DuckStation emulator is prepared under the install folder, and the later
 * edits to its settings file. On the first run the core tree is copied from the program folder,
 * and an empty portable marker, VC runtime DLLs, BIOS images and a settings template are added.
 * Later runs copy again only when the core has changed, and they keep the user's settings, saves
 * and BIOS. The fixture builds a fresh program folder and install folder for each test. Each call
 * goes through a new DuckStationSetup, so a second run sees only what is on disk. LogCapture
 * checks which lines were logged and how many times. The parameterised cases give
 * ensureGpuAndPadSettings a settings file and compare the bytes before and after.
 */
#include "emulator/duckstationsetup.h"

#include "logcapture.h"
#include "tempenv.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The core must contain this executable; the failure test removes it to make preparation stop
// before anything is created.
const char *kExe = DuckStationSetup::kExecutableName;

// A program folder with a DuckStation core and a PS install folder with its BIOS files.
class DuckStationFixture : public ::testing::Test
{
protected:
    // Each runtime DLL has one source: MSVCP140 is inside the core and VCRUNTIME140 is at the
    // program folder root. BIOS holds two images and a text file, and the expectations take only
    // the images into the copy.
    void SetUp() override
    {
        program = lmtest::makeTempDir("program");
        install = lmtest::makeTempDir("install");
        core = program / "cores/ps/duckstation";
        testfiles::write(core / kExe, "core v1");
        testfiles::write(core / "resources/shaders/a.glsl", "shader");
        testfiles::write(core / "MSVCP140.dll", "runtime from core");
        testfiles::write(program / "VCRUNTIME140.dll", "runtime from program");
        testfiles::write(install / "BIOS/scph1001.BIN", "bios");
        testfiles::write(install / "BIOS/scph7502.rom", "bios2");
        testfiles::write(install / "BIOS/readme.txt", "text");
    }

    // A new object for every run, so nothing carries over in memory between two
    // installBundledEmulator calls.
    DuckStationSetup setup() const { return DuckStationSetup(program, install); }
    // The prepared emulator lives here, and its BIOS folder is the lowercase bios below it.
    fs::path copy() const { return install / "DuckStation"; }

    fs::path program, install, core;
};

TEST_F(DuckStationFixture, FirstLaunchPreparesTheWholeCopy)
{
    LogCapture log;
    ASSERT_TRUE(setup().installBundledEmulator());

    EXPECT_EQ(testfiles::read(copy() / kExe), "core v1");
    EXPECT_EQ(testfiles::read(copy() / "resources/shaders/a.glsl"), "shader");
    EXPECT_TRUE(fs::exists(copy() / "portable.txt"));
    // The portable marker is expected to be an empty file.
    EXPECT_EQ(fs::file_size(copy() / "portable.txt"), 0u);
    EXPECT_EQ(testfiles::read(copy() / "MSVCP140.dll"), "runtime from core");
    EXPECT_EQ(testfiles::read(copy() / "VCRUNTIME140.dll"), "runtime from program");
    // No source holds CONCRT140, so the copy must not get one.
    EXPECT_FALSE(fs::exists(copy() / "CONCRT140.dll"));
    EXPECT_EQ(testfiles::read(copy() / "bios/scph1001.BIN"), "bios");
    EXPECT_EQ(testfiles::read(copy() / "bios/scph7502.rom"), "bios2");
    EXPECT_FALSE(fs::exists(copy() / "bios/readme.txt"));
    EXPECT_EQ(log.matching("updated DuckStation PS core"),
              std::vector<std::string>{"info updated DuckStation PS core. path: " + copy().string()});
    // The core's own runtime came with the tree; the program folder's one is added.
    EXPECT_EQ(log.matching("ensured VC runtime"),
              std::vector<std::string>{"info ensured VC runtime " + (copy() / "VCRUNTIME140.dll").string()});

    // The settings file is the compiled-in template, byte for byte.
    const std::string settings = testfiles::read(copy() / "settings.ini");
    // Three parent_path steps up from the test data folder reach the source root that holds src/.
    // For example, root/a/b/data becomes root.
    const fs::path source = fs::path(LM_TEST_DATA_DIR).parent_path().parent_path().parent_path();
    EXPECT_EQ(settings, testfiles::read(source / "src/emulator/data/duckstation-settings.ini"));
    // Pinning the size and the anchors below means any edit to the template must also be made
    // here.
    EXPECT_EQ(settings.size(), 2692u);
    EXPECT_TRUE(settings.starts_with("[AutoUpdater]\nCheckAtStartup = false\n\n[BIOS]\n"));
    EXPECT_NE(settings.find("\n\n[GPU]\nRenderer = D3D11\nResolutionScale = 1\n\n[Hotkeys]\n"), std::string::npos);
    EXPECT_NE(settings.find("[Pad1]\nType = AnalogController\nUp = Keyboard/UpArrow\nUp = SDL-0/DPadUp\n"),
              std::string::npos);
    EXPECT_NE(settings.find("RLeft = SDL-0/-RightX\nAnalog = SDL-0/Guide\nLargeMotor = SDL-0/LargeMotor\n"
                            "SmallMotor = SDL-0/SmallMotor\n\n[Pad2]\n"),
              std::string::npos);
    // The template already ends with the enabled second-pad block, so the later edit finds nothing
    // to change in a fresh copy.
    EXPECT_TRUE(settings.ends_with(std::string("\n\n") + DuckStationSetup::secondPadBlock()));
}

// The second run uses an unchanged core, so the tree is not copied again. Only files that are
// gone, or a runtime DLL whose content differs from the core's, are written.
TEST_F(DuckStationFixture, EqualCoreCopiesNothingButSuppliesWhatIsMissing)
{
    ASSERT_TRUE(setup().installBundledEmulator());
    testfiles::write(copy() / "resources/shaders/a.glsl", "user changed");
    fs::remove(copy() / "portable.txt");
    fs::remove(copy() / "bios/scph7502.rom");
    // The runtime DLL now differs from the core's, so the ensure step writes it again and logs it
    // once.
    testfiles::write(copy() / "MSVCP140.dll", "short");

    LogCapture log;
    ASSERT_TRUE(setup().installBundledEmulator());

    // There is no update line, so the core counted as equal, and the user's edited shader must
    // survive.
    EXPECT_TRUE(log.matching("updated DuckStation").empty());
    EXPECT_EQ(testfiles::read(copy() / "resources/shaders/a.glsl"), "user changed");
    EXPECT_TRUE(fs::exists(copy() / "portable.txt"));
    EXPECT_EQ(testfiles::read(copy() / "bios/scph7502.rom"), "bios2");
    EXPECT_EQ(testfiles::read(copy() / "MSVCP140.dll"), "runtime from core");
    EXPECT_EQ(log.matching("ensured VC runtime"),
              std::vector<std::string>{"info ensured VC runtime " + (copy() / "MSVCP140.dll").string()});
}

// The executable and shader change to v2, so the core tree is copied again. Settings files,
// including a differently cased one in a subfolder, extra user files and user BIOS images must
// stay.
TEST_F(DuckStationFixture, NewCoreReplacesFilesAndKeepsUserSettingsAndExtras)
{
    // This is written before the first run so that the copy contains a core settings file in a
    // subfolder that the user then edits.
    testfiles::write(core / "Sub/SETTINGS.INI", "core sub settings");
    ASSERT_TRUE(setup().installBundledEmulator());
    testfiles::write(copy() / "settings.ini", "[GPU]\nRenderer = D3D11\n");
    testfiles::write(copy() / "Sub/SETTINGS.INI", "user sub settings");
    testfiles::write(copy() / "memcards/card1.mcd", "saves");
    testfiles::write(copy() / "bios/scph1001.BIN", "user bios");
    testfiles::write(core / kExe, "core v2");
    testfiles::write(core / "resources/shaders/a.glsl", "shader v2");
    // Even a settings.ini that the core now brings does not replace the user's.
    testfiles::write(core / "settings.ini", "core settings");

    LogCapture log;
    ASSERT_TRUE(setup().installBundledEmulator());

    EXPECT_EQ(testfiles::read(copy() / kExe), "core v2");
    EXPECT_EQ(testfiles::read(copy() / "resources/shaders/a.glsl"), "shader v2");
    EXPECT_EQ(testfiles::read(copy() / "settings.ini"), "[GPU]\nRenderer = D3D11\n");
    EXPECT_EQ(testfiles::read(copy() / "Sub/SETTINGS.INI"), "user sub settings");
    EXPECT_EQ(testfiles::read(copy() / "memcards/card1.mcd"), "saves");
    EXPECT_EQ(testfiles::read(copy() / "bios/scph1001.BIN"), "user bios");
    EXPECT_EQ(log.matching("updated DuckStation PS core").size(), 1u);
}

// On the first copy, a settings.ini from the core is taken over instead of the compiled-in
// template.
TEST_F(DuckStationFixture, SettingsBroughtByTheCoreStayOnFirstCopy)
{
    testfiles::write(core / "settings.ini", "[Main]\nfrom core\n");
    ASSERT_TRUE(setup().installBundledEmulator());
    EXPECT_EQ(testfiles::read(copy() / "settings.ini"), "[Main]\nfrom core\n");
}

TEST_F(DuckStationFixture, FailuresStopThePreparation)
{
    LogCapture log;
    // Without the core executable nothing is created, not even the DuckStation folder.
    fs::remove(core / kExe);
    EXPECT_FALSE(setup().installBundledEmulator());
    EXPECT_FALSE(fs::exists(copy()));
    EXPECT_EQ(log.matching("bundled DuckStation core not found").size(), 1u);

    // A file where the copy's folder belongs cannot become a folder.
    testfiles::write(core / kExe, "core v1");
    // A plain file at install/DuckStation makes folder creation fail, which is the second failure
    // path with its own log line.
    testfiles::write(copy(), "in the way");
    EXPECT_FALSE(setup().installBundledEmulator());
    EXPECT_EQ(log.matching("create DuckStation directory failed").size(), 1u);
}

// A missing BIOS source only logs a warning; the run still succeeds and leaves an empty bios
// folder.
TEST_F(DuckStationFixture, MissingBiosFolderOnlyWarns)
{
    fs::remove_all(install / "BIOS");
    LogCapture log;
    EXPECT_TRUE(setup().installBundledEmulator());
    EXPECT_EQ(log.matching("PS BIOS directory not found").size(), 1u);
    EXPECT_TRUE(fs::is_directory(copy() / "bios"));
}

struct EditCase
{
    const char *title;
    std::string before;
    std::string after; // empty: unchanged
};

// This block replaces a second pad of type None. The expectations put it in place of the whole old
// section, including the blank line before the next section.
const std::string kPad2 = DuckStationSetup::secondPadBlock();

// Traced examples: in the CRLF case the section runs to end of file, so everything from [Pad2] on
// becomes kPad2. In the 80-byte case the Type line starts 81 bytes after the section line, so it
// is not seen. In the renderer case only the value and its line end change: the CRLF after Vulkan
// becomes LF while the other lines keep CRLF.
const EditCase kEditCases[] = {
    {"a second pad of type None gets the analog block up to the next section",
     "[Pad1]\nType = AnalogController\n\n[Pad2]\nType = None\nUp = x\n\n[Hotkeys]\nA = B\n",
     "[Pad1]\nType = AnalogController\n\n" + kPad2 + "[Hotkeys]\nA = B\n"},
    {"as the last section it is replaced to the end of the file",
     "[Main]\nA = 1\n[Pad2]\r\nType = None\r\nUp = x\r\n",
     "[Main]\nA = 1\n" + kPad2},
    {"any other controller type stays", "[Pad2]\nType = DigitalController\nUp = x\n", ""},
    {"a Type more than 80 bytes after the section is not looked at",
     "[Pad2]\n" + std::string(80, ';') + "\nType = None\n", ""},
    {"a renderer other than D3D11 is forced, other bytes stay",
     "[GPU]\r\nRenderer = Vulkan\r\nResolutionScale = 4\r\n",
     "[GPU]\r\nRenderer = D3D11\nResolutionScale = 4\r\n"},
    {"a renderer at the end of the file without a line end",
     "[GPU]\nRenderer = OpenGL", "[GPU]\nRenderer = D3D11"},
    {"a D3D11 renderer is not rewritten", "[GPU]\nRenderer = D3D11\n", ""},
    {"a Renderer more than 120 bytes after [GPU] is not touched",
     "[GPU]\n" + std::string(120, ';') + "\nRenderer = Vulkan\n", ""},
    {"without [GPU] nothing changes", "[Display]\nRenderer = Vulkan\n", ""},
};

// gtest then names each instance by its title instead of dumping the struct's bytes.
void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.title;
}

class DuckStationEditTest : public ::testing::TestWithParam<EditCase>
{
};

TEST_P(DuckStationEditTest, ForcesSecondPadAndRenderer)
{
    const EditCase &c = GetParam();
    const fs::path install = lmtest::makeTempDir("install");
    // This is the same place where installBundledEmulator leaves the file,
    // install/DuckStation/settings.ini.
    const fs::path settings = install / "DuckStation/settings.ini";
    testfiles::write(settings, c.before);
    // The write time taken before the edit; an unchanged case must not rewrite the file at all.
    const auto oldTime = testfiles::age(settings);

    // The program folder stays empty; only the install folder's settings file is used here.
    DuckStationSetup(lmtest::makeTempDir("program"), install).ensureGpuAndPadSettings();

    EXPECT_EQ(testfiles::read(settings), c.after.empty() ? c.before : c.after);
    if (c.after.empty()) {
        EXPECT_EQ(fs::last_write_time(settings), oldTime);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DuckStationEditTest, ::testing::ValuesIn(kEditCases));

TEST(DuckStationEdit, EditsAreLogged)
{
    LogCapture log;
    const fs::path install = lmtest::makeTempDir("install");
    const fs::path settings = install / "DuckStation/settings.ini";
    // The renderer value has a trailing space, and the expected log quotes the old line without
    // it.
    testfiles::write(settings, "[GPU]\nRenderer = Vulkan \n[Pad2]\nType = None\n");

    DuckStationSetup(lmtest::makeTempDir("program"), install).ensureGpuAndPadSettings();

    // Both edits are logged in this order: the pad line first, then the renderer line.
    EXPECT_EQ(log.matching("DuckStation"),
              (std::vector<std::string>{"info enabled DuckStation Pad2 (SDL-1) in " + settings.string(),
                                        "info DuckStation Renderer forced to D3D11 (was Renderer = Vulkan)"}));
}

} // namespace
