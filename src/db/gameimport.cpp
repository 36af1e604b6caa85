// GameUtil::importGame: ROM files from anywhere on disk into the library's local-game folder.
#include "db/dbutil.h"
#include "db/gameutil.h"

#include "corekit/fileutil.h"
#include "corekit/stringutil.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <ctime>
#include <unordered_set>

namespace {

namespace fs = std::filesystem;

constexpr int64_t kFirstPortalId = 1000000; // imported games take ids below it

// text: marked with QT_TRANSLATE_NOOP, so the translation tools find it.
void errorToast(const char *text)
{
    AppUtil2::error(QCoreApplication::translate("GameUtil", text));
}

// True when the path lies inside the folder (compared by path components, not by text prefix).
bool isInside(const std::string &path, const std::string &folder)
{
    const fs::path relative =
        fs::path(path).lexically_normal().lexically_relative(fs::path(folder).lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Both names denote one file on disk (links and other spellings resolved); false when either is
// missing.
bool sameFile(const std::string &a, const std::string &b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Two existing inputs with the same file name (ASCII letters in either case) would land on one
// target file.
bool hasDuplicateName(const std::vector<std::string> &paths)
{
    std::unordered_set<std::string> seen;
    seen.reserve(paths.size());
    for (const auto &path : paths) {
        if (!corekit::pathExists(path))
            continue;
        const std::string name = corekit::getFileName(path);
        if (!seen.insert(corekit::toLowerW(name)).second) {
            SPDLOG_WARN("importGame. two files named {}", name);
            return true;
        }
    }
    return false;
}

// The next free local id, or 0 when there is none (the range is used up, or the database
// cannot tell which ids are taken).
int64_t nextLocalId()
{
    const int64_t id = DbUtil::getLocalGameLastId() + 1;
    db::Game existing;
    if (id >= kFirstPortalId || DbUtil::findById(id, existing) != DbRead::NotFound) {
        SPDLOG_WARN("importGame. no free local game id after {}", id - 1);
        return 0;
    }
    return id;
}

} // namespace

std::string getLocalGameDir()
{
    return getLocalGameDir(appConfig ? appConfig->snapshot().RomPath : std::string());
}

std::string getLocalGameDir(const std::string &romPath)
{
    return romPath + "/LocalGame";
}

bool GameUtil::importGame(const std::vector<std::string> &paths, int emuType, int64_t gameId)
{
    const std::vector<std::string> names = filterRomFileNames(paths, emuType);
    if (names.empty()) {
        errorToast(QT_TRANSLATE_NOOP("GameUtil", "不存在游戏文件"));
        return false;
    }
    if (hasDuplicateName(paths)) {
        errorToast(QT_TRANSLATE_NOOP("GameUtil", "复制文件失败"));
        return false;
    }
    if (gameId == 0) {
        gameId = nextLocalId();
        if (gameId == 0) {
            errorToast(QT_TRANSLATE_NOOP("GameUtil", "本地游戏数量已达上限"));
            return false;
        }
    }

    const std::string localDir = getLocalGameDir();
    char idText[24];
    std::snprintf(idText, sizeof idText, "%07lld", static_cast<long long>(gameId));
    const std::string folder = localDir + "/" + platformFolderName(emuType) + "/" + idText;

    uint64_t totalSize = 0;
    bool failed = false;
    std::vector<std::string> moved; // sources inside the import area, removed once the row is in
    for (const auto &path : paths) {
        if (!corekit::pathExists(path))
            continue;
        totalSize += corekit::getFileSize(path);
        const std::string target = folder + "/" + corekit::getFileName(path);
        if (sameFile(path, target))
            continue; // already in place: never copied over itself, never removed
        corekit::createDirectories(folder);
        if (!corekit::copyPath(path, target, true)) {
            SPDLOG_WARN("importGame. copy {} to {} failed", path, target);
            errorToast(QT_TRANSLATE_NOOP("GameUtil", "复制文件失败"));
            failed = true;
            continue;
        }
        if (isInside(path, localDir))
            moved.push_back(path);
    }
    if (failed)
        return false;

    db::Game game;
    game.id = gameId;
    game.icon = ":/icon/lumora.png";
    game.size = corekit::formatFixed(static_cast<double>(totalSize) / 1048576.0, 2);
    game.name = corekit::getBaseName(names.front());
    game.save_menu = folder;
    game.filenames = names;
    game.emu_type = emuType;
    game.type = 2;
    game.update_time = static_cast<int64_t>(std::time(nullptr));
    game.installed = true;
    game.lang = 0;
    if (!DbUtil::replace(game))
        return false; // the sources stay: the copies are not in the library yet
    for (const auto &path : moved)
        corekit::removePath(path);
    return true;
}
