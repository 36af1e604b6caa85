// DbUtil operations: round trips of the three row types, list columns, lookups, paging,
// failures as results, and the database lock.
#include "dbfixture.h"
#include "unreadablelibrary.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Each test gets DbTest's setup followed by a successful DbUtil::init, so the Game, Emulator and
// DownloadTask tables exist before the body runs.
class DbOpsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // An ASSERT in SetUp ends the test before its body, so no test runs against tables that
        // init failed to make.
        ASSERT_TRUE(DbUtil::init());
    }

    // Builds a Game with every stored field set, with name and save_menu derived from the id so
    // rows differ: game(7) gets name "game 7" and save_menu "/roms/PS/7". The filename field is
    // left empty.
    static db::Game game(int64_t id, bool installed = true)
    {
        db::Game g;
        g.id = id;
        g.name = "game " + std::to_string(id);
        g.size = "12.50";
        g.icon = ":/icon/lumora.png";
        g.save_menu = "/roms/PS/" + std::to_string(id);
        // Two entries, so the JSON list column is written and read as a real array and not as a
        // single value.
        g.filenames = {"a.bin", "a.cue"};
        g.emu_type = 119;
        g.type = 1;
        g.update_time = 1700000000;
        g.installed = installed;
        g.lang = 1;
        return g;
    }

    // Only id and name are set; every other field keeps the DownloadTask default.
    static db::DownloadTask task(int64_t id)
    {
        db::DownloadTask t;
        t.id = id;
        t.name = "task";
        return t;
    }
};

TEST_F(DbOpsTest, RowsRoundTrip)
{
    // 4294967296 is 2^32, so this round trip fails if the id passes through a 32-bit integer
    // anywhere on the way.
    db::Game g = game(4294967296); // above 32 bits
    // A multibyte name and an embedded quote show that the list is stored as escaped JSON text,
    // exactly as the expected cell on the next check spells out.
    g.filenames = {"游戏 1.iso", "b\"c.bin"};
    g.filename = "archive.7z";
    DbUtil::replace(g);
    // query joins a row's columns with "|". typeof shows the cell is stored as TEXT, not BLOB.
    EXPECT_EQ(query("SELECT filenames, typeof(filenames) FROM Game"), "[\"游戏 1.iso\",\"b\\\"c.bin\"]|text");
    db::Game back;
    // filename is preset so the test can see that getById overwrites it. filename is not a column,
    // so the read leaves it empty.
    back.filename = "stale";
    ASSERT_TRUE(DbUtil::getById(int64_t{4294967296}, back));
    g.filename.clear(); // not stored: a read row has none
    EXPECT_EQ(back.id, g.id);
    EXPECT_EQ(back.name, g.name);
    EXPECT_EQ(back.size, g.size);
    EXPECT_EQ(back.icon, g.icon);
    EXPECT_EQ(back.save_menu, g.save_menu);
    EXPECT_EQ(back.filenames, g.filenames);
    EXPECT_EQ(back.emu_type, g.emu_type);
    EXPECT_EQ(back.type, g.type);
    EXPECT_EQ(back.update_time, g.update_time);
    EXPECT_EQ(back.installed, g.installed);
    EXPECT_EQ(back.lang, g.lang);
    EXPECT_EQ(back.filename, "");

    // A default-constructed Emulator has zero ids, types and bit and a false installed. The test
    // checks this before filling the row.
    db::Emulator e; // a new row is all zero
    EXPECT_EQ(e.id, 0);
    EXPECT_FALSE(e.installed);
    EXPECT_EQ(e.emu_type, 0);
    EXPECT_EQ(e.bit, 0);
    EXPECT_EQ(e.config_type, 0);
    e.id = 9;
    e.name = "duck";
    e.desc = "desc";
    e.installed = true;
    e.emu_type = 119;
    e.bit = 64;
    e.executes = {"duckstation.exe"};
    e.execute_param = "-fullscreen {}";
    e.config_type = 3;
    e.key_configs = "[{\"a\":1}]";
    // Entries that contain "|" show the list is kept as JSON items and not split on that
    // character.
    e.dependencies = {"1|2", "3"};
    DbUtil::replace(e);
    db::Emulator eb;
    ASSERT_TRUE(DbUtil::getById(9, eb));
    EXPECT_EQ(eb.desc, "desc");
    EXPECT_EQ(eb.executes, e.executes);
    EXPECT_EQ(eb.key_configs, e.key_configs);
    EXPECT_EQ(eb.dependencies, e.dependencies);
    EXPECT_EQ(eb.bit, 64);
    EXPECT_TRUE(eb.installed);

    db::DownloadTask t = task(3);
    t.name = "下载任务";
    t.downloaded_size = 5;
    t.total_size = 10;
    t.status = 2;
    t.ico = "http://img/x.png";
    t.item_type = 1;
    t.tid = 7;
    DbUtil::replace(t);
    // hex(name) shows the stored bytes are the literal's own bytes, with no re-encoding on the way
    // in.
    EXPECT_EQ(query("SELECT name, hex(name) FROM DownloadTask"), "下载任务|E4B88BE8BDBDE4BBBBE58AA1");
    db::DownloadTask tb;
    ASSERT_TRUE(DbUtil::getById(3, tb));
    EXPECT_EQ(tb.name, t.name);
    EXPECT_EQ(tb.ico, t.ico);
    EXPECT_EQ(tb.total_size, 10);
    EXPECT_EQ(tb.tid, 7);
}

