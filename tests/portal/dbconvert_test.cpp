// Portal records into library rows.
#include "db/dbutil.h"
#include "portal/emulatorbase.h"
#include "portal/game.h"
#include "tempenv.h"
#include "utils/appconfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class ToDbGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // toDbGame reads RomPath and Lang through the global appConfig, so each test installs its
        // own config file in a temp folder.
        settings = std::make_unique<AppConfig>((lmtest::makeTempDir("cfg") / "lumora.cfg").string());
        settings->RomPath = "/games";
        settings->Lang = 2;
        appConfig = settings.get();
    }
    // The global is cleared here because it points into settings, which the fixture frees after
    // TearDown.
    void TearDown() override { appConfig = nullptr; }

    // gameid and emulatorid are text that toDbGame parses; the other fields are fixed values so
    // the tests can see exactly what is copied into the row.
    static dadezo::Game record(const char *gameid, const char *emulatorid)
    {
        dadezo::Game g;
        g.gameid = gameid;
        g.emulatorid = emulatorid;
        g.gamename = "名字";
        g.icon = "/img/1.png";
        g.size = "12.5";
        return g;
    }

    std::unique_ptr<AppConfig> settings;
};

TEST_F(ToDbGameTest, FillsTheRowAndKeepsLocalState)
{
    db::Game row;
    // Local-only state set before the conversion: installed, update_time and filenames must
    // survive it, while filename is overwritten even though the record carries none.
    row.installed = true;
    row.update_time = 77;
    row.filename = "old.zip";
    row.filenames = {"a.iso"};
    DbUtil::toDbGame(record("1234567", "119"), row);
    EXPECT_EQ(row.id, 1234567);
    EXPECT_EQ(row.name, "名字");
    EXPECT_EQ(row.icon, "/img/1.png");
    EXPECT_EQ(row.size, "12.5");
    EXPECT_EQ(row.type, 1);
    EXPECT_EQ(row.lang, 2);
    EXPECT_EQ(row.emu_type, 119);
    // RomPath, then the platform folder for emulator 119, then the game id: "/games" + "/PS/" +
    // "1234567".
    EXPECT_EQ(row.save_menu, "/games/PS/1234567");
    EXPECT_EQ(row.filenames, std::vector<std::string>{"a.iso"});
    EXPECT_TRUE(row.filename.empty()); // no filename in the record
    EXPECT_TRUE(row.installed);
    EXPECT_EQ(row.update_time, 77);

    // The same record again gives the same row.
    db::Game again = row;
    // Converting the same record again must not change the row, so save_menu does not grow a
    // second level.
    DbUtil::toDbGame(record("1234567", "119"), again);
    EXPECT_EQ(again.save_menu, row.save_menu);
    EXPECT_EQ(again.filenames, row.filenames);
}

TEST_F(ToDbGameTest, FolderOfUnknownPlatformAndArchiveName)
{
    // The leading space is accepted by the id parse, giving 42; emulator 999 has no platform
    // folder, so the middle segment is empty and the path has a double slash.
    auto g = record(" 42", "999");
    g.filename = "pack.zip";
    db::Game row;
    DbUtil::toDbGame(g, row);
    EXPECT_EQ(row.id, 42);
    EXPECT_EQ(row.save_menu, "/games//42");
    EXPECT_EQ(row.filename, "pack.zip");
}

TEST_F(ToDbGameTest, PlayUrlOfPcGames)
{
    struct Case {
        const char *emulatorid;
        std::optional<std::string> playurl;
        std::vector<std::string> expected;
    };
    // Only emulator 138 takes playurl, as the single file name with backslashes turned into
    // slashes; an empty or missing playurl, or any playurl for emulator 119, leaves the row's
    // filenames as they were.
    const Case cases[] = {
        {"138", "start.exe", {"start.exe"}},
        {"138", "bin\\start.exe", {"bin/start.exe"}},
        {"138", "", {"keep.exe"}},
        {"138", std::nullopt, {"keep.exe"}},
        {"119", "start.exe", {"keep.exe"}},
    };
    for (const auto &c : cases) {
        auto g = record("1000001", c.emulatorid);
        g.playurl = c.playurl;
        db::Game row;
        row.filenames = {"keep.exe"};
        DbUtil::toDbGame(g, row);
        // The emulator id and playurl go into the failure message, because a loop failure alone
        // would not say which case broke.
        EXPECT_EQ(row.filenames, c.expected) << c.emulatorid << " " << c.playurl.value_or("(none)");
    }
}

