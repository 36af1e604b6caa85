// Cost of the library database layer against the same statements run through the sqlite3 C API
// by hand: replace 10,000 games and 1,000 task summaries, page through the summaries and read
// the installed games.
// Both sides open the file per operation, as DbUtil does. The files live in memory (/dev/shm when
// there is one) so that disk flushes do not drown the difference; each side runs three times on
// fresh files, alternating, and the best run counts. Prints both times and the ratio.
#include "db/dbutil.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Every game id from 1 to kRows is written; makeGame marks the even ids installed, so each
// installed read should give kRows / 2 = 5,000 rows.
constexpr int kRows = 10000;
constexpr int kTasks = 1000; // 100 pages
// The installed query runs 20 times so that reads weigh in the total beside the 11,000 writes.
constexpr int kInstalledReads = 20;

// Builds the same row for the same id on both sides, so both files end up holding identical data.
db::Game makeGame(int64_t i)
{
    db::Game g;
    g.id = i;
    g.name = "Game number " + std::to_string(i);
    g.size = "123.45";
    g.icon = "https://img.example/icon/" + std::to_string(i) + ".png";
    g.save_menu = "/home/user/Games/PS/" + std::to_string(i);
    g.filenames = {"disc1.bin", "disc1.cue"};
    g.emu_type = 119;
    g.type = 1;
    g.update_time = 1700000000 + i;
    g.installed = i % 2 == 0;
    g.lang = 1;
    return g;
}

// Fields not set here keep their defaults, and directReplaceTask still binds them
// (downloaded_size, status, tid), just as a full row write would.
db::DownloadTask makeTask(int64_t i)
{
    db::DownloadTask t;
    t.id = i;
    t.name = "Task " + std::to_string(i);
    t.total_size = 1 << 20;
    t.ico = "https://img.example/icon.png";
    t.item_type = 1;
    return t;
}

// Wall-clock seconds from `since` until now, so each run's time includes building its rows.
double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The layer: every operation through DbUtil.
double runLayer()
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kRows; ++i) {
        DbUtil::replace(makeGame(i));
        // Tasks are written in the same loop as the first 1,000 games, so both sides mix writes to
        // the two tables in the same order.
        if (i <= kTasks)
            DbUtil::replace(makeTask(i));
    }
    std::vector<db::DownloadTask> page;
    // The body is empty on purpose: queryPage both fills the page and reports whether it got rows,
    // so the loop stops at the first page it reports as empty.
    for (int p = 0; DbUtil::queryPage(page, p); ++p) {
    }
    std::vector<db::Game> installed;
    for (int r = 0; r < kInstalledReads; ++r)
        DbUtil::getInstalledGames(installed);
    // Only reports a wrong count; the run's time still counts.
    if (installed.size() != kRows / 2)
        std::fprintf(stderr, "layer read %zu installed games\n", installed.size());
    return seconds(start);
}