// An emptied list is written as "[]" rather than NULL, and it reads back as an empty vector.
TEST_F(DbOpsTest, EmptyListIsStoredAsEmptyArray)
{
    db::Game g = game(1);
    g.filenames.clear();
    DbUtil::replace(g);
    EXPECT_EQ(query("SELECT filenames FROM Game"), "[]");
    std::vector<db::Game> all;
    ASSERT_TRUE(DbUtil::getAll(all));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].filenames.empty());
}

// A list cell written by another tool: what a read of the table makes of it.
struct ListCellCase {
    // name becomes the instance suffix. cell is an SQL expression put into row 2's filenames.
    // readable says whether reads of the table succeed. items is the list length expected when
    // they do.
    const char *name;
    const char *cell;
    bool readable;
    size_t items;
};

// Combines the DbOpsTest fixture with a ListCellCase parameter. Each instance runs the whole
// fixture setup again.
class ListCellTest : public DbOpsTest, public ::testing::WithParamInterface<ListCellCase> {};

TEST_P(ListCellTest, ReadOfWholeTable)
{
    // Another tool's table: the list column may hold NULL.
    sql("DROP TABLE Game; CREATE TABLE Game (id INTEGER PRIMARY KEY, name TEXT, size TEXT, "
        "icon TEXT, save_menu TEXT, filenames BLOB, emu_type INTEGER, type INTEGER, "
        "update_time INTEGER, installed INTEGER, lang INTEGER)");
    // Two rows, so a bad cell in row 2 can show that the whole getAll fails and not just that row.
    DbUtil::replace(game(1));
    DbUtil::replace(game(2));
    // The cell is spliced in as SQL text. For that reason the cases give SQL literals such as NULL
    // or quoted strings, not bare values.
    sql(std::string("UPDATE Game SET filenames = ") + GetParam().cell + " WHERE id = 2");
    // all is preloaded with game(99) so the test can see whether a failed read keeps or replaces
    // it.
    std::vector<db::Game> all{game(99)};
    db::Game one;
    // From the instances below: a NULL cell reads as an empty list and a BLOB holding a one-item
    // array reads as one item. An object, a lone string, a number element or non-JSON text all
    // fail.
    if (GetParam().readable) {
        EXPECT_TRUE(DbUtil::getAll(all));
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(DbUtil::findById(2, one), DbRead::Found);
        EXPECT_EQ(one.filenames.size(), GetParam().items);
        return;
    }
    // The whole read fails, not only the row; the out values stay as they were.
    EXPECT_FALSE(DbUtil::getAll(all));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, 99);
    EXPECT_FALSE(DbUtil::getInstalledGames(all));
    EXPECT_EQ(all[0].id, 99);
    // findById separates a failed read (id 2) from a missing row (id 3). A failed read leaves one
    // at its default id of 0.
    EXPECT_EQ(DbUtil::findById(2, one), DbRead::Failed);
    EXPECT_EQ(one.id, 0);
    EXPECT_EQ(DbUtil::findById(3, one), DbRead::NotFound);
    // rfind(prefix, 0) == 0 tests for a prefix. The log names the id and then the JSON library's
    // exception text.
    EXPECT_EQ(logLines().back().rfind("warning db.getById error. id: 2, what: [json.exception.", 0), 0u)
        << logLines().back();
}

