#include "db/gamefolder.h"

#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace GameFolder {

namespace {

namespace fs = std::filesystem;

// Both paths in their real form: inner is outer or lies below it.
bool within(const fs::path &inner, const fs::path &outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return true;
}

// Why the library keeps folder (a log line's end), or empty when it keeps nothing inside it.
std::string libraryInside(const std::string &folder)
{
    const std::string romPath = appConfig ? appConfig->snapshot().RomPath : std::string();
    if (!romPath.empty() && corekit::isSameOrInside(romPath, folder))
        return "the game folder \"" + romPath + "\" lies inside it";
    std::vector<std::string> games;
    if (DbUtil::getGameFoldersInUse(games) == DbRead::Failed)
        return "the library could not be read";
    const fs::path outer = corekit::realPath(folder);
    if (outer.empty())
        return {};
    // A game's folder is made by the program below its platform's folder: the links and ".." of
    // the game folder are resolved once per platform folder, not once per game.
    std::unordered_map<std::string, fs::path> realParents;
    for (const std::string &game : games) {
        fs::path path = fs::path(game).lexically_normal();
        if (!path.has_filename())
            path = path.parent_path();
        if (path.is_relative() || path == path.root_path())
            continue;
        auto [parent, added] = realParents.try_emplace(path.parent_path().string());
        if (added)
            parent->second = corekit::realPath(path.parent_path());
        if (!parent->second.empty() && within(parent->second / path.filename(), outer))
            return "the folder of a game \"" + game + "\" lies inside it";
    }
    return {};
}

} // namespace

bool clearUnlessHoldingGames(const std::string &folder)
{
    std::error_code ec;
    if (fs::directory_iterator(folder, ec) == fs::directory_iterator())
        return true; // nothing in it (or nothing to be read): nothing to lose
    if (const std::string why = libraryInside(folder); !why.empty()) {
        SPDLOG_WARN("{} not emptied: {}", folder, why);
        return false;
    }
    corekit::clearDirectory(folder);
    return true;
}

bool isProtected(const std::string &folder)
{
    const std::filesystem::path path = corekit::realPath(folder);
    if (path.empty() || path == path.root_path())
        return true;
    // HOME and the data folder must not lie inside the game folder; the game folder must not lie
    // inside the data folder either: "tmp" is emptied at every start and "cache" when the cache is
    // cleared, and the rest is the program's own.
    const char *home = std::getenv("HOME");
    if (home && *home == '/' && corekit::isSameOrInside(home, path))
        return true;
    return !dataFolderPath.empty() && dataFolderPath.front() == '/' &&
           (corekit::isSameOrInside(dataFolderPath, path) || corekit::isSameOrInside(path, dataFolderPath));
}

bool madeInRefusedFolder(const std::string &gameFolder, int64_t gameId)
{
    if (gameFolder.empty())
        return false; // no folder: nothing can be written (the transfer refuses an empty path)
    fs::path folder = fs::path(gameFolder).lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path(); // "/a/b/" -> "/a/b"
    if (isProtected(folder.string()))
        return true;
    return folder.filename() == std::to_string(gameId) && isProtected(folder.parent_path().parent_path().string());
}

Verdict inspect(const std::string &folder)
{
    if (folder.empty() || folder.front() != '/')
        return Verdict::NotAbsolute;
    if (isProtected(folder))
        return Verdict::Protected;
    return corekit::isDirectory(folder) ? Verdict::Usable : Verdict::Missing;
}

Verdict prepare(const std::string &folder)
{
    const Verdict seen = inspect(folder);
    if (seen == Verdict::NotAbsolute || seen == Verdict::Protected)
        return seen;
    if (!corekit::createDirectories(folder) || !corekit::isDirectory(folder))
        return Verdict::CannotCreate;
    return LmUtil::createLocalGameDirs(folder) ? Verdict::Usable : Verdict::NotWritable;
}

QString problem(const char *what, Access access)
{
    const std::string folder = appConfig ? appConfig->snapshot().RomPath : std::string();
    const Verdict verdict = access == Access::Write ? prepare(folder) : inspect(folder);
    if (verdict == Verdict::Usable)
        return {};
    SPDLOG_WARN("{} refused, game folder \"{}\" {}", what, folder, name(verdict));
    return problemText(verdict);
}

const char *name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Usable:
        return "usable";
    case Verdict::NotAbsolute:
        return "not absolute";
    case Verdict::Protected:
        return "protected (/, home, the data folder, inside it or above)";
    case Verdict::Missing:
        return "missing";
    case Verdict::CannotCreate:
        return "cannot be made";
    case Verdict::NotWritable:
        return "not writable";
    }
    return "";
}

QString problemText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Usable:
        return {};
    case Verdict::Protected:
        return QCoreApplication::translate(
            "GameFolder", "不能使用主文件夹、数据文件夹及其中的文件夹或它们的上级文件夹，请选择其它路径");
    case Verdict::NotWritable:
        return QCoreApplication::translate("GameFolder", "下载路径无权限写入，请选择其它路径");
    case Verdict::Missing:
        return QCoreApplication::translate("GameFolder", "找不到游戏文件夹，请检查它所在的磁盘是否已连接");
    case Verdict::NotAbsolute:
    case Verdict::CannotCreate:
        break;
    }
    return QCoreApplication::translate("GameFolder", "无效下载路径，请重新设置");
}

} // namespace GameFolder
