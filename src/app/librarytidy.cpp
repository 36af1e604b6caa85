/*
 * Reconciles library rows with the disk. Installed emulators whose first executable is missing are
 * marked not installed and rewritten. Installed games with no files, or with any file missing, are
 * deleted. run returns the ids of the game rows whose delete succeeded.
 */
#include "app/librarytidy.h"

#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "emulator/emulatorutil.h"

#include <spdlog/spdlog.h>

namespace {

void tidyEmulators()
{
    std::vector<db::Emulator> rows;
    if (!DbUtil::getAll(rows))
        return;
    for (db::Emulator &row : rows) {
        if (!row.installed)
            continue;
        // Rows that cannot be checked (no executable, no install folder) keep their installed
        // flag.
        if (row.executes.empty()) {
            SPDLOG_WARN("tidy: installed emulator {} has no executable; left as it is", row.id);
            continue;
        }
        const std::string dir = EmulatorUtil::getEmulatorDir(row.emu_type, row.name);
        if (dir.empty()) {
            SPDLOG_WARN("tidy: emulator {} has no install folder; left as it is", row.id);
            continue;
        }
        // Only the first listed executable is checked, joined to the install folder with "/".
        const std::string exe = dir + "/" + row.executes.front();
        if (corekit::pathExists(exe))
            continue;
        SPDLOG_INFO("tidy: emulator {} not installed. because not exist {}", row.id, exe);
        row.installed = false;
        DbUtil::replace(row);
    }
}

void tidyGames(std::vector<std::int64_t> &removed)
{
    std::vector<db::Game> rows;
    if (!DbUtil::getAll(rows))
        return;
    for (const db::Game &row : rows) {
        if (!row.installed)
            continue;
        const std::string library = corekit::getParentPath(row.save_menu);
        // A row with an empty save_menu, or one whose parent folder is absent, is kept untouched
        // rather than removed.
        if (row.save_menu.empty() || !corekit::pathExists(library)) {
            SPDLOG_INFO("kept {}. library folder absent: {}", row.id, library);
            continue;
        }
        const std::vector<std::string> files = GameUtil::getGameFiles(row);
        if (files.empty()) {
            SPDLOG_INFO("removed {}. because filenames is empty.", row.id);
            if (DbUtil::remove<db::Game>(row.id))
                removed.push_back(row.id);
            continue;
        }
        // One missing file is enough; the break keeps a row from being removed or reported twice.
        for (const std::string &file : files) {
            if (corekit::pathExists(file))
                continue;
            SPDLOG_INFO("removed {}. because not exist game. {}", row.id, file);
            if (DbUtil::remove<db::Game>(row.id))
                removed.push_back(row.id);
            break;
        }
    }
}

} // namespace

std::vector<std::int64_t> LibraryTidy::run()
{
    std::vector<std::int64_t> removed;
    // Emulators are tidied before games; only game ids are reported.
    tidyEmulators();
    tidyGames(removed);
    return removed;
}
