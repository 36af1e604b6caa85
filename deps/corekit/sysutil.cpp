#include "corekit/sysutil.h"

#include "corekit/platform/processlist.h"

namespace corekit {

bool killProcessByName(const std::string &name, const std::filesystem::path &insideFolder) {
    return platform::killProcessesByName(name, insideFolder);
}

} // namespace corekit