// The generator lambda turns each case's name field into the instance name, so a failure reports,
// for example, the Null or NotJson case.
INSTANTIATE_TEST_SUITE_P(Db, ListCellTest,
                         ::testing::Values(ListCellCase{"Null", "NULL", true, 0},
                                           ListCellCase{"Blob", "CAST('[\"x\"]' AS BLOB)", true, 1},
                                           ListCellCase{"Object", "'{\"a\":\"b\"}'", false, 0},
                                           ListCellCase{"LoneString", "'\"x.iso\"'", false, 0},
                                           ListCellCase{"NumberElement", "'[\"a\",1]'", false, 0},
                                           ListCellCase{"NotJson", "'x.iso'", false, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// replace encodes the list before writing anything. When encoding fails, the stored row keeps its
// old name, "game 1".
TEST_F(DbOpsTest, ListWithInvalidUtf8IsNotWritten)
{
    DbUtil::replace(game(1));
    db::Game bad = game(1);
    bad.name = "changed";
    // The (pointer, 2) constructor makes the entry exactly those two bytes, which the test name
    // calls invalid UTF-8.
    bad.filenames = {"ok", std::string("\xff\xfe", 2)};
    EXPECT_FALSE(DbUtil::replace(bad));
    EXPECT_EQ(query("SELECT name FROM Game"), "game 1");
    EXPECT_EQ(logLines().back().rfind("warning db.replace error. what: [json.exception.type_error.316]", 0),
              0u)
        << logLines().back();
}

// Misses and removals of absent rows are not failures and write no log line. Writes with a known
// id overwrite the row.
TEST_F(DbOpsTest, LookupsAndRemoval)
{
    db::Game out = game(5);
    // A missing id returns false and leaves out untouched, still holding id 5.
    EXPECT_FALSE(DbUtil::getById(1, out));
    EXPECT_EQ(out.id, 5);                     // unchanged
    EXPECT_TRUE(DbUtil::remove<db::Game>(1)); // missing id is no error
    // logLines holds every line logged since setup. Only init's line is there, so neither the miss
    // nor the removal logged anything.
    EXPECT_TRUE(logLines().size() == 1u);     // only "db init"

    EXPECT_TRUE(DbUtil::replace(game(1)));
    db::Game second = game(1);
    second.name = "second";
    // A second replace with the same id overwrites the row instead of failing or adding a second
    // one, giving "1|second" below.
    DbUtil::replace(second);
    DbUtil::replace(game(2, false));
    // query separates rows with ";" and columns with "|".
    EXPECT_EQ(query("SELECT id, name FROM Game ORDER BY id"), "1|second;2|game 2");

    std::vector<db::Game> installed;
    ASSERT_TRUE(DbUtil::getInstalledGames(installed));
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].id, 1);

    EXPECT_TRUE(DbUtil::remove<db::Game>(1));
    // With no installed rows left, getInstalledGames returns false and empties the vector. A
    // failed read, by contrast, keeps it.
    EXPECT_FALSE(DbUtil::getInstalledGames(installed));
    EXPECT_TRUE(installed.empty());
    EXPECT_TRUE(DbUtil::removeAll<db::Game>());
    std::vector<db::Game> all;
    // An empty table makes getAll return false as well, the same as a failure. findAll, tested
    // later, tells the two apart.
    EXPECT_FALSE(DbUtil::getAll(all));

    DbUtil::replace(task(4));
    EXPECT_TRUE(DbUtil::remove<db::DownloadTask>(4));
    DbUtil::replace(task(5));
    EXPECT_TRUE(DbUtil::removeAll<db::DownloadTask>());
    EXPECT_EQ(query("SELECT count(*) FROM DownloadTask"), "0");
}

TEST_F(DbOpsTest, EmulatorByPlatform)
{
    db::Emulator e;
    e.id = 1;
    e.name = "first";
    e.emu_type = 119;
    DbUtil::replace(e);
    db::Emulator out;
    out.name = "unchanged";
    // A missed lookup by type logs a not-found line. The lookup by emu type misses silently, so
    // the last line stays the same.
    EXPECT_FALSE(DbUtil::getEmulatorByType(133, out));
    EXPECT_EQ(out.name, "unchanged");
    EXPECT_EQ(logLines().back(), "warning not found emulator type 133 info.");
    EXPECT_FALSE(DbUtil::getEmulatorByEmuType(133, out));
    EXPECT_EQ(logLines().back(), "warning not found emulator type 133 info."); // no new line

    ASSERT_TRUE(DbUtil::getEmulatorByType(119, out));
    EXPECT_EQ(out.name, "first");
    // out is reset so the second lookup has to fill name itself.
    out = {};
    ASSERT_TRUE(DbUtil::getEmulatorByEmuType(119, out));
    EXPECT_EQ(out.name, "first");
}

TEST_F(DbOpsTest, PagingAndLastIds)
{
    // On empty tables both last-id getters return 0.
    EXPECT_EQ(DbUtil::getDownloadTaskLastId(), 0);
    EXPECT_EQ(DbUtil::getLocalGameLastId(), 0);
    for (int64_t id = 1; id <= 25; ++id)
        DbUtil::replace(task(id));
    // Pages hold 10 tasks with the newest id first: page 0 is 25..16, page 1 is 15..6, and page 2
    // holds only 5..1.
    const struct {
        int32_t page;
        int64_t first;
        int64_t last;
    } pages[] = {{0, 25, 16}, {1, 15, 6}, {2, 5, 1}};
    for (const auto &p : pages) {
        std::vector<db::DownloadTask> rows;
        ASSERT_TRUE(DbUtil::queryPage(rows, p.page)) << p.page;
        // The expected count comes from the bounds. For page 2 that is 5 - 1 + 1 = 5 rows.
        ASSERT_EQ(static_cast<int64_t>(rows.size()), p.first - p.last + 1);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].id, p.first - static_cast<int64_t>(i));
    }
    // Page 3 starts past the 25th row, and the largest int32 page must also give nothing. Both
    // return false and clear the preloaded row.
    for (int32_t page : {3, 2147483647}) {
        std::vector<db::DownloadTask> rows{task(1)};
        EXPECT_FALSE(DbUtil::queryPage(rows, page));
        EXPECT_TRUE(rows.empty());
    }
    EXPECT_EQ(DbUtil::getDownloadTaskLastId(), 25);

    // Ids of 1000000 and up are ignored: with only these two rows the last local id stays 0, and
    // after 5 and 999999 are added it is 999999.
    for (int64_t id : {1000000, 123456789})
        DbUtil::replace(game(id));
    EXPECT_EQ(DbUtil::getLocalGameLastId(), 0);
    for (int64_t id : {5, 999999})
        DbUtil::replace(game(id));
    EXPECT_EQ(DbUtil::getLocalGameLastId(), 999999);
}