// The reference: the same statements written out by hand.
struct Direct {
    // Each direct operation opens and closes its own connection, read-write and created if
    // missing, to match the per-operation opening the layer is measured with.
    sqlite3 *db = nullptr;
    explicit Direct(const std::string &path)
    {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~Direct() { sqlite3_close(db); }
};

void text(sqlite3_stmt *st, int i, const std::string &s)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary argument such as the JSON dump
    // can be destroyed once the call returns.
    sqlite3_bind_text(st, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

std::string column(sqlite3_stmt *st, int i)
{
    const auto *t = sqlite3_column_text(st, i);
    // A NULL column gives an empty string; the length comes from sqlite3_column_bytes rather than
    // a terminator.
    return t ? std::string(reinterpret_cast<const char *>(t), sqlite3_column_bytes(st, i)) : "";
}

void directReplaceGame(const std::string &path, const db::Game &g)
{
    Direct d(path);
    sqlite3_stmt *st = nullptr;
    // The column list has to match the "Game" table that DbUtil::init creates in this file.
    sqlite3_prepare_v2(d.db,
                       "REPLACE INTO \"Game\" (\"id\",\"name\",\"size\",\"icon\",\"save_menu\","
                       "\"filenames\",\"emu_type\",\"type\",\"update_time\",\"installed\",\"lang\") "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, g.id);
    text(st, 2, g.name);
    text(st, 3, g.size);
    text(st, 4, g.icon);
    text(st, 5, g.save_menu);
    // The file list is stored as JSON array text, for example ["disc1.bin","disc1.cue"];
    // directInstalled parses it back.
    text(st, 6, nlohmann::json(g.filenames).dump());
    sqlite3_bind_int64(st, 7, g.emu_type);
    sqlite3_bind_int64(st, 8, g.type);
    sqlite3_bind_int64(st, 9, g.update_time);
    // The bool is bound as 0 or 1, which is what the `"installed" = 1` filter in directInstalled
    // matches.
    sqlite3_bind_int64(st, 10, g.installed);
    sqlite3_bind_int64(st, 11, g.lang);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

void directReplaceTask(const std::string &path, const db::DownloadTask &t)
{
    Direct d(path);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(d.db,
                       "REPLACE INTO \"DownloadTask\" (\"id\",\"name\",\"downloaded_size\","
                       "\"total_size\",\"status\",\"ico\",\"item_type\",\"tid\") "
                       "VALUES (?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, t.id);
    text(st, 2, t.name);
    sqlite3_bind_int64(st, 3, t.downloaded_size);
    sqlite3_bind_int64(st, 4, t.total_size);
    sqlite3_bind_int64(st, 5, t.status);
    text(st, 6, t.ico);
    sqlite3_bind_int64(st, 7, t.item_type);
    sqlite3_bind_int64(st, 8, t.tid);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

bool directPage(const std::string &path, int page, std::vector<db::DownloadTask> &out)
{
    Direct d(path);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(d.db,
                       "SELECT \"id\",\"name\",\"downloaded_size\",\"total_size\",\"status\","
                       "\"ico\",\"item_type\",\"tid\" FROM \"DownloadTask\" "
                       "ORDER BY \"id\" DESC LIMIT ?, ?",
                       -1, &st, nullptr);
    // LIMIT offset, count: page 3 gives offset 30, so with ids 1000..1 in descending order it
    // returns ids 970 down to 961. Widening to int64 before multiplying keeps the offset from
    // overflowing int.
    sqlite3_bind_int64(st, 1, static_cast<int64_t>(page) * 10);
    sqlite3_bind_int64(st, 2, 10);
    out.clear();
    while (sqlite3_step(st) == SQLITE_ROW) {
        db::DownloadTask t;
        t.id = sqlite3_column_int64(st, 0);
        t.name = column(st, 1);
        t.downloaded_size = sqlite3_column_int64(st, 2);
        t.total_size = sqlite3_column_int64(st, 3);
        t.status = static_cast<int32_t>(sqlite3_column_int64(st, 4));
        t.ico = column(st, 5);
        t.item_type = static_cast<int32_t>(sqlite3_column_int64(st, 6));
        t.tid = static_cast<int32_t>(sqlite3_column_int64(st, 7));
        out.push_back(std::move(t));
    }
    sqlite3_finalize(st);
    // An empty page ends runDirect's paging loop: with 1,000 tasks, page 100 (offset 1,000) is the
    // first empty one, after 101 queries.
    return !out.empty();
}

void directInstalled(const std::string &path, std::vector<db::Game> &out)
{
    Direct d(path);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(d.db,
                       "SELECT \"id\",\"name\",\"size\",\"icon\",\"save_menu\",\"filenames\","
                       "\"emu_type\",\"type\",\"update_time\",\"installed\",\"lang\" FROM \"Game\" "
                       "WHERE \"installed\" = 1",
                       -1, &st, nullptr);
    out.clear();
    while (sqlite3_step(st) == SQLITE_ROW) {
        db::Game g;
        g.id = sqlite3_column_int64(st, 0);
        g.name = column(st, 1);
        g.size = column(st, 2);
        g.icon = column(st, 3);
        g.save_menu = column(st, 4);
        g.filenames = nlohmann::json::parse(column(st, 5)).get<std::vector<std::string>>();
        g.emu_type = static_cast<int32_t>(sqlite3_column_int64(st, 6));
        g.type = static_cast<int32_t>(sqlite3_column_int64(st, 7));
        g.update_time = sqlite3_column_int64(st, 8);
        // Any non-zero value reads as installed.
        g.installed = sqlite3_column_int64(st, 9) != 0;
        g.lang = static_cast<int32_t>(sqlite3_column_int64(st, 10));
        out.push_back(std::move(g));
    }
    sqlite3_finalize(st);
}

double runDirect(const std::string &path)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kRows; ++i) {
        directReplaceGame(path, makeGame(i));
        if (i <= kTasks)
            directReplaceTask(path, makeTask(i));
    }
    std::vector<db::DownloadTask> page;
    // Same empty-bodied paging loop as runLayer, ending at the first empty page.
    for (int p = 0; directPage(path, p, page); ++p) {
    }
    std::vector<db::Game> installed;
    for (int r = 0; r < kInstalledReads; ++r)
        directInstalled(path, installed);
    if (installed.size() != kRows / 2)
        std::fprintf(stderr, "direct read %zu installed games\n", installed.size());
    return seconds(start);
}

} // namespace

int main()
{
    namespace fs = std::filesystem;
    // /dev/shm is memory-backed, so the sqlite files avoid disk flushes when it exists; otherwise
    // the system temporary folder is used.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string dir = (base / "lm-db-bench-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why the writable buffer of `dir` is
    // passed.
    if (!mkdtemp(dir.data()))
        return 1;
    // Only warnings and above are logged, so logging does not add to the layer's time.
    spdlog::set_level(spdlog::level::warn);

    // Large starting values so that the first round's times always replace them in the std::min
    // below.
    double layer = 1e9;
    double direct = 1e9;
    for (int round = 0; round < 3; ++round) {
        const std::string layerPath = dir + "/layer" + std::to_string(round) + ".db";
        const std::string directPath = dir + "/direct" + std::to_string(round) + ".db";
        // init is run on the reference file only to create the same tables there; the path is then
        // switched back so that every DbUtil call in runLayer goes to the layer's file. Swapping
        // these two steps would send the layer's writes into the reference file.
        DbUtil::setDbPath(directPath); // the same tables for the reference
        DbUtil::init();
        DbUtil::setDbPath(layerPath);
        DbUtil::init();
        // Each round uses fresh files named by its round number, and the sides alternate so that a
        // busy moment of the machine does not land on one side alone.
        direct = std::min(direct, runDirect(directPath));
        layer = std::min(layer, runLayer());
    }
    // A ratio above 1 means the layer is slower: for example, 2.4 s against 2.0 s prints 1.20.
    std::printf("db layer: %.3f s, sqlite3 C API: %.3f s, ratio %.2f\n", layer, direct, layer / direct);
    // Removes every round's files together with the folder.
    fs::remove_all(dir);
    return 0;
}
