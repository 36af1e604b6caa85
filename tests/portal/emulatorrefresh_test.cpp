// The emulator table brought in line with the local portal's emulator list.
#include "servicetest.h"

#include "emulator/emulatorutil.h"
#include "portal/responsecache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using lmtest::reply;

namespace {

// One emulator as the portal sends it: the id is used for emulatorid and for the name "E<id>", and
// system is the bit text, "64" unless given.
std::string record(int id, const std::string &version, const std::string &updatetime, const std::string &system = "64")
{
    return R"({"configtype":0,"description":"d","downloadurl":"http://x/e.zip","emulatorid":)" + std::to_string(id) +
           R"(,"emulatortype":119,"execute":["e.exe"],"executeparam":"{rom}","keyconfig":[],"name":"E)" +
           std::to_string(id) + R"(","setconfig":[],"system":")" + system + R"(","updatetime":")" + updatetime +
           R"(","version":")" + version + R"("})";
}

class EmulatorRefresh : public ServiceTest {
protected:
    // A stored row that is installed.
    static void storeInstalled(int id, const std::string &version, const std::string &updatetime)
    {
        db::Emulator row;
        row.id = id;
        row.version = version;
        row.update_time = updatetime;
        row.installed = true;
        ASSERT_TRUE(DbUtil::replace(row));
    }
    static db::Emulator stored(int id)
    {
        db::Emulator row;
        // EXPECT rather than ASSERT, so a missing row reports its id and the loop goes on to the
        // next one.
        EXPECT_TRUE(DbUtil::getById(int64_t{id}, row)) << id;
        return row;
    }
};

TEST_F(EmulatorRefresh, InstalledStaysOnlyForUnchangedEmulators)
{
    storeInstalled(1, "1.0", "2024-01-01");
    storeInstalled(2, "1.0", "2024-01-01");
    storeInstalled(3, "1.0", "2024-01-01");
    // Row 1 is unchanged, row 2 has a new version, row 3 a new update time, row 4 is new, and row
    // 5 has system "abc", which cannot be converted.
    portal.answer("GET", "/index/index/emulators/",
                  reply(200, R"({"code":1,"data":{"PS":[)" + record(1, "1.0", "2024-01-01") + "," +
                                 record(2, "1.1", "2024-01-01") + "],\"DC\":[" + record(3, "1.0", "2024-02-02") + "," +
                                 record(4, "1.0", "2024-01-01") + "," + record(5, "1.0", "x", "abc") + "]}}"));

    EXPECT_EQ(EmulatorUtil::updateEmulators(std::make_shared<std::string>()), 1);

    const struct {
        int id;
        bool installed;
    } expected[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto &e : expected) {
        const db::Emulator row = stored(e.id);
        EXPECT_EQ(row.installed, e.installed) << e.id;
        // Every converted row takes the portal's fields, whether or not its installed flag is
        // kept.
        EXPECT_EQ(row.name, "E" + std::to_string(e.id));
        EXPECT_EQ(row.bit, 64);
        EXPECT_EQ(row.key_configs, "[]");
    }
    // A record that cannot be converted is skipped, not stored.
    db::Emulator none;
    EXPECT_FALSE(DbUtil::getById(int64_t{5}, none));
    EXPECT_EQ(log.matching("updateEmulators. emulator 5 skipped: invalid stoi argument").size(), 1u);
}

TEST_F(EmulatorRefresh, FailedRequestLeavesTheTable)
{
    storeInstalled(1, "1.0", "2024-01-01");
    // A 502 returns 502 with the network-error message and leaves both row 1 and the row count as
    // they were.
    portal.answer("GET", "/index/index/emulators/", reply(502, ""));
    auto msg = std::make_shared<std::string>();
    EXPECT_EQ(EmulatorUtil::updateEmulators(msg), 502);
    EXPECT_EQ(*msg, "网络错误(502)");
    EXPECT_TRUE(stored(1).installed);
    std::vector<db::Emulator> all;
    DbUtil::getAll(all);
    EXPECT_EQ(all.size(), 1u);
}

TEST_F(EmulatorRefresh, UnreadableRowIsNotOverwritten)
{
    storeInstalled(1, "1.0", "2024-01-01");
    // A damaged list column: the row exists but cannot be read.
    sqlite3 *h = nullptr;
    // Raw SQL writes text that is not JSON into executes, so DbUtil can no longer read the row
    // back.
    ASSERT_EQ(sqlite3_open(DbUtil::dbPath().c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "UPDATE Emulator SET executes = 'not json' WHERE id = 1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
    portal.answer("GET", "/index/index/emulators/",
                  reply(200, R"({"code":1,"data":{"PS":[)" + record(1, "2.0", "2024-01-01") + "]}}"));

    // The overall result is still 1: the unreadable row is skipped, not counted as a failure.
    EXPECT_EQ(EmulatorUtil::updateEmulators(std::make_shared<std::string>()), 1);

    // Written as new it would have lost its installed flag.
    h = nullptr;
    ASSERT_EQ(sqlite3_open(DbUtil::dbPath().c_str(), &h), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    // Read with raw SQL because DbUtil cannot load this row; installed is still 1 and version
    // still 1.0, not the portal's 2.0.
    sqlite3_prepare_v2(h, "SELECT installed, version FROM Emulator WHERE id = 1", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), "1.0");
    sqlite3_finalize(st);
    sqlite3_close(h);
    EXPECT_EQ(log.matching("updateEmulators. emulator 1 cannot be read, skipped").size(), 1u);
}

} // namespace
