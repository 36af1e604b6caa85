#include "app/gamefolder.h"

#include "app/dialogseams.h"
#include "corekit/fileutil.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/apputil2.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>

#include <cstdlib>

namespace GameFolder {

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

QString writeProblem(const char *what)
{
    const std::string folder = appConfig ? appConfig->snapshot().RomPath : std::string();
    const Verdict verdict = prepare(folder);
    if (verdict == Verdict::Usable)
        return {};
    SPDLOG_WARN("{} refused, game folder \"{}\" {}", what, folder, name(verdict));
    return problemText(verdict);
}

bool readyOrAsk(const char *what)
{
    const QString problem = writeProblem(what);
    if (problem.isEmpty())
        return true;
    AppUtil2::error(problem);
    AppDialogs::openSettings();
    return false;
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
    case Verdict::NotAbsolute:
    case Verdict::Missing:
    case Verdict::CannotCreate:
        break;
    }
    return QCoreApplication::translate("GameFolder", "无效下载路径，请重新设置");
}

} // namespace GameFolder
