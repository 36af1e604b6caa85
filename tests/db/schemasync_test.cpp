// DbUtil::init: the tables it creates and how it brings older files in line without losing rows.
#include "dbfixture.h"

#include <fstream>

namespace {

// name|type|notnull|dflt_value|pk per column, in declaration order.
const char *const kGameColumns =
    "id|INTEGER|1|NULL|1;name|TEXT|1|NULL|0;size|TEXT|1|NULL|0;icon|TEXT|1|NULL|0;"
    "save_menu|TEXT|1|NULL|0;filenames|BLOB|1|NULL|0;emu_type|INTEGER|1|NULL|0;"
    "type|INTEGER|1|NULL|0;update_time|INTEGER|1|NULL|0;installed|INTEGER|1|1|0;"
    "lang|INTEGER|1|NULL|0";
// Emulator's installed column has no default, unlike Game's default 1, so an Emulator insert that
// omits it fails the NOT NULL constraint.
const char *const kEmulatorColumns =
    "id|INTEGER|1|NULL|1;name|TEXT|1|NULL|0;version|TEXT|1|NULL|0;download_url|TEXT|1|NULL|0;"
    "update_time|TEXT|1|NULL|0;desc|TEXT|1|NULL|0;installed|INTEGER|1|NULL|0;"
    "emu_type|INTEGER|1|NULL|0;bit|INTEGER|1|NULL|0;executes|BLOB|1|NULL|0;"
    "execute_param|TEXT|1|NULL|0;config_type|INTEGER|1|NULL|0;key_configs|TEXT|1|NULL|0;"
    "set_configs|TEXT|1|NULL|0;dependencies|BLOB|1|NULL|0";
// status_text is the only task column with a default, the empty string, which lets rows written
// before the column existed read with an empty text.
const char *const kTaskColumns = "id|INTEGER|1|NULL|1;name|TEXT|1|NULL|0;downloaded_size|INTEGER|1|NULL|0;"
                                 "total_size|INTEGER|1|NULL|0;status|INTEGER|1|NULL|0;ico|TEXT|1|NULL|0;"
                                 "item_type|INTEGER|1|NULL|0;tid|INTEGER|1|NULL|0;status_text|TEXT|1|''|0";

// Reads name, type, not-null flag, default and key flag per column of a table; the expected
// strings show the query helper joining fields with "|" and rows with ";".
std::string xinfo(const char *table)
{
    return std::string("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo('") + table +
           "')";
}

// An earlier "Game" table: the full column list with some columns left out or changed.
const char *const kOldGameHead =
    "CREATE TABLE \"Game\" (\"id\" INTEGER PRIMARY KEY NOT NULL, \"name\" TEXT NOT NULL, "
    "\"size\" TEXT NOT NULL, \"icon\" TEXT NOT NULL, \"save_menu\" TEXT NOT NULL, ";

struct LegacyCase {
    const char *name;
    std::string setup;             // plain SQL run on an empty file before DbUtil::init
    const char *check;             // query run afterwards
    const char *expected;          // its result
    // False where a case ends with a layout that differs from the definition, for example an added
    // column placed last or a declared type left as it was.
    bool matchesDefinition = true; // every table then has exactly the defined columns
};

class LegacyFileTest : public DbTest, public ::testing::WithParamInterface<LegacyCase> {};

// Each case starts from a file holding only its setup SQL, runs init, checks the rows that must
// survive, and then runs init a second time to show that it changes nothing.
TEST_P(LegacyFileTest, InitKeepsRowsAndMatchesDefinition)
{
    const LegacyCase &c = GetParam();
    if (!c.setup.empty())
        sql(c.setup);
    ASSERT_TRUE(DbUtil::init());
    EXPECT_EQ(query(c.check), c.expected);
    // After any rebuild exactly one table is named Game, so no copy or half-made table is left
    // under that name.
    EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'Game'"), "1");
    if (c.matchesDefinition) {
        EXPECT_EQ(query(xinfo("Game")), kGameColumns);
        EXPECT_EQ(query(xinfo("Emulator")), kEmulatorColumns);
        EXPECT_EQ(query(xinfo("DownloadTask")), kTaskColumns);
    }
    // A second start finds everything in line and changes nothing.
    const std::string before = query(c.check);
    ASSERT_TRUE(DbUtil::init());
    EXPECT_EQ(query(c.check), before);
}

// Missing installed is added last by ALTER TABLE with default 1, so existing rows read 1; missing
// lang reads 0 and missing filenames "[]"; a nullable name forces a rebuild that keeps the NULL;
// an existing Game_backup keeps its row while the rebuild uses another name and leaves no extra
// table; extra columns are dropped; a declared type that differs is not compared, so total_size
// stays TEXT; column names match in any case.
const LegacyCase kLegacyCases[] = {
    {"EmptyFile", "", "SELECT count(*) FROM sqlite_master WHERE type = 'table'", "3"},
    {"GameWithoutInstalledGetsOne",
     std::string(kOldGameHead) +
         "\"filenames\" BLOB NOT NULL, \"emu_type\" INTEGER NOT NULL, \"type\" INTEGER NOT NULL, "
         "\"update_time\" INTEGER NOT NULL, \"lang\" INTEGER NOT NULL);"
         "INSERT INTO Game VALUES (7, 'a', '1', 'i', '/g/7', '[\"x.iso\"]', 119, 1, 5, 2),"
         "(8, 'b', '2', 'i', '/g/8', '[]', 125, 2, 6, 0);",
     // The added column goes last (cid 10), as ALTER TABLE puts it, with its default.
     "SELECT g.id, g.name, g.filenames, g.installed, g.lang, x.cid, x.\"notnull\", x.dflt_value "
     "FROM Game g, pragma_table_xinfo('Game') x WHERE x.name = 'installed' ORDER BY g.id",
     "7|a|[\"x.iso\"]|1|2|10|1|1;8|b|[]|1|0|10|1|1", false},
    {"GameWithoutLangKeepsRows",
     std::string(kOldGameHead) +
         "\"filenames\" BLOB NOT NULL, \"emu_type\" INTEGER NOT NULL, \"type\" INTEGER NOT NULL, "
         "\"update_time\" INTEGER NOT NULL, \"installed\" INTEGER NOT NULL DEFAULT (1));"
         "INSERT INTO Game VALUES (7, 'a', '1', 'i', '/g/7', '[]', 119, 1, 5, 0);",
     "SELECT id, name, installed, lang FROM Game", "7|a|0|0"},
    {"GameWithoutFilenamesGetsEmptyList",
     std::string(kOldGameHead) +
         "\"emu_type\" INTEGER NOT NULL, \"type\" INTEGER NOT NULL, "
         "\"update_time\" INTEGER NOT NULL, \"installed\" INTEGER NOT NULL DEFAULT (1), "
         "\"lang\" INTEGER NOT NULL);"
         "INSERT INTO Game VALUES (7, 'a', '1', 'i', '/g/7', 119, 1, 5, 1, 0);",
     "SELECT id, filenames, emu_type FROM Game", "7|[]|119"},
    {"GameNullableNameRebuiltWithRows",
     "CREATE TABLE \"Game\" (\"id\" INTEGER PRIMARY KEY NOT NULL, \"name\" TEXT, "
     "\"size\" TEXT NOT NULL, \"icon\" TEXT NOT NULL, \"save_menu\" TEXT NOT NULL, "
     "\"filenames\" BLOB NOT NULL, \"emu_type\" INTEGER NOT NULL, \"type\" INTEGER NOT NULL, "
     "\"update_time\" INTEGER NOT NULL, \"installed\" INTEGER NOT NULL DEFAULT (1), "
     "\"lang\" INTEGER NOT NULL);"
     "INSERT INTO Game VALUES (7, NULL, '1', 'i', '/g/7', '[]', 119, 1, 5, 0, 0),"
     "(8, 'b', '1', 'i', '/g/8', '[]', 119, 1, 5, 1, 0);",
     "SELECT id, name, installed FROM Game ORDER BY id", "7||0;8|b|1"},
    {"GameExtraColumnAndMissingInstalled",
     std::string(kOldGameHead) +
         "\"filenames\" BLOB NOT NULL, \"emu_type\" INTEGER NOT NULL, \"type\" INTEGER NOT NULL, "
         "\"update_time\" INTEGER NOT NULL, \"lang\" INTEGER NOT NULL, \"old\" TEXT);"
         "INSERT INTO Game VALUES (7, 'a', '1', 'i', '/g/7', '[]', 119, 1, 5, 0, 'x');",
     "SELECT id, installed FROM Game", "7|1"},
    {"BackupNameTakenUsesNextOne",
     "CREATE TABLE \"Game_backup\" (x);INSERT INTO Game_backup VALUES (1);" + std::string(kOldGameHead) +
         "\"filenames\" BLOB, \"emu_type\" INTEGER NOT NULL, \"type\" INTEGER NOT NULL, "
         "\"update_time\" INTEGER NOT NULL, \"installed\" INTEGER NOT NULL DEFAULT (1), "
         "\"lang\" INTEGER NOT NULL);"
         "INSERT INTO Game VALUES (7, 'a', '1', 'i', '/g/7', NULL, 119, 1, 5, 1, 0);",
     "SELECT (SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = "
     "'table' ORDER BY name)), (SELECT x FROM Game_backup), (SELECT filenames FROM Game)",
     "DownloadTask,Emulator,Game,Game_backup|1|[]"},
    {"EmulatorExtraColumnDropped",
     "CREATE TABLE \"Emulator\" (\"id\" INTEGER PRIMARY KEY NOT NULL, \"name\" TEXT NOT NULL, "
     "\"version\" TEXT NOT NULL, \"download_url\" TEXT NOT NULL, \"update_time\" TEXT NOT NULL, "
     "\"desc\" TEXT NOT NULL, \"installed\" INTEGER NOT NULL, \"emu_type\" INTEGER NOT NULL, "
     "\"bit\" INTEGER NOT NULL, \"executes\" BLOB NOT NULL, \"execute_param\" TEXT NOT NULL, "
     "\"config_type\" INTEGER NOT NULL, \"key_configs\" TEXT NOT NULL, "
     "\"set_configs\" TEXT NOT NULL, \"dependencies\" BLOB NOT NULL, \"extra\" TEXT);"
     "INSERT INTO Emulator VALUES (3, 'duck', '1.0', 'u', 't', 'd', 1, 119, 64, '[\"a.exe\"]', "
     "'%s', 2, '[]', '[]', '[]', 'x');",
     "SELECT id, name, installed, executes FROM Emulator", "3|duck|1|[\"a.exe\"]"},
    {"DeclaredTypeIsNotCompared",
     "CREATE TABLE \"DownloadTask\" (\"id\" INTEGER PRIMARY KEY NOT NULL, \"name\" TEXT NOT NULL, "
     "\"downloaded_size\" INTEGER NOT NULL, \"total_size\" TEXT NOT NULL, "
     "\"status\" INTEGER NOT NULL, \"ico\" TEXT NOT NULL, \"item_type\" INTEGER NOT NULL, "
     "\"tid\" INTEGER NOT NULL);"
     "INSERT INTO DownloadTask VALUES (1, 'n', 5, '10', 0, '', 1, 2);",
     "SELECT type FROM pragma_table_xinfo('DownloadTask') WHERE name = 'total_size'", "TEXT", false},
    // A file of an earlier version, whose task rows had no status text: they keep every value and
    // read with an empty one.
    {"DownloadTaskOfAnEarlierVersionKeepsItsRows",
     "CREATE TABLE \"DownloadTask\" (\"id\" INTEGER PRIMARY KEY NOT NULL, \"name\" TEXT NOT NULL, "
     "\"downloaded_size\" INTEGER NOT NULL, \"total_size\" INTEGER NOT NULL, "
     "\"status\" INTEGER NOT NULL, \"ico\" TEXT NOT NULL, \"item_type\" INTEGER NOT NULL, "
     "\"tid\" INTEGER NOT NULL);"
     "INSERT INTO DownloadTask VALUES (1, 'n', 5, 10, 7, 'i', 1, 2), (2, 'm', 0, 0, 4, '', 2, 3);",
     "SELECT id, name, downloaded_size, total_size, status, ico, item_type, tid, quote(status_text) "
     "FROM DownloadTask ORDER BY id",
     "1|n|5|10|7|i|1|2|'';2|m|0|0|4||2|3|''"},
    // SQLite names columns without regard to case: "Name" is the column "name", values and all.
    {"ColumnNameInOtherCaseIsTheSameColumn",
     "CREATE TABLE \"DownloadTask\" (\"id\" INTEGER PRIMARY KEY NOT NULL, \"Name\" TEXT NOT NULL, "
     "\"downloaded_size\" INTEGER NOT NULL, \"total_size\" INTEGER NOT NULL, "
     "\"status\" INTEGER NOT NULL, \"ICO\" TEXT NOT NULL, \"item_type\" INTEGER NOT NULL, "
     "\"tid\" INTEGER NOT NULL);"
     "INSERT INTO DownloadTask VALUES (1, 'n', 5, 10, 0, 'i', 1, 2);",
     "SELECT id, name, ico, tid FROM DownloadTask", "1|n|i|2", false},
};

// The case name becomes the test name, so a failure names its legacy layout.
INSTANTIATE_TEST_SUITE_P(Db, LegacyFileTest, ::testing::ValuesIn(kLegacyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Game gives an omitted installed the value 1, while the same omission on Emulator breaks its NOT
// NULL rule.
TEST_F(DbTest, InsertWithoutInstalledTakesDefaultOnlyForGames)
{
    ASSERT_TRUE(DbUtil::init());
    sql("INSERT INTO Game (id, name, size, icon, save_menu, filenames, emu_type, type, "
        "update_time, lang) VALUES (1, '', '', '', '', '[]', 0, 0, 0, 0)");
    EXPECT_EQ(query("SELECT installed FROM Game"), "1");
    EXPECT_EQ(query("SELECT count(*) FROM Emulator"), "0");
    // A separate raw connection on the fixture's path is used so that sqlite3_exec's result code
    // can be compared with SQLITE_CONSTRAINT directly.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO Emulator (id, name, version, download_url, update_time, "
                           "\"desc\", emu_type, bit, executes, execute_param, config_type, "
                           "key_configs, set_configs, dependencies) VALUES "
                           "(1, '', '', '', '', '', 0, 0, '[]', '', 0, '', '', '[]')",
                           nullptr, nullptr, nullptr),
              SQLITE_CONSTRAINT);
    sqlite3_close(db);
}

TEST_F(DbTest, InitReportsAnUnusableFile)
{
    // A plain file where the data folder should be: the database cannot be made (ENOTDIR).
    const auto dir = lmtest::makeTempDir("notdir");
    std::ofstream(dir / "file") << "x";
    // The database path lies below a regular file, so its folder cannot be created.
    DbUtil::setDbPath((dir / "file" / "lumora.db").string());
    EXPECT_FALSE(DbUtil::init());
    // The log must open with the debug line of init and end with a line that starts with the error
    // text.
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "debug db init");
    EXPECT_EQ(lines.back().rfind("error db init error.", 0), 0u) << lines.back();
}

TEST(DbPath, DerivedFromTheDataFolder)
{
    // Nothing set: "Lumora" in the user's data folder (the test's private XDG_DATA_HOME).
    DbUtil::setDbPath("");
    EXPECT_EQ(DbUtil::dbPath(), std::string(getenv("XDG_DATA_HOME")) + "/Lumora/lumora.db");
}

} // namespace
