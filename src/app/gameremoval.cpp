#include "app/gameremoval.h"

#include "app/gamefolder.h"
#include "app/signalmgr.h"
#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "utils/appconfig.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Removes the listed files of a folder that is not the library's own (a link is removed, never
// what it points to), then the folder itself when nothing else is left in it.
bool removeListedFiles(const db::Game &row)
{
    std::error_code ec;
    if (row.save_menu.empty() || !fs::exists(fs::path(row.save_menu), ec))
        return true; // nothing on disk
    const fs::path folder = corekit::realPath(row.save_menu);
    bool allGone = true;
    for (const std::string &name : row.filenames) {
        // Empty when the name is absolute or leaves the folder.
        const fs::path file = corekit::resolveCaseInsensitive(folder, name);
        if (file.empty())
            continue;
        const fs::file_status status = fs::symlink_status(file, ec);
        if (ec || !fs::exists(status))
            continue;
        // A folder on the way may be a link to somewhere else: the file's own folder must really
        // be this folder or one inside it. The file itself is never followed (a link goes, not
        // what it names).
        if (fs::is_directory(status) || !corekit::isSameOrInside(file.parent_path(), folder)) {
            SPDLOG_WARN("remove game {}: {} left alone", row.id, file.string());
            allGone = false;
            continue;
        }
        if (!fs::remove(file, ec) || ec) {
            SPDLOG_WARN("remove game {}: cannot remove {}", row.id, file.string());
            allGone = false;
        }
    }
    if (fs::is_empty(folder, ec) && !ec)
        fs::remove(folder, ec);
    return allGone;
}

} // namespace

bool GameRemoval::isRemovableGameFolder(const std::string &folder, const std::string &romPath)
{
    // A game folder stored before such folders were refused ("/", HOME, ...): two levels below it
    // lie the user's own files, never removed whole.
    if (GameFolder::isProtected(romPath))
        return false;
    if (folder.empty() || !corekit::isDirectory(folder) || !corekit::isSameOrInside(folder, romPath))
        return false;
    const fs::path relative = corekit::realPath(folder).lexically_relative(corekit::realPath(romPath));
    const auto depth = std::distance(relative.begin(), relative.end());
    return depth >= (*relative.begin() == "LocalGame" ? 3 : 2);
}

bool GameRemoval::removeGameFiles(const db::Game &row, const std::string &romPath)
{
    // The text of the row's folder is removed, not its real path: a folder that is a link (to
    // another game's folder, say) loses only the link.
    if (isRemovableGameFolder(row.save_menu, romPath))
        return corekit::removePath(fs::path(row.save_menu));
    SPDLOG_INFO("remove game {}: folder {} is not the library's own; only its listed files go", row.id,
                row.save_menu);
    return removeListedFiles(row);
}

void GameRemoval::removeGame(const db::Game &row)
{
    const std::string romPath = appConfig ? appConfig->snapshot().RomPath : std::string();
    if (!removeGameFiles(row, romPath))
        SPDLOG_WARN("remove game {}: some files of {} stay", row.id, row.save_menu);
    DbUtil::remove<db::Game>(row.id);
    if (signalMgr)
        emit signalMgr->gameRemoved(static_cast<quint64>(row.id));
}