TEST_F(DbOpsTest, FailuresAreResults)
{
    DbUtil::replace(game(1));
    // Every call after this runs against missing tables and so fails with SQLite's "no such table"
    // message.
    sql("DROP TABLE Game; DROP TABLE DownloadTask;");
    std::vector<db::Game> games{game(7)};
    db::Game one;
    std::vector<db::DownloadTask> tasks;
    // The braced initializer evaluates its elements left to right, so log line i+1 belongs to call
    // i. The last-id getters report failure as 0, so != 0 turns that into ok = false.
    const struct {
        bool ok;
        const char *line;
    } results[] = {
        {DbUtil::getAll(games), "warning db.getAll error, what: no such table: Game"},
        {DbUtil::getById(1, one), "warning db.getById error. id: 1, what: no such table: Game"},
        {DbUtil::remove<db::Game>(1), "warning db.remove error. id: 1, what: no such table: Game"},
        {DbUtil::removeAll<db::Game>(), "warning db.removeAll error. what: no such table: Game"},
        {DbUtil::queryPage(tasks, 0), "warning db.queryPage error. what: no such table: DownloadTask"},
        {DbUtil::getDownloadTaskLastId() != 0,
         "warning db.getDownloadTaskLastId error. what: no such table: DownloadTask"},
        {DbUtil::getLocalGameLastId() != 0, "warning db.getLocalGameLastId error. what: no such table: Game"},
        {DbUtil::getInstalledGames(games), "warning db.getInstalledGames error. what: no such table: Game"},
    };
    const auto lines = logLines();
    // The extra line is the "db init" line logged by SetUp.
    ASSERT_EQ(lines.size(), std::size(results) + 1); // after "db init"
    for (size_t i = 0; i < std::size(results); ++i) {
        EXPECT_FALSE(results[i].ok) << i;
        EXPECT_EQ(lines[i + 1], results[i].line);
    }
    // Both failed list reads left games as it was, holding game(7).
    EXPECT_EQ(games.front().id, 7);

    EXPECT_FALSE(DbUtil::replace(game(2)));
    EXPECT_EQ(logLines().back(), "warning db.replace error. what: no such table: Game");

    // An error in the emulator lookup gives its error line and then the not-found line.
    sql("DROP TABLE Emulator");
    // A failed type lookup logs its error and then the not-found line. The emu-type lookup logs
    // only its error.
    db::Emulator e;
    EXPECT_FALSE(DbUtil::getEmulatorByType(119, e));
    const auto after = logLines();
    EXPECT_EQ(after[after.size() - 2], "warning db.getEmulatorByType error. what: no such table: Emulator");
    EXPECT_EQ(after.back(), "warning not found emulator type 119 info.");
    EXPECT_FALSE(DbUtil::getEmulatorByEmuType(119, e));
    EXPECT_EQ(logLines().back(), "warning db.getEmulatorByEmuType error. what: no such table: Emulator");
}

