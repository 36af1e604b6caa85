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

// The real path of an existing path (links resolved); empty when it cannot be had.
fs::path realPath(const std::string &path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    fs::path real = fs::canonical(fs::path(path), ec);
    return ec ? fs::path() : real;
}

// The entry lies directly or deeper inside the folder; both are real paths.
bool isBelow(const fs::path &entry, const fs::path &folder)
{
    const fs::path relative = entry.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Removes the listed files of a folder that is not the library's own (a link is removed, never
// what it points to), then the folder itself when nothing else is left in it.
bool removeListedFiles(const db::Game &row)
{
    const fs::path folder = realPath(row.save_menu);
    if (folder.empty())
        return true; // nothing on disk
    bool allGone = true;
    for (const std::string &name : row.filenames) {
        // Empty when the name is absolute or leaves the folder.
        const fs::path file = corekit::resolveCaseInsensitive(folder, name);
        if (file.empty())
            continue;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(file, ec);
        if (ec || !fs::exists(status))
            continue;
        // A folder on the way may be a link to somewhere else: the file's own folder must really
        // be this folder or one inside it.
        const fs::path parent = realPath(file.parent_path().string());
        if (fs::is_directory(status) || parent.empty() || (parent != folder && !isBelow(parent, folder))) {
            SPDLOG_WARN("remove game {}: {} left alone", row.id, file.string());
            allGone = false;
            continue;
        }
        if (!fs::remove(file, ec) || ec) {
            SPDLOG_WARN("remove game {}: cannot remove {}", row.id, file.string());
            allGone = false;
        }
    }
    std::error_code ec;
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
    const fs::path root = realPath(romPath);
    const fs::path dir = realPath(folder);
    std::error_code ec;
    if (root.empty() || dir.empty() || !fs::is_directory(dir, ec) || !isBelow(dir, root))
        return false;
    const fs::path relative = dir.lexically_relative(root);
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
