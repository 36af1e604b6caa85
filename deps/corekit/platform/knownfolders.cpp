#include "corekit/platform/knownfolders.h"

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

std::string fromEnvOrHome(const char *name, const char *belowHome)
{
    std::string path = absoluteEnv(name);
    if (path.empty()) {
        const std::string home = absoluteEnv("HOME");
        if (home.empty())
            return {};
        path = home + (home.back() == '/' ? "" : "/") + belowHome;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string appDataFolder() { return fromEnvOrHome("XDG_DATA_HOME", ".local/share"); }

std::string documentsFolder() { return fromEnvOrHome("XDG_DOCUMENTS_DIR", "Documents"); }

std::string cacheFolder() { return fromEnvOrHome("XDG_CACHE_HOME", ".cache"); }

std::string configFolder() { return fromEnvOrHome("XDG_CONFIG_HOME", ".config"); }

} // namespace corekit::platform