// The reads of the library tell a read that failed from an empty library: an empty one replaces
// the caller's rows, a failed one leaves them and says why in the log.
TEST_F(DbOpsTest, LibraryReadsTellAFailureFromAnEmptyLibrary)
{
    // Compares rows by id only. The other fields are covered by the round-trip test.
    const auto ids = [](const std::vector<db::Game> &rows) {
        std::vector<int64_t> out;
        for (const db::Game &row : rows)
            out.push_back(row.id);
        return out;
    };
    const std::vector<db::Game> held{game(9)};
    std::vector<db::Game> all = held, installed = held;
    uint64_t revision = 0;
    // An empty library gives NotFound, empties both vectors and reports the current revision.
    EXPECT_EQ(DbUtil::findAll(all), DbRead::NotFound);
    EXPECT_EQ(DbUtil::getInstalledGamesInPieces(installed, 10, revision), DbRead::NotFound);
    EXPECT_EQ(revision, DbUtil::gamesRevision());
    EXPECT_TRUE(all.empty());
    EXPECT_TRUE(installed.empty());

    DbUtil::replace(game(1));
    DbUtil::replace(game(2, false));
    EXPECT_EQ(DbUtil::findAll(all), DbRead::Found);
    EXPECT_EQ(ids(all), (std::vector<int64_t>{1, 2}));

    // Each case makes the database unreadable in a different way. what is the SQLite message
    // expected in the log.
    const struct {
        lmtest::Unreadable how;
        const char *what;
    } cases[] = {
        {lmtest::Unreadable::LockedByAnotherConnection, "database is locked"},
        {lmtest::Unreadable::NotADatabase, "file is not a database"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(lmtest::unreadableName(c.how));
        // The database is unreadable only while broken lives. The successful read after the loop
        // shows it recovers once broken goes out of scope.
        lmtest::UnreadableLibrary broken(c.how);
        all = installed = held;
        EXPECT_EQ(DbUtil::findAll(all), DbRead::Failed);
        EXPECT_EQ(logLines().back(), std::string("warning db.getAll error, what: ") + c.what);
        revision = 0;
        EXPECT_EQ(DbUtil::getInstalledGamesInPieces(installed, 1, revision), DbRead::Failed);
        // A failed piecewise read leaves revision as the caller set it, here 0.
        EXPECT_EQ(revision, 0u);
        EXPECT_EQ(logLines().back(), std::string("warning db.getInstalledGames error. what: ") + c.what);
        EXPECT_EQ(ids(all), ids(held));
        EXPECT_EQ(ids(installed), ids(held));
    }
    EXPECT_EQ(DbUtil::findAll(all), DbRead::Found);
    EXPECT_EQ(ids(all), (std::vector<int64_t>{1, 2}));
}

TEST_F(DbOpsTest, ParallelWritesAllLandAndNestedCallsDoNotDeadlock)
{
    std::vector<std::thread> threads;
    // Each of 6 threads writes 20 ids t*100+i+1 (thread 2 writes 201..220). No id is shared, so
    // all 120 rows must land.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 20; ++i)
                DbUtil::replace(game(t * 100 + i + 1));
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(query("SELECT count(*) FROM Game"), "120");

    // A thread holding the lock may call further operations (read, then write under one lock).
    std::lock_guard lock(DbUtil::getMutex());
    // The lock taken just above stays held for these calls. They pass only if the holder can take
    // DbUtil's lock again.
    db::Game g;
    ASSERT_TRUE(DbUtil::getById(1, g));
    g.name = "renamed";
    DbUtil::replace(g);
    ASSERT_TRUE(DbUtil::getById(1, g));
    EXPECT_EQ(g.name, "renamed");
}

} // namespace

