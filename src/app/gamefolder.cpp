#include "app/gamefolder.h"

#include "corekit/fileutil.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The folder with links and ".." resolved as far as it exists, without a trailing "/".
fs::path resolved(const std::string &folder)
{
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::path(folder), ec);
    if (ec)
        path = fs::path(folder).lexically_normal();
    if (path.has_relative_path() && !path.has_filename())
        path = path.parent_path();
    return path;
}

// folder is target itself or one of the folders above it.
bool holds(const fs::path &folder, const fs::path &target)
{
    auto f = folder.begin();
    auto t = target.begin();
    for (; f != folder.end(); ++f, ++t) {
        if (t == target.end() || *f != *t)
            return false;
    }
    return true;
}

} // namespace

namespace GameFolder {

bool isProtected(const std::string &folder)
{
    const fs::path path = resolved(folder);
    if (path == path.root_path())
        return true;
    const char *home = std::getenv("HOME");
    for (const std::string &kept : {std::string(home ? home : ""), dataFolderPath}) {
        if (!kept.empty() && kept.front() == '/' && holds(path, resolved(kept)))
            return true;
    }
    return false;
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

const char *name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Usable:
        return "usable";
    case Verdict::NotAbsolute:
        return "not absolute";
    case Verdict::Protected:
        return "protected (/, home, data folder or above)";
    case Verdict::Missing:
        return "missing";
    case Verdict::CannotCreate:
        return "cannot be made";
    case Verdict::NotWritable:
        return "not writable";
    }
    return "";
}

} // namespace GameFolder
