#pragma once
// DbUtil: the only way into the library database file. Static operations, callable from any
// thread. Each one holds the one recursive database lock for its whole run, opens the file,
// runs one statement, closes the file, and reports failure by its result and a warning log
// line: no exception leaves it. Nothing is cached between calls.

#include "db/rows.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace dadezo {
struct Game;
struct EmulatorBase;
}

// Outcome of a single-row read, for callers that must not take a failed read for a missing row.
enum class DbRead { Found, NotFound, Failed };

class DbUtil {
public:
    // The database lock; created on first use (safe when several threads ask at once).
    static std::recursive_mutex &getMutex();

    // The database file: "lumora.db" in the data folder, derived on first use. setDbPath points
    // every later operation at another file (tests, tools).
    static std::string dbPath();
    static void setDbPath(const std::string &path);

    // Opens the file (created when missing) and brings the tables Emulator, DownloadTask and
    // Game in line with their definitions, keeping every row. Call once at start-up after the
    // data folder exists. False (and an error log line) when the file cannot be opened or a
    // table cannot be brought in line; the program can still run without a library.
    static bool init();

    // The revision of the library: a number that moves with every write of the Game table
    // (replace, remove, removeAll, replaceAllGames, also one that fails part way) and whenever
    // the database is opened anew (init, setDbPath). While it stays the same, the Game rows are
    // as they were, so a reader that kept what it read need not read them again. Writes move it
    // before they let go of the database lock: read it under that lock together with the rows to
    // know which revision the rows are. Changes another process makes to the file are not seen.
    static uint64_t gamesRevision();

    // Writes every column of the row: a row with that id is replaced whole, else added. True
    // when the row was written (callers may ignore it; a failure is logged).
    static bool replace(const db::Game &row);
    static bool replace(const db::Emulator &row);
    static bool replace(const db::DownloadTask &row);

    // True and out replaced by the row with that id; false (out unchanged) when there is none
    // or on error.
    static bool getById(int32_t id, db::Game &out);
    static bool getById(int64_t id, db::Game &out);
    static bool getById(int32_t id, db::Emulator &out);
    static bool getById(int64_t id, db::Emulator &out);
    static bool getById(int64_t id, db::DownloadTask &out);

    // As getById, but tells a failed read from a missing row.
    static DbRead findById(int64_t id, db::Game &out);
    static DbRead findById(int64_t id, db::Emulator &out);
    static DbRead findById(int64_t id, db::DownloadTask &out);

    // Every row in the order SQLite returns them; out replaced on success (also when empty).
    // True when there is at least one row.
    static bool getAll(std::vector<db::Game> &out);
    static bool getAll(std::vector<db::Emulator> &out);
    static bool getAll(std::vector<db::DownloadTask> &out);
    // As getAll, but tells a failed read (out unchanged) from an empty table (out emptied).
    static DbRead findAll(std::vector<db::Game> &out);

    // Deletes the row with that id / every row; true when the statement ran. Row is db::Game or
    // db::DownloadTask.
    template <class Row> static bool remove(int64_t id);
    template <class Row> static bool removeAll();
    // Replaces every Game row by the given rows in one transaction: on any failure nothing
    // changes and the result is false.
    static bool replaceAllGames(const std::vector<db::Game> &rows);

    // The first Emulator row of the platform (LIMIT 1); none gives the warning
    // "not found emulator type {} info." and false.
    static bool getEmulatorByType(int32_t emuType, db::Emulator &out);
    // The same lookup over all matching rows, without the warning.
    static bool getEmulatorByEmuType(int64_t emuType, db::Emulator &out);

    // Download-task summaries by id, highest first, 10 per page from page * 10.
    static bool queryPage(std::vector<db::DownloadTask> &out, int32_t page);
    // The largest download-task id; 0 when there is none or on error.
    static int64_t getDownloadTaskLastId();
    // The largest game id below 1000000 (imported games); 0 when there is none or on error.
    static int64_t getLocalGameLastId();
    // The Game rows whose installed flag is 1.
    static bool getInstalledGames(std::vector<db::Game> &out);
    // The same rows read `piece` at a time (in the order of their ids), the database lock let go
    // between the pieces: the operations of other threads (the GUI thread's among them) wait for
    // one piece at most, not for the whole library. A write between two pieces (the revision
    // moved) starts the read again; after three such starts the rows are read in one hold.
    // Found or NotFound (no installed game) with out replaced and `revision` set to the library's
    // revision the rows are of (gamesRevision); Failed with out and revision unchanged.
    static DbRead getInstalledGamesInPieces(std::vector<db::Game> &out, int64_t piece, uint64_t &revision);
    // The first `limit` of them, newest first (update_time, then id, both descending): the order
    // the library page starts in.
    static bool getNewestInstalledGames(std::vector<db::Game> &out, int64_t limit);
    // The distinct folders of the games in the library and of the games whose download task is
    // stored: where the library keeps files. Failed with out unchanged.
    static DbRead getGameFoldersInUse(std::vector<std::string> &out);

    // Portal records into rows, filled in place: fields the conversion does not set (installed;
    // a game's update_time; a game's file list unless a PC game names its program; an
    // emulator's dependencies when the record has none) keep what the caller put there. Nothing
    // is written to the database. A game id, platform id or emulator bitness that is not a
    // 32-bit number raises std::invalid_argument or std::out_of_range (see numbertext.h), and a
    // configuration item that is not UTF-8 the JSON library's error, with the row partly
    // filled: every caller catches it, logs it and skips that record. Any thread (the settings
    // are read through a snapshot). They read portal records, so they are defined in lm_portal
    // (portal/dbconvert.cpp).
    static void toDbGame(const dadezo::Game &game, db::Game &row);
    static void toDbEmulator(const dadezo::EmulatorBase &emulator, db::Emulator &row);
};

extern template bool DbUtil::remove<db::Game>(int64_t);
extern template bool DbUtil::remove<db::DownloadTask>(int64_t);
extern template bool DbUtil::removeAll<db::Game>();
extern template bool DbUtil::removeAll<db::DownloadTask>();