TEST_F(ToDbGameTest, BadIdsRaiseWithTheRowPartlyFilled)
{
    db::Game row;
    row.name = "before";
    // The game id is parsed before anything is written, so "abc" throws and name keeps "before".
    EXPECT_THROW(DbUtil::toDbGame(record("abc", "119"), row), std::invalid_argument);
    EXPECT_EQ(row.name, "before"); // nothing written for a bad game id
    // 3000000000 is larger than the int range, so the parse throws out_of_range rather than
    // invalid_argument.
    EXPECT_THROW(DbUtil::toDbGame(record("3000000000", "119"), row), std::out_of_range);
    // This time the game id and name are written before the emulator id "x" fails, and save_menu,
    // which needs the emulator id, stays empty.
    EXPECT_THROW(DbUtil::toDbGame(record("5", "x"), row), std::invalid_argument);
    EXPECT_EQ(row.id, 5);
    EXPECT_EQ(row.name, "名字");
    EXPECT_TRUE(row.save_menu.empty());
}

// emulatorid 9000000001 does not fit in 32 bits, so the row id must hold it whole; system has a
// leading space, yet bit must still come out as 32.
dadezo::EmulatorBase emulatorRecord()
{
    dadezo::EmulatorBase e;
    e.configtype = 2;
    e.description = "说明";
    e.downloadurl = "http://x/e.zip";
    e.emulatorid = 9000000001;
    e.emulatortype = 133;
    e.execute = {"nullDC.exe", "tools/cfg.exe"};
    e.executeparam = "-config {rom}";
    // The first member is left empty, which key_configs shows as "defaultsource":null.
    e.keyconfig = {{std::nullopt, "Keys/键.cfg", "nullDC.cfg"}};
    e.name = "nullDC";
    e.setconfig = {};
    e.system = " 32bit";
    e.updatetime = "2024-05-01";
    e.version = "1.0.4";
    return e;
}

TEST(ToDbEmulator, FillsTheRowAndKeepsInstalled)
{
    db::Emulator row;
    row.installed = true;
    // The record leaves dependencies unset, so the row's existing list must stay; further down, an
    // empty list that is present clears it.
    row.dependencies = {"1|2"};
    DbUtil::toDbEmulator(emulatorRecord(), row);
    EXPECT_EQ(row.id, 9000000001);
    EXPECT_EQ(row.name, "nullDC");
    EXPECT_EQ(row.version, "1.0.4");
    EXPECT_EQ(row.download_url, "http://x/e.zip");
    EXPECT_EQ(row.update_time, "2024-05-01");
    EXPECT_EQ(row.desc, "说明");
    EXPECT_EQ(row.emu_type, 133);
    EXPECT_EQ(row.bit, 32);
    EXPECT_EQ(row.executes, (std::vector<std::string>{"nullDC.exe", "tools/cfg.exe"}));
    EXPECT_EQ(row.execute_param, "-config {rom}");
    EXPECT_EQ(row.config_type, 2);
    // key_configs is stored as JSON text, with the keys in sorted order and the empty default
    // written as null.
    EXPECT_EQ(row.key_configs, R"([{"defaultsource":null,"source":"Keys/键.cfg","target":"nullDC.cfg"}])");
    EXPECT_EQ(row.set_configs, "[]");
    EXPECT_EQ(row.dependencies, std::vector<std::string>{"1|2"}); // the record has no list
    EXPECT_TRUE(row.installed);

    auto withList = emulatorRecord();
    withList.dependencies = std::vector<std::string>{};
    DbUtil::toDbEmulator(withList, row);
    EXPECT_TRUE(row.dependencies.empty());
}

TEST(ToDbEmulator, BadRecordsRaise)
{
    db::Emulator row;
    auto bad = emulatorRecord();
    // "x64" fails the bit parse, so desc, set before it, is filled and executes, set after it,
    // stays empty.
    bad.system = "x64";
    EXPECT_THROW(DbUtil::toDbEmulator(bad, row), std::invalid_argument);
    EXPECT_EQ(row.desc, "说明"); // filled up to the failing step
    EXPECT_TRUE(row.executes.empty());
    bad = emulatorRecord();
    // Bytes that are not valid UTF-8 make turning setconfig into JSON text fail; the test asks
    // only for some std::exception.
    bad.setconfig = {{std::nullopt, "\xff\xfe", "t"}};
    EXPECT_THROW(DbUtil::toDbEmulator(bad, row), std::exception);
}

} // namespace