namespace {

TEST_F(DbOpsTest, ReplacingAllGamesIsOneTransaction)
{
    DbUtil::replace(game(1));
    DbUtil::replace(game(2));
    DbUtil::replace(task(9));
    // Row 1 goes, row 2 becomes uninstalled and row 3 arrives. DownloadTask keeps its row, so only
    // the Game table is replaced.
    EXPECT_TRUE(DbUtil::replaceAllGames({game(2, false), game(3)}));
    EXPECT_EQ(query("SELECT id, installed FROM Game ORDER BY id"), "2|0;3|1");
    EXPECT_EQ(query("SELECT count(*) FROM DownloadTask"), "1");

    // A row that cannot be written undoes the whole change.
    db::Game bad = game(4);
    // This entry is invalid UTF-8, so encoding the list fails.
    bad.filenames = {"\xff\xfe"};
    // game(5) comes before the bad row and is rolled back with it. The table keeps 2 and 3.
    EXPECT_FALSE(DbUtil::replaceAllGames({game(5), bad}));
    EXPECT_EQ(query("SELECT id FROM Game ORDER BY id"), "2;3");
    // An empty list is a valid replacement. It empties the table and returns true.
    EXPECT_TRUE(DbUtil::replaceAllGames({}));
    EXPECT_EQ(query("SELECT count(*) FROM Game"), "0");
}

} // namespace

namespace {

// Every kind of write of the Game table moves the library's revision, also one that fails; reads
// and the other tables leave it.
TEST_F(DbOpsTest, TheRevisionMovesWithEveryWriteOfTheGameTable)
{
    // notUtf8 cannot be encoded, so the writes that use it fail. They are still expected to move
    // the revision.
    DbUtil::replace(game(1));
    DbUtil::replace(game(2));
    db::Game notUtf8 = game(3);
    notUtf8.filenames = {"\xff\xfe"};
    // Switching to a file in a fresh folder and back to path counts as a write of the Game table.
    const std::string otherFile = (lmtest::makeTempDir("other") / "lumora.db").string();
    struct Case {
        const char *name;
        std::function<void()> op;
        bool moves;
    };
    // Each case is measured on its own. The reads case calls every read, and the other-tables case
    // writes only tasks and emulators.
    const Case cases[] = {
        {"replace", [] { DbUtil::replace(game(5)); }, true},
        {"replace that fails", [&] { EXPECT_FALSE(DbUtil::replace(notUtf8)); }, true},
        {"remove", [] { DbUtil::remove<db::Game>(1); }, true},
        {"remove of a missing row", [] { DbUtil::remove<db::Game>(404); }, true},
        {"replace all (one transaction)", [] { DbUtil::replaceAllGames({game(2), game(7)}); }, true},
        {"replace all that fails", [&] { EXPECT_FALSE(DbUtil::replaceAllGames({game(8), notUtf8})); }, true},
        {"remove all", [] { DbUtil::removeAll<db::Game>(); }, true},
        {"init", [] { DbUtil::init(); }, true},
        {"another file", [&] { DbUtil::setDbPath(otherFile); DbUtil::setDbPath(path); }, true},
        {"reads", [] {
             std::vector<db::Game> rows;
             db::Game row;
             DbUtil::getAll(rows);
             DbUtil::getInstalledGames(rows);
             DbUtil::getNewestInstalledGames(rows, 3);
             uint64_t revision = 0;
             DbUtil::getInstalledGamesInPieces(rows, 2, revision);
             DbUtil::getById(int64_t(2), row);
             DbUtil::getLocalGameLastId();
         }, false},
        {"other tables", [] {
             DbUtil::replace(task(9));
             DbUtil::remove<db::DownloadTask>(9);
             DbUtil::removeAll<db::DownloadTask>();
             db::Emulator emulator;
             emulator.id = 3;
             DbUtil::replace(emulator);
         }, false},
    };
    for (const Case &c : cases) {
        const uint64_t before = DbUtil::gamesRevision();
        c.op();
        // moves tells whether the revision must differ after the operation.
        EXPECT_EQ(DbUtil::gamesRevision() != before, c.moves) << c.name;
    }
}

} // namespace

