#include "corekit/platform/knownfolders.h"
#include "corekit/platform/runnerprefix.h"

#include <cstdlib>

namespace corekit::platform {

namespace {

// An environment value that is an absolute path, else empty (relative values are ignored, as the
// XDG base-directory rules ask).
std::string absoluteEnv(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return value;
}

// folder + "/" + below, without doubled or final separators; empty when folder is empty.
std::string join(const std::string &folder, const char *below)
{
    if (folder.empty())
        return {};
    std::string path = folder + (folder.back() == '/' ? "" : "/") + below;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string fromEnvOrHome(const char *name, const char *belowHome)
{
    const std::string path = absoluteEnv(name);
    return path.empty() ? join(absoluteEnv("HOME"), belowHome) : join(path, "");
}

} // namespace

std::string appDataFolder() { return fromEnvOrHome("XDG_DATA_HOME", ".local/share"); }

std::string documentsFolder() { return fromEnvOrHome("XDG_DOCUMENTS_DIR", "Documents"); }

std::string cacheFolder() { return fromEnvOrHome("XDG_CACHE_HOME", ".cache"); }

std::string configFolder() { return fromEnvOrHome("XDG_CONFIG_HOME", ".config"); }

std::string windowsFolder()
{
    const std::string set = absoluteEnv("LM_WINDOWS_DIR");
    if (!set.empty())
        return join(set, "");
    return join(runnerPrefix(), "drive_c/windows");
}

} // namespace corekit::platform
