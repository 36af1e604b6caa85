/*
 * Implements DbUtil's static operations over SQLite through db::sql's Connection and Statement.
 * Each public call takes the one recursive mutex, opens a fresh Connection to dbPath(), runs its
 * statements and turns any exception into a log line and a result. Generic helpers (selectRows,
 * replaceRow, findRow, allRows) take their column layout from tableOf<Row>(), so the public
 * overloads only forward to them. A process-wide revision counter is moved by a TableWrite guard
 * on each Game-table write, and getInstalledGamesInPieces compares it between pieces to notice
 * writes made while the lock was let go.
 */
#include "db/dbutil.h"

#include "db/schemasync.h"
#include "db/sqlconnection.h"
#include "db/table.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <iterator>
#include <type_traits>

#include "corekit/fileutil.h"
#include "utils/apppaths.h"

using db::sql::Connection;
using db::sql::Statement;
using db::sql::tableOf;

namespace {

// Every column of the rows of Row that the fixed tail text (WHERE/ORDER/LIMIT with "?" marks)
// selects; the arguments are bound to the marks in order.
template <class Row, class... Args>
std::vector<Row> selectRows(Connection &connection, std::string_view tail, const Args &...args)
{
    const auto &table = tableOf<Row>();
    Statement st(connection, db::sql::selectSql(table) + std::string(tail));
    // SQLite's bind positions start at 1. The comma fold binds the arguments left to right, so the
    // first argument goes to the first "?" of the tail.
    int index = 1;
    (st.bind(index++, args), ...);
    std::vector<Row> rows;
    while (st.step())
        rows.push_back(db::sql::readRow(table, st));
    return rows;
}

// The first column of the first result row as an integer; 0 when there is none or it is NULL.
int64_t selectInt(Connection &connection, std::string_view sql)
{
    Statement st(connection, sql);
    return st.step() ? st.int64At(0) : 0;
}

std::atomic<uint64_t> &gamesRevisionCounter()
{
    // Starts at 1, not 0, because getInstalledGamesInPieces uses a readAt of 0 to mean that no
    // revision has been taken yet. Being a function-local static, it is created once, even when
    // several threads ask first.
    static std::atomic<uint64_t> revision{1};
    return revision;
}

// Moves the library's revision when it goes out of scope, for a write of Row's table: declared
// after the lock, so the revision moves while the lock is still held, also when the write threw.
template <class Row> struct TableWrite
{
    TableWrite() = default;
    TableWrite(const TableWrite &) = delete;
    TableWrite &operator=(const TableWrite &) = delete;
    ~TableWrite()
    {
        // Only Game-table writes move the revision. For example, replace(db::Emulator) leaves it
        // as it was, since readers of the revision only hold Game rows.
        if constexpr (std::is_same_v<Row, db::Game>)
            ++gamesRevisionCounter();
    }
};

template <class Row> bool replaceRow(const Row &row)
{
    std::lock_guard lock(DbUtil::getMutex());
    const TableWrite<Row> written;
    try {
        const auto &table = tableOf<Row>();
        // dbPath() locks the same mutex again while it is already held here. The mutex is
        // recursive, so this nested lock does not block.
        Connection connection(DbUtil::dbPath());
        Statement st(connection, db::sql::replaceSql(table));
        db::sql::bindRow(table, row, st);
        st.step();
        return true;
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.replace error. what: {}", e.what());
        return false;
    }
}

template <class Row> DbRead findRow(int64_t id, Row &out)
{
    std::lock_guard lock(DbUtil::getMutex());
    try {
        Connection connection(DbUtil::dbPath());
        // The int32 overloads reach this through the int64_t parameter, so every id is bound as a
        // 64-bit integer.
        auto rows = selectRows<Row>(connection, " WHERE \"id\" = ?", id);
        if (rows.empty())
            return DbRead::NotFound;
        out = std::move(rows.front());
        return DbRead::Found;
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.getById error. id: {}, what: {}", id, e.what());
        return DbRead::Failed;
    }
}

template <class Row> DbRead allRows(std::vector<Row> &out)
{
    std::lock_guard lock(DbUtil::getMutex());
    try {
        Connection connection(DbUtil::dbPath());
        // An empty tail selects every row with no ORDER BY, which leaves the order to SQLite.
        out = selectRows<Row>(connection, "");
        // An empty table gives NotFound, yet out has already been replaced by the empty vector.
        return out.empty() ? DbRead::NotFound : DbRead::Found;
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.getAll error, what: {}", e.what());
        return DbRead::Failed;
    }
}

// "lumora.db" in the data folder: the one start-up fixed, else "Lumora" in the user's
// application-data folder.
std::string defaultDbPath()
{
    const std::string folder =
        dataFolderPath.empty() ? corekit::getAppDataPath() + "/Lumora" : dataFolderPath;
    return folder + "/lumora.db";
}

std::string &pathOverride()
{
    // An empty string means "not derived yet": dbPath fills it in on first use. A later
    // setDbPath("") makes the next dbPath derive the default again.
    static std::string path;
    return path;
}

} // namespace

