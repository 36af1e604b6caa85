/*
 * Derives the private config folder from XDG_CONFIG_HOME or HOME, and makes it one path component
 * at a time.
 */
#include "corekit/platform/configfolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace corekit::platform {

std::string privateConfigFolder()
{
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        return std::string(x) + "/Lumora";
    if (const char *home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.config/Lumora";
    return {};
}

bool makePrivateConfigFolder()
{
    const std::string path = privateConfigFolder();
    if (path.empty())
        return false;
    // Each prefix that ends at a '/' is made, then the whole path. For /home/u/.config/Lumora that
    // is /home, /home/u, /home/u/.config and then the folder. Folders that already exist keep
    // their mode.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        if (mkdir(path.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st{};
    // EEXIST is also reported for a file, so this final stat checks that a directory is really
    // there.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace corekit::platform
