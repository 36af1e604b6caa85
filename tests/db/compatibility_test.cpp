// Taking over an earlier installation: registry location, settings file, downloaded and
// imported games, and the once-only mark.
#include "corekit/platform/registry.h"
#include "dbfixture.h"
#include "db/compatibility.h"
#include "utils/appconfig.h"

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
namespace pf = corekit::platform;

void writeFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class CompatibilityTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(DbUtil::init());
        resetLog();
        root = lmtest::makeTempDir("compat");
        pf::setRegistryFile(root / "registry.reg"); // no earlier installation registered yet
        earlier = root / "earlier";
        fs::create_directories(earlier);
        library = (root / "library").string();
        fs::create_directories(library);
        configPath = (root / "lumora.cfg").string();
        writeFile(configPath, "[Set]\nRomPath=" + library + "//\nTheme=1\nFirstRun=1\n");
        settings = std::make_unique<AppConfig>(configPath);
        appConfig = settings.get();
    }
    void TearDown() override { appConfig = nullptr; }

    // Starts the captured log afresh.
    void resetLog()
    {
        sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        sink->set_pattern("%l %v");
        auto logger = std::make_shared<spdlog::logger>("test", sink);
        logger->set_level(spdlog::level::debug);
        spdlog::set_default_logger(logger);
    }

    // The earlier installer's registry value, with the folder written without a final separator.
    void registerEarlierFolder()
    {
        pf::registry().setValue("HKEY_LOCAL_MACHINE\\" + earlierInstallRegistryKey(), "InstallLocation",
                                pf::RegValue::fromString(earlier.string()));
    }

    // The earlier database with its two tables (LocalGame only when asked for).
    void makeEarlierDb(const std::string &gameRows, const std::string &localRows, bool withLocalGame = true)
    {
        const fs::path file = earlier / "database" / "lumora.db";
        fs::create_directories(file.parent_path());
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &h), SQLITE_OK);
        std::string sqlText =
            "CREATE TABLE Gameinfo (Id INTEGER PRIMARY KEY, Icon TEXT, Size TEXT, GameId TEXT, GameName TEXT, "
            "EmulatorShortName TEXT, CategoryShortName TEXT, IsPlay TEXT, IsPK TEXT, FilePath TEXT, FileName TEXT, "
            "EmulatorId TEXT, CategoryId TEXT, PlayUrl TEXT);" +
            gameRows;
        if (withLocalGame)
            sqlText += "CREATE TABLE LocalGame (Id INTEGER PRIMARY KEY, GameName TEXT, Icon TEXT, Size TEXT, "
                       "EmulatorShortName TEXT, IsPlay TEXT, FilePath TEXT, FileName TEXT, EmulatorId TEXT, "
                       "PlayUrl TEXT);" +
                       localRows;
        char *error = nullptr;
        const int rc = sqlite3_exec(h, sqlText.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(h);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    static std::string gameRow(const std::string &gameId, const std::string &filePath, const std::string &emu = "119")
    {
        return "INSERT INTO Gameinfo (Icon, Size, GameId, GameName, FilePath, EmulatorId) VALUES ('i.png', '7', '" +
               gameId + "', 'G" + gameId + "', '" + filePath + "', '" + emu + "');";
    }

    bool logged(const std::string &line) const
    {
        const auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    fs::path root, earlier;
    std::string library, configPath;
    std::unique_ptr<AppConfig> settings;
};

TEST_F(CompatibilityTest, TakesOverSettingsAndGamesOnce)
{
    registerEarlierFolder();
    const fs::path roms = root / "roms";
    writeFile(roms / "PS" / "1000001" / "a.iso", "x");
    writeFile(roms / "PS" / "1000002" / "readme.txt", "x"); // nothing to launch
    writeFile(roms / "PS" / "1000004" / "d.bin", "x");
    writeFile(roms / "imported" / "mario.nes", "x");
    const std::string newRomPath = (root / "newroms").string();
    writeFile(earlier / "lumora.cfg", "[Set]\nRomPath=" + newRomPath + "/\nTheme=2\nFirstRun=1\n[User]\nUid=u7\n");
    makeEarlierDb(gameRow("1000001", (roms / "PS" / "1000001").string() + "\\") +
                      gameRow("1000002", (roms / "PS" / "1000002").string()) + gameRow("abc", "/nowhere") +
                      gameRow("-1", (roms / "PS" / "1000001").string()) +
                      gameRow("1000004", (roms / "PS" / "1000004").string() + "/") +
                      gameRow("1000004", (roms / "PS" / "1000004").string()),
                  "INSERT INTO LocalGame (FilePath, EmulatorId) VALUES ('" + (roms / "imported" / "mario.nes").string() +
                      "', '125');"
                      "INSERT INTO LocalGame (FilePath, EmulatorId) VALUES ('/gone/zelda.nes', '125');");

    compatibility();

    EXPECT_EQ(appConfig->FirstRun, 3);
    EXPECT_EQ(appConfig->Theme, 2);
    EXPECT_EQ(appConfig->Uid, "u7");
    EXPECT_EQ(appConfig->RomPath, newRomPath);
    EXPECT_EQ(AppConfig(configPath).FirstRun, 3); // saved

    EXPECT_EQ(query("SELECT id, save_menu, filenames, emu_type, type, installed, lang, name FROM Game "
                    "WHERE id > 999999 ORDER BY id"),
              "1000001|" + (roms / "PS" / "1000001").string() + "|[\"a.iso\"]|119|1|1|0|G1000001;" +
                  "1000004|" + (roms / "PS" / "1000004").string() + "|[\"d.bin\"]|119|1|1|0|G1000004");
    // The imported game was copied into the new library's local-game folder.
    EXPECT_EQ(query("SELECT id, emu_type, type FROM Game WHERE id < 1000000"), "1|125|2");
    EXPECT_TRUE(fs::exists(fs::path(newRomPath) / "LocalGame" / "FC" / "0000001" / "mario.nes"));

    EXPECT_TRUE(logged("info compatibility. Gameinfo 6 items"));
    EXPECT_TRUE(logged("warning compatibility. game 1000002 filenames is empty"));
    EXPECT_TRUE(logged("warning compatibility. database fail. invalid stoull argument"));
    EXPECT_TRUE(logged("warning compatibility. game id -1 is not valid"));
    EXPECT_TRUE(logged("info compatibility. LocalGame 1 items"));
    EXPECT_TRUE(logged("info compatibility. success"));

    // A second start does nothing.
    resetLog();
    const std::string before = query("SELECT count(*) FROM Game");
    compatibility();
    EXPECT_EQ(logLines(), (std::vector<std::string>{"info compatibility...", "info compatibility ok"}));
    EXPECT_EQ(query("SELECT count(*) FROM Game"), before);
}

TEST_F(CompatibilityTest, NoEarlierInstallation)
{
    compatibility();
    EXPECT_EQ(logLines(), (std::vector<std::string>{"info compatibility...", "info compatibility. queryValue fail. 2"}));
    EXPECT_EQ(AppConfig(configPath).FirstRun, 1);
}

TEST_F(CompatibilityTest, FolderWithoutSettingsOrDatabase)
{
    registerEarlierFolder();
    compatibility();
    const AppConfig saved(configPath);
    EXPECT_EQ(saved.FirstRun, 3);
    EXPECT_EQ(saved.RomPath, library + "/"); // one of the two separators trimmed
    EXPECT_TRUE(logged("warning compatibility. dbPath not exist"));
    EXPECT_FALSE(logged("info compatibility. success"));
}

TEST_F(CompatibilityTest, DatabaseWithoutLocalGameTable)
{
    registerEarlierFolder();
    writeFile(root / "roms" / "1" / "a.iso", "x");
    makeEarlierDb(gameRow("1000001", (root / "roms" / "1").string()), "", false);
    compatibility();
    EXPECT_EQ(query("SELECT id FROM Game"), "1000001");
    const auto lines = logLines();
    const auto fail = std::find_if(lines.begin(), lines.end(), [](const std::string &l) {
        return l.starts_with("warning compatibility. database fail. no such table: LocalGame");
    });
    ASSERT_NE(fail, lines.end());
    EXPECT_EQ(lines.back(), "info compatibility. success");
    EXPECT_EQ(AppConfig(configPath).FirstRun, 3);
}

} // namespace
