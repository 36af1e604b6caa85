#include "db/compatibility.h"

#include "corekit/fileutil.h"
#include "corekit/sysutil.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "db/numbertext.h"
#include "db/sqlconnection.h"
#include "db/sqlstatement.h"
#include "utils/appconfig.h"

#include <spdlog/spdlog.h>

#include <ctime>
#include <functional>
#include <vector>

namespace {

using db::sql::Connection;
using db::sql::OpenMode;
using db::sql::Statement;

constexpr int kTakenOver = 3;

// A downloaded game of the earlier installation (table Gameinfo), the columns in use.
struct EarlierGame {
    std::string icon, size, gameId, gameName, filePath, emulatorId;
};

// An imported game of the earlier installation (table LocalGame), the columns in use.
struct EarlierLocalGame {
    std::string filePath, emulatorId;
};

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// One trailing separator less; a lone "/" (the root) stays.
std::string withoutTrailingSeparator(std::string path)
{
    if (path.size() > 1 && isSeparator(path.back()))
        path.pop_back();
    return path;
}

// Every row of the table's query, read by the caller's reader. The earlier database is only read.
// Raises on every database error (no file, no table, a missing column).
void readRows(const std::string &dbPath, const std::string &sql, const std::function<void(const Statement &)> &reader)
{
    Connection connection(dbPath, OpenMode::ReadOnly);
    Statement st(connection, sql);
    while (st.step())
        reader(st);
}

std::vector<EarlierGame> readGameinfo(const std::string &dbPath)
{
    std::vector<EarlierGame> rows;
    readRows(dbPath,
             "SELECT \"Id\", \"Icon\", \"Size\", \"GameId\", \"GameName\", \"EmulatorShortName\", "
             "\"CategoryShortName\", \"IsPlay\", \"IsPK\", \"FilePath\", \"FileName\", \"EmulatorId\", "
             "\"CategoryId\", \"PlayUrl\" FROM \"Gameinfo\"",
             [&rows](const Statement &st) {
                 rows.push_back({st.textAt(1), st.textAt(2), st.textAt(3), st.textAt(4), st.textAt(9), st.textAt(11)});
             });
    return rows;
}

std::vector<EarlierLocalGame> readLocalGame(const std::string &dbPath)
{
    std::vector<EarlierLocalGame> rows;
    readRows(dbPath,
             "SELECT \"Id\", \"GameName\", \"Icon\", \"Size\", \"EmulatorShortName\", \"IsPlay\", \"FilePath\", "
             "\"FileName\", \"EmulatorId\", \"PlayUrl\" FROM \"LocalGame\"",
             [&rows](const Statement &st) { rows.push_back({corekit::toBackslashes(st.textAt(6)), st.textAt(8)}); });
    return rows;
}

// The library row of a downloaded game; raises when GameId or EmulatorId is not a number.
db::Game toLibraryGame(const EarlierGame &earlier)
{
    db::Game game;
    game.id = static_cast<int64_t>(db::readUInt64(earlier.gameId));
    game.icon = earlier.icon;
    game.size = earlier.size;
    game.name = earlier.gameName;
    game.save_menu = withoutTrailingSeparator(corekit::toBackslashes(earlier.filePath));
    game.emu_type = db::readInt32(earlier.emulatorId);
    game.type = 1;
    game.update_time = static_cast<int64_t>(std::time(nullptr));
    game.installed = true;
    game.lang = 0;
    return game;
}

void migrateDownloadedGames(const std::string &dbPath)
{
    std::vector<EarlierGame> rows;
    try {
        rows = readGameinfo(dbPath);
    } catch (const std::exception &e) {
        SPDLOG_WARN("compatibility. database fail. {}", e.what());
        return;
    }
    SPDLOG_INFO("compatibility. Gameinfo {} items", rows.size());
    for (const EarlierGame &earlier : rows) {
        // One bad row is skipped alone; the rows after it are still taken over.
        try {
            db::Game game = toLibraryGame(earlier);
            if (game.id <= 0) {
                SPDLOG_WARN("compatibility. game id {} is not valid", earlier.gameId);
                continue;
            }
            GameUtil::fillGameNames(game);
            if (game.filenames.empty()) {
                SPDLOG_WARN("compatibility. game {} filenames is empty", game.id);
                continue;
            }
            SPDLOG_INFO("compatibility. insert game {}", game.id);
            DbUtil::replace(game);
        } catch (const std::exception &e) {
            SPDLOG_WARN("compatibility. database fail. {}", e.what());
        }
    }
}

void migrateImportedGames(const std::string &dbPath)
{
    std::vector<EarlierLocalGame> rows;
    try {
        rows = readLocalGame(dbPath);
    } catch (const std::exception &e) {
        SPDLOG_WARN("compatibility. database fail. {}", e.what());
        return;
    }
    std::erase_if(rows, [](const EarlierLocalGame &row) { return !corekit::pathExists(row.filePath); });
    SPDLOG_INFO("compatibility. LocalGame {} items", rows.size());
    for (const EarlierLocalGame &row : rows) {
        try {
            GameUtil::importGame({row.filePath}, db::readInt32(row.emulatorId), 0);
        } catch (const std::exception &e) {
            SPDLOG_WARN("compatibility. database fail. {}", e.what());
        }
    }
}

} // namespace

std::string earlierInstallKey()
{
    return LM_EARLIER_INSTALL_KEY;
}

std::string earlierInstallRegistryKey()
{
    return "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + earlierInstallKey();
}

void compatibility()
{
    SPDLOG_INFO("compatibility...");
    if (!appConfig) {
        SPDLOG_WARN("compatibility. no settings object");
        return;
    }
    if (appConfig->snapshot().FirstRun == kTakenOver) {
        SPDLOG_INFO("compatibility ok");
        return;
    }
    std::string folder;
    const long rc = corekit::readRegistryString(earlierInstallRegistryKey(), "InstallLocation", folder);
    if (rc != 0) {
        SPDLOG_INFO("compatibility. queryValue fail. {}", rc);
        return;
    }
    SPDLOG_INFO("compatibility. last version install location: {}", folder);
    // The folder is a prefix for the file names; one separator joins them.
    folder = corekit::toBackslashes(folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';

    // Without an earlier settings file the copy fails and the current settings stay.
    corekit::copyPath(folder + "lumora.cfg", appConfig->path(), true);
    appConfig->load();
    // From the save on the migration counts as done, whatever happens to the games.
    appConfig->update([](AppSettings &s) {
        s.RomPath = withoutTrailingSeparator(s.RomPath);
        s.FirstRun = kTakenOver;
    });

    const std::string dbPath = folder + "database/lumora.db";
    if (!corekit::pathExists(dbPath)) {
        SPDLOG_WARN("compatibility. dbPath not exist");
        return;
    }
    migrateDownloadedGames(dbPath);
    migrateImportedGames(dbPath);
    SPDLOG_INFO("compatibility. success");
}