namespace {

// The installed rows read in pieces: all of them whatever the size of a piece, and always one
// state of the library: a write between two pieces starts the read again.
TEST_F(DbOpsTest, InstalledGamesInPiecesAreOneStateOfTheLibrary)
{
    std::vector<db::Game> out;
    uint64_t revision = 0;
    // An empty library gives NotFound and an empty out.
    EXPECT_EQ(DbUtil::getInstalledGamesInPieces(out, 10, revision), DbRead::NotFound);
    EXPECT_TRUE(out.empty());
    std::vector<int64_t> installed;
    for (int64_t id = 1; id <= 30; ++id) {
        // Ids divisible by 4 are not installed: 4, 8, ..., 28. That leaves 23 installed ids, in
        // ascending order.
        DbUtil::replace(game(id, id % 4 != 0));
        if (id % 4 != 0)
            installed.push_back(id);
    }
    const auto ids = [](const std::vector<db::Game> &rows) {
        std::vector<int64_t> out;
        for (const db::Game &row : rows)
            out.push_back(row.id);
        return out;
    };
    // The piece sizes are 1, 7 (not a divisor of 23), exactly 23, and far more than the row count.
    // Each must yield all 23 ids.
    for (const int64_t piece : {1, 7, 23, 1000}) {
        revision = 0;
        ASSERT_EQ(DbUtil::getInstalledGamesInPieces(out, piece, revision), DbRead::Found) << piece;
        EXPECT_EQ(ids(out), installed) << piece;
        // revision reports the library state the rows were read from.
        EXPECT_EQ(revision, DbUtil::gamesRevision()) << piece;
    }

    // A writer switches the library between two sets of games while rows are read one per piece.
    std::vector<db::Game> first, second;
    std::vector<int64_t> firstIds, secondIds;
    for (int64_t id = 1; id <= 30; ++id) {
        first.push_back(game(id));
        firstIds.push_back(id);
        second.push_back(game(id + 30));
        secondIds.push_back(id + 30);
    }
    // The first set is in place before the writer starts, so every read finds rows.
    ASSERT_TRUE(DbUtil::replaceAllGames(first));
    std::atomic<bool> stop{false};
    // The writer keeps swapping whole libraries. Each swap is one transaction, so any consistent
    // read holds exactly one of the two sets.
    std::thread writer([&] {
        while (!stop) {
            DbUtil::replaceAllGames(first);
            DbUtil::replaceAllGames(second);
        }
    });
    for (int read = 0; read < 20; ++read) {
        // One row per piece gives the writer the most chances to write between pieces. The read
        // must restart and still return a single set.
        ASSERT_EQ(DbUtil::getInstalledGamesInPieces(out, 1, revision), DbRead::Found);
        const std::vector<int64_t> got = ids(out);
        EXPECT_TRUE(got == firstIds || got == secondIds) << "read " << read << ": " << got.size() << " rows";
    }
    // stop ends the writer's loop before join, so join cannot wait forever.
    stop = true;
    writer.join();
}

} // namespace