std::recursive_mutex &DbUtil::getMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::string DbUtil::dbPath()
{
    // The lock guards the shared path string as well as the first derivation.
    std::lock_guard lock(getMutex());
    std::string &path = pathOverride();
    if (path.empty())
        path = defaultDbPath();
    return path;
}

void DbUtil::setDbPath(const std::string &path)
{
    std::lock_guard lock(getMutex());
    // Switching files moves the revision. Rows a reader took from the old file then no longer
    // match the revision, so that reader reads again.
    const TableWrite<db::Game> anotherFile;
    pathOverride() = path;
}

uint64_t DbUtil::gamesRevision()
{
    return gamesRevisionCounter().load();
}

bool DbUtil::init()
{
    SPDLOG_DEBUG("db init");
    std::lock_guard lock(getMutex());
    // syncTable may change the Game table, so rows read before init are not taken to still hold.
    const TableWrite<db::Game> synced;
    try {
        // Opening the connection first means restrictToOwner below works on a file that has just
        // been opened.
        Connection connection(dbPath());
        // The library is for the user alone, also when an earlier run left it open; SQLite gives
        // its journal the same rights.
        corekit::restrictToOwner(dbPath());
        db::sql::syncTable(connection, tableOf<db::Emulator>().spec());
        db::sql::syncTable(connection, tableOf<db::DownloadTask>().spec());
        db::sql::syncTable(connection, tableOf<db::Game>().spec());
        return true;
    } catch (const std::exception &e) {
        SPDLOG_ERROR("db init error. path: {}, what: {}", dbPath(), e.what());
        return false;
    }
}

bool DbUtil::replace(const db::Game &row)
{
    return replaceRow(row);
}
bool DbUtil::replace(const db::Emulator &row)
{
    return replaceRow(row);
}
bool DbUtil::replace(const db::DownloadTask &row)
{
    return replaceRow(row);
}

bool DbUtil::getById(int32_t id, db::Game &out)
{
    return findRow(id, out) == DbRead::Found;
}
bool DbUtil::getById(int64_t id, db::Game &out)
{
    return findRow(id, out) == DbRead::Found;
}
bool DbUtil::getById(int32_t id, db::Emulator &out)
{
    return findRow(id, out) == DbRead::Found;
}
bool DbUtil::getById(int64_t id, db::Emulator &out)
{
    return findRow(id, out) == DbRead::Found;
}
bool DbUtil::getById(int64_t id, db::DownloadTask &out)
{
    return findRow(id, out) == DbRead::Found;
}

DbRead DbUtil::findById(int64_t id, db::Game &out)
{
    return findRow(id, out);
}
DbRead DbUtil::findById(int64_t id, db::Emulator &out)
{
    return findRow(id, out);
}
DbRead DbUtil::findById(int64_t id, db::DownloadTask &out)
{
    return findRow(id, out);
}

bool DbUtil::getAll(std::vector<db::Game> &out)
{
    return allRows(out) == DbRead::Found;
}
bool DbUtil::getAll(std::vector<db::Emulator> &out)
{
    return allRows(out) == DbRead::Found;
}
bool DbUtil::getAll(std::vector<db::DownloadTask> &out)
{
    return allRows(out) == DbRead::Found;
}

DbRead DbUtil::findAll(std::vector<db::Game> &out)
{
    return allRows(out);
}

template <class Row> bool DbUtil::remove(int64_t id)
{
    std::lock_guard lock(getMutex());
    const TableWrite<Row> written;
    try {
        Connection connection(dbPath());
        // Deleting an id that does not exist still runs the statement and returns true.
        Statement st(connection, "DELETE FROM " + db::sql::quoted(tableOf<Row>().name) + " WHERE \"id\" = ?");
        st.bind(1, id);
        st.step();
        return true;
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.remove error. id: {}, what: {}", id, e.what());
        return false;
    }
}

