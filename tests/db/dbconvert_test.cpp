// Portal records into library rows, and the number reading they rely on.
#include "db/dbutil.h"
#include "db/numbertext.h"
#include "portal/game.h"
#include "tempenv.h"
#include "utils/appconfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

struct NumberCase {
    const char *text;
    int64_t value;       // expected value when error is empty
    const char *error;   // expected exception text, or ""
};

TEST(NumberText, ReadInt32)
{
    const NumberCase cases[] = {
        {"42", 42, ""},
        {" 42", 42, ""},
        {"\t\n+42", 42, ""},
        {"42abc", 42, ""},
        {"-17x", -17, ""},
        {"2147483647", 2147483647, ""},
        {"-2147483648", -2147483648LL, ""},
        {"abc", 0, "invalid stoi argument"},
        {"", 0, "invalid stoi argument"},
        {"-", 0, "invalid stoi argument"},
        {" x1", 0, "invalid stoi argument"},
        {"3000000000", 0, "stoi argument out of range"},
        {"2147483648", 0, "stoi argument out of range"},
        {"-2147483649", 0, "stoi argument out of range"},
        {"99999999999999999999999", 0, "stoi argument out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        if (*c.error == '\0') {
            EXPECT_EQ(db::readInt32(c.text), c.value);
            continue;
        }
        try {
            db::readInt32(c.text);
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.error);
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(NumberText, ReadUInt64)
{
    EXPECT_EQ(db::readUInt64(" 123abc"), 123u);
    EXPECT_EQ(db::readUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(static_cast<int64_t>(db::readUInt64("-1")), -1);
    try {
        db::readUInt64("abc");
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "invalid stoull argument");
    }
    try {
        db::readUInt64("18446744073709551616");
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "stoull argument out of range");
    }
}

class ToDbGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<AppConfig>((lmtest::makeTempDir("cfg") / "lumora.cfg").string());
        settings->RomPath = "/games";
        settings->Lang = 2;
        appConfig = settings.get();
    }
    void TearDown() override { appConfig = nullptr; }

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
    EXPECT_EQ(row.save_menu, "/games/PS/1234567");
    EXPECT_EQ(row.filenames, std::vector<std::string>{"a.iso"});
    EXPECT_TRUE(row.filename.empty()); // no filename in the record
    EXPECT_TRUE(row.installed);
    EXPECT_EQ(row.update_time, 77);

    // The same record again gives the same row.
    db::Game again = row;
    DbUtil::toDbGame(record("1234567", "119"), again);
    EXPECT_EQ(again.save_menu, row.save_menu);
    EXPECT_EQ(again.filenames, row.filenames);
}

TEST_F(ToDbGameTest, FolderOfUnknownPlatformAndArchiveName)
{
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
        EXPECT_EQ(row.filenames, c.expected) << c.emulatorid << " " << c.playurl.value_or("(none)");
    }
}

TEST_F(ToDbGameTest, BadIdsRaiseWithTheRowPartlyFilled)
{
    db::Game row;
    row.name = "before";
    EXPECT_THROW(DbUtil::toDbGame(record("abc", "119"), row), std::invalid_argument);
    EXPECT_EQ(row.name, "before"); // nothing written for a bad game id
    EXPECT_THROW(DbUtil::toDbGame(record("3000000000", "119"), row), std::out_of_range);
    EXPECT_THROW(DbUtil::toDbGame(record("5", "x"), row), std::invalid_argument);
    EXPECT_EQ(row.id, 5);
    EXPECT_EQ(row.name, "名字");
    EXPECT_TRUE(row.save_menu.empty());
}

} // namespace
