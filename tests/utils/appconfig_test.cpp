/*
 * Tests the settings store, which reads and writes one INI file. A missing file gives built-in
 * defaults, and loading repairs out-of-range or damaged values. Sensitive values are saved in
 * encoded form and plain ones read back byte for byte. snapshot returns the current settings;
 * update applies a change and then saves, returning whether the save worked, and keeps the change
 * in memory even when it fails. load rereads the file while keeping the language set for this run,
 * and loads may run while another thread saves.
 */
#include "utils/appconfig.h"

#include "corekit/iniutil.h"
#include "corekit/platform/dataprotect.h"
#include "filebytes.h"
#include "tempenv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Each call makes a fresh temporary folder, so cases never see each other's files; the content is
// written byte for byte.
fs::path writeCfg(const std::string &content)
{
    const fs::path file = lmtest::makeTempDir() / "lumora.cfg";
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

TEST(AppConfig, MissingFileGivesDefaultsAndStampsVersion)
{
    const fs::path file = lmtest::makeTempDir() / "lumora.cfg";
    AppConfig cfg(file.string());
    AppSettings want;
    want.RomPath = AppConfig::defaultRomPath();
    want.CheckUpdate = true;
    want.ShowKeyMapTips = true;
    want.W = 1440;
    want.H = 900;
    want.FirstRun = 1;
    want.AppVersion = "1.1.3";
    EXPECT_EQ(cfg.snapshot(), want);
    // Only the version is written at once; the first full save writes the rest.
    EXPECT_EQ(corekit::readIniValue(file, "Set", "AppVersion"), "1.1.3");
    EXPECT_EQ(corekit::readIniValue(file, "Set", "W", "none"), "none");
}

// Each case writes one key alone. Ranges seen: ControlMode 3 and 7 fall back to 0 while 2 is kept;
// LastMappingMode and NextLang outside their ranges become 0. W or H at or below the minimum,
// empty, or overflowing return to 1440 or 900. Leading digits are read ("1280px" gives 1280).
// CheckUpdate is false only for "0". Theme has a leading blank and no range check.
TEST(AppConfig, FixUpsAtLoad)
{
    const struct {
        const char *key;
        const char *raw;
        std::function<int(const AppSettings &)> get;
        int want;
    } cases[] = {
        {"ControlMode", "2", [](const AppSettings &s) { return s.ControlMode; }, 2},
        {"ControlMode", "3", [](const AppSettings &s) { return s.ControlMode; }, 0},
        {"ControlMode", "7", [](const AppSettings &s) { return s.ControlMode; }, 0},
        {"LastMappingMode", "3", [](const AppSettings &s) { return s.LastMappingMode; }, 0},
        {"LastMappingMode", "-1", [](const AppSettings &s) { return s.LastMappingMode; }, 0},
        {"LastMappingMode", "2", [](const AppSettings &s) { return s.LastMappingMode; }, 2},
        {"NextLang", "4", [](const AppSettings &s) { return s.NextLang; }, 0},
        {"NextLang", "-1", [](const AppSettings &s) { return s.NextLang; }, 0},
        {"NextLang", "3", [](const AppSettings &s) { return s.NextLang; }, 3},
        {"W", "200", [](const AppSettings &s) { return s.W; }, 1440},
        {"W", "201", [](const AppSettings &s) { return s.W; }, 201},
        {"W", "1280px", [](const AppSettings &s) { return s.W; }, 1280},
        {"W", "99999999999", [](const AppSettings &s) { return s.W; }, 1440},
        {"H", "100", [](const AppSettings &s) { return s.H; }, 900},
        {"H", "", [](const AppSettings &s) { return s.H; }, 900},
        {"CheckUpdate", "abc", [](const AppSettings &s) { return int(s.CheckUpdate); }, 1},
        {"CheckUpdate", "0", [](const AppSettings &s) { return int(s.CheckUpdate); }, 0},
        {"CheckUpdate", "2", [](const AppSettings &s) { return int(s.CheckUpdate); }, 1},
        {"Theme", " -2", [](const AppSettings &s) { return s.Theme; }, -2},
    };
    for (const auto &c : cases) {
        const fs::path file = writeCfg(std::string("[Set]\n") + c.key + "=" + c.raw + "\n");
        AppConfig cfg(file.string());
        EXPECT_EQ(c.get(cfg.snapshot()), c.want) << c.key << "=" << c.raw;
    }
}

TEST(AppConfig, TextListsAndDamagedValues)
{
    // The history splits on "|", drops the empty entry and keeps the first five. Values that fail
    // to decode, such as the disk serial, CPU id and the ticket with its "dp1:" tag, read as "".
    // An empty RomPath stays empty instead of taking the default.
    const fs::path file = writeCfg("[Set]\nSearchHistories=a||b|c|d|e|f|g\nDiskDriveSN=abc\n"
                                   "DiskCpuId=zz00\nRomPath=\n[User]\nTicket=dp1:00ff\nUid=" +
                                   std::string(600, 'u') + "\n");
    AppConfig cfg(file.string());
    const AppSettings s = cfg.snapshot();
    EXPECT_EQ(s.SearchHistories, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(s.DiskDriveSN, "");
    EXPECT_EQ(s.DiskCpuId, "");
    EXPECT_EQ(s.Ticket, "");
    EXPECT_EQ(s.RomPath, "");
    EXPECT_EQ(s.Uid, std::string(600, 'u')); // no length cut
}

TEST(AppConfig, SaveLoadRoundTripOfEveryKey)
{
    const fs::path file = lmtest::makeTempDir() / "lumora.cfg";
    AppConfig cfg(file.string());
    ASSERT_TRUE(cfg.update([](AppSettings &s) {
        s.RomPath = "/srv/游戏 Games";
        s.ControlMode = 2;
        s.LastMappingMode = 1;
        s.CheckUpdate = false;
        s.ShowKeyMapTips = false;
        s.Startup = true;
        s.IsTray = true;
        s.NoTipModuleDownloadOfPc = true;
        s.LeftNavFolded = true;
        s.Maximized = true;
        s.W = 1600;
        s.H = 1000;
        s.FirstRun = 3;
        s.SkipVersion = "1.2.0";
        s.LeftNavIndex = 4;
        s.Lang = 2;
        s.NextLang = 3;
        s.SearchHistories = {"mario", "魂斗罗"};
        s.LastInteriorVersion = "abc123";
        s.Theme = 2;
        s.LastDeviceId = "DEV";
        s.DiskDriveSN = "WD-123";
        s.DiskCpuId = "BFEBFBFF000906EA";
        s.ShowMode = 0;
        s.InitGamepadGuid = false;
        s.Uid = "u-1";
        s.Ticket = "secret-ticket-value";
    }));
    AppConfig again(file.string());
    // Every key survives a save and a fresh load unchanged.
    EXPECT_EQ(again.snapshot(), cfg.snapshot());

    const std::string text = readBytes(file);
    // The ticket and disk serial never appear in plain text: the serial is stored as 32 characters
    // and the ticket starts with "dp1:". The UTF-8 path is stored as is, and lines end in CR LF.
    EXPECT_EQ(text.find("secret-ticket-value"), std::string::npos);
    EXPECT_EQ(text.find("WD-123"), std::string::npos);
    EXPECT_EQ(corekit::readIniValue(file, "Set", "DiskDriveSN").size(), 32u);
    EXPECT_EQ(corekit::readIniValue(file, "User", "Ticket").rfind("dp1:", 0), 0u);
    EXPECT_NE(text.find("/srv/游戏 Games"), std::string::npos);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
}

TEST(AppConfig, PlainTicketFromEarlierInstallationIsRead)
{
    // A ticket without the "dp1:" tag is read as plain text; the next save writes it encoded, and
    // it still reads back the same.
    const fs::path file = writeCfg("[User]\r\nTicket=plain-ticket\r\n");
    AppConfig cfg(file.string());
    EXPECT_EQ(cfg.snapshot().Ticket, "plain-ticket");
    ASSERT_TRUE(cfg.save());
    EXPECT_EQ(readBytes(file).find("plain-ticket"), std::string::npos);
    EXPECT_EQ(AppConfig(file.string()).snapshot().Ticket, "plain-ticket");
}

// The game folder is the user's choice: an unusable one (an unplugged drive) is kept as stored
// through loads and saves; the window asks about it at start-up.
TEST(AppConfig, ReloadKeepsLangAndTheStoredGameFolder)
{
    const fs::path dir = lmtest::makeTempDir();
    const fs::path file = dir / "lumora.cfg";
    std::ofstream(dir / "plainfile") << "x";
    // The folder sits under a regular file, so it cannot exist and cannot be created.
    const std::string unplugged = (dir / "plainfile" / "games").string();
    std::ofstream(file) << "[Set]\nRomPath=" << unplugged << "\nLang=1\n";
    AppConfig cfg(file.string());
    EXPECT_EQ(cfg.RomPath, unplugged);
    // load rereads the file yet keeps this in-memory Lang, and never creates the missing game
    // folder.
    cfg.Lang = 2; // chosen at start-up for this run
    cfg.load();
    EXPECT_EQ(cfg.Lang, 2);
    EXPECT_EQ(cfg.RomPath, unplugged);
    ASSERT_TRUE(cfg.save());
    EXPECT_EQ(corekit::readIniValue(file, "Set", "RomPath"), unplugged);
    EXPECT_FALSE(fs::exists(dir / "games"));
}

// Values with outer blanks or enclosing quotes read back as they were saved, so "skip this
// version" keeps matching; a search entry holding "|" (the list's separator) is not stored.
TEST(AppConfig, SavedTextReadsBackUnchanged)
{
    const fs::path file = lmtest::makeTempDir() / "lumora.cfg";
    AppConfig cfg(file.string());
    ASSERT_TRUE(cfg.update([](AppSettings &s) {
        s.SkipVersion = "1.2 ";
        s.RomPath = "/srv/Games ";
        s.Uid = "'u'";
        s.SearchHistories = {"\"mario\"", " zelda", "a|b", "c "};
    }));
    const AppSettings back = AppConfig(file.string()).snapshot();
    EXPECT_EQ(back.SkipVersion, "1.2 ");
    EXPECT_EQ(back.RomPath, "/srv/Games ");
    EXPECT_EQ(back.Uid, "'u'");
    EXPECT_EQ(back.SearchHistories, (std::vector<std::string>{"\"mario\"", " zelda", "c "}));
}

TEST(AppConfig, UnwritableFileKeepsValuesAndReportsFailure)
{
    const fs::path dir = lmtest::makeTempDir();
    std::ofstream(dir / "plain") << "x";
    // The file's parent is a regular file, so saving fails; update reports false but keeps the new
    // value in memory.
    AppConfig cfg((dir / "plain" / "lumora.cfg").string());
    EXPECT_FALSE(cfg.update([](AppSettings &s) { s.Uid = "kept"; }));
    EXPECT_EQ(cfg.snapshot().Uid, "kept");
}

TEST(AppConfig, WorkerSavesSurviveConcurrentLoads)
{
    const fs::path file = lmtest::makeTempDir() / "lumora.cfg";
    AppConfig cfg(file.string());
    std::atomic<bool> done{false};
    // The worker saves 200 times while the main thread reloads in a loop. After the join, one more
    // load must see the last write, uid-199 with ticket-199.
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            cfg.update([i](AppSettings &s) {
                s.Uid = "uid-" + std::to_string(i);
                s.Ticket = "ticket-" + std::to_string(i);
            });
        done = true;
    });
    while (!done)
        cfg.load();
    worker.join();
    cfg.load();
    EXPECT_EQ(cfg.snapshot().Uid, "uid-199");
    EXPECT_EQ(cfg.snapshot().Ticket, "ticket-199");
}

} // namespace