template <class Row> bool DbUtil::removeAll()
{
    std::lock_guard lock(getMutex());
    const TableWrite<Row> written;
    try {
        Connection connection(dbPath());
        Statement st(connection, "DELETE FROM " + db::sql::quoted(tableOf<Row>().name));
        st.step();
        return true;
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.removeAll error. what: {}", e.what());
        return false;
    }
}

bool DbUtil::replaceAllGames(const std::vector<db::Game> &rows)
{
    std::lock_guard lock(getMutex());
    const TableWrite<db::Game> written;
    try {
        const auto &table = tableOf<db::Game>();
        Connection connection(dbPath());
        // The delete and every insert share one transaction, so a failure part way leaves the
        // previous rows as they were.
        connection.exec("BEGIN");
        try {
            connection.exec("DELETE FROM " + db::sql::quoted(table.name));
            for (const db::Game &row : rows) {
                Statement st(connection, db::sql::replaceSql(table));
                db::sql::bindRow(table, row, st);
                st.step();
            }
            connection.exec("COMMIT");
        } catch (...) {
            // Rethrown to the outer catch, which logs and returns false. If ROLLBACK itself
            // throws, that exception is the one logged.
            connection.exec("ROLLBACK");
            throw;
        }
        return true;
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.replaceAllGames error. what: {}", e.what());
        return false;
    }
}

// Only these instantiations exist, matching the extern declarations in the header. Calling remove
// or removeAll with any other Row type does not link.
template bool DbUtil::remove<db::Game>(int64_t);
template bool DbUtil::remove<db::DownloadTask>(int64_t);
template bool DbUtil::removeAll<db::Game>();
template bool DbUtil::removeAll<db::DownloadTask>();

bool DbUtil::getEmulatorByType(int32_t emuType, db::Emulator &out)
{
    std::lock_guard lock(getMutex());
    try {
        Connection connection(dbPath());
        auto rows = selectRows<db::Emulator>(connection, " WHERE \"emu_type\" = ? LIMIT 1", emuType);
        if (!rows.empty()) {
            out = std::move(rows.front());
            return true;
        }
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.getEmulatorByType error. what: {}", e.what());
    }
    // This line is reached both when no row matched and after a caught exception, so a failed read
    // logs two warnings.
    SPDLOG_WARN("not found emulator type {} info.", emuType);
    return false;
}

bool DbUtil::getEmulatorByEmuType(int64_t emuType, db::Emulator &out)
{
    std::lock_guard lock(getMutex());
    try {
        Connection connection(dbPath());
        // All matching rows are read, but only the first is kept.
        auto rows = selectRows<db::Emulator>(connection, " WHERE \"emu_type\" = ?", emuType);
        if (rows.empty())
            return false;
        out = std::move(rows.front());
        return true;
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.getEmulatorByEmuType error. what: {}", e.what());
        return false;
    }
}

bool DbUtil::queryPage(std::vector<db::DownloadTask> &out, int32_t page)
{
    std::lock_guard lock(getMutex());
    try {
        Connection connection(dbPath());
        // 64-bit offset: a huge page number must not overflow.
        const int64_t offset = static_cast<int64_t>(page) * 10;
        out =
            selectRows<db::DownloadTask>(connection, " ORDER BY \"id\" DESC LIMIT ?, ?", offset, int64_t{10});
        return !out.empty();
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.queryPage error. what: {}", e.what());
        return false;
    }
}

int64_t DbUtil::getDownloadTaskLastId()
{
    std::lock_guard lock(getMutex());
    try {
        Connection connection(dbPath());
        return selectInt(connection, "SELECT \"id\" FROM \"DownloadTask\" ORDER BY \"id\" DESC LIMIT 1");
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.getDownloadTaskLastId error. what: {}", e.what());
        return 0;
    }
}

int64_t DbUtil::getLocalGameLastId()
{
    std::lock_guard lock(getMutex());
    try {
        Connection connection(dbPath());
        // MAX over no matching rows yields NULL, which selectInt turns into 0. Ids of 1000000 and
        // above are left out: with ids 42 and 1000005 stored, the answer is 42.
        return selectInt(connection, "SELECT MAX(\"id\") FROM \"Game\" WHERE \"id\" < 1000000");
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.getLocalGameLastId error. what: {}", e.what());
        return 0;
    }
}

namespace {

// The Game rows whose installed flag is 1, then `tail` (an order, a limit) with its arguments.
template <class... Args>
DbRead installedGames(std::vector<db::Game> &out, std::string_view tail, const Args &...args)
{
    std::lock_guard lock(DbUtil::getMutex());
    try {
        Connection connection(DbUtil::dbPath());
        // The tail follows the WHERE clause directly, so it must begin with a space or be empty.
        out = selectRows<db::Game>(connection, " WHERE \"installed\" = 1" + std::string(tail), args...);
        return out.empty() ? DbRead::NotFound : DbRead::Found;
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.getInstalledGames error. what: {}", e.what());
        return DbRead::Failed;
    }
}

} // namespace

bool DbUtil::getInstalledGames(std::vector<db::Game> &out)
{
    return installedGames(out, "") == DbRead::Found;
}

DbRead DbUtil::getInstalledGamesInPieces(std::vector<db::Game> &out, int64_t piece, uint64_t &revision)
{
    // A piece of 0 would read nothing yet count as a full piece (0 == 0), and the loop would never
    // end. 1 is the least piece that makes progress.
    piece = std::max<int64_t>(piece, 1);
    for (int start = 0; start < 3; ++start) {
        std::vector<db::Game> rows;
        uint64_t readAt = 0;
        // Reading on from the last id seen (id > after), rather than by offset, lets each piece
        // start where the previous one ended. INT64_MIN lets the first piece include every id.
        int64_t after = INT64_MIN;
        for (bool more = true; more;) {
            // The lock lives for one pass of the loop only, so other threads get in between
            // pieces.
            std::lock_guard lock(getMutex());
            if (readAt == 0)
                readAt = gamesRevision();
            else if (gamesRevision() != readAt)
                break; // written meanwhile: the pieces would not fit together
            std::vector<db::Game> part;
            try {
                Connection connection(dbPath());
                part = selectRows<db::Game>(connection, " WHERE \"installed\" = 1 AND \"id\" > ? ORDER BY \"id\" LIMIT ?",
                                            after, piece);
            } catch (const std::exception &e) {
                SPDLOG_WARN("db.getInstalledGames error. what: {}", e.what());
                return DbRead::Failed;
            }
            // A full piece means more rows may follow. With piece 100 and 250 installed games, the
            // pieces hold 100, 100 and 50, and the third ends the read. With exactly 200, a third,
            // empty read ends it.
            more = int64_t(part.size()) == piece;
            if (!part.empty())
                after = part.back().id;
            rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
            if (!more) {
                out = std::move(rows);
                // The last piece was read under the same lock hold as the revision check, so the
                // rows and the revision belong together.
                revision = readAt;
                return out.empty() ? DbRead::NotFound : DbRead::Found;
            }
        }
    }
    // The fallback holds the lock across both the revision read and the full read. installedGames
    // locks again, which the recursive mutex allows.
    std::lock_guard lock(getMutex());
    const uint64_t readAt = gamesRevision();
    const DbRead read = installedGames(out, "");
    if (read != DbRead::Failed)
        revision = readAt;
    return read;
}

DbRead DbUtil::getGameFoldersInUse(std::vector<std::string> &out)
{
    std::lock_guard lock(getMutex());
    try {
        Connection connection(dbPath());
        // Covers installed games and games that have a stored download task of item_type 1.
        // DISTINCT folds folders shared by several rows into one.
        Statement st(connection, "SELECT DISTINCT \"save_menu\" FROM \"Game\" WHERE \"installed\" = 1 OR \"id\" IN "
                                 "(SELECT \"tid\" FROM \"DownloadTask\" WHERE \"item_type\" = 1)");
        std::vector<std::string> folders;
        while (st.step())
            if (!st.isNull(0))
                folders.push_back(st.textAt(0));
        out = std::move(folders);
        return out.empty() ? DbRead::NotFound : DbRead::Found;
    } catch (const std::exception &e) {
        SPDLOG_WARN("db.getGameFoldersInUse error. what: {}", e.what());
        return DbRead::Failed;
    }
}

bool DbUtil::getNewestInstalledGames(std::vector<db::Game> &out, int64_t limit)
{
    // The id ordering breaks ties between equal update_time values, so the first `limit` rows are
    // the same on each call.
    return installedGames(out, " ORDER BY \"update_time\" DESC, \"id\" DESC LIMIT ?", limit) == DbRead::Found;
}
