#include "corekit/sysutil.h"

#include "corekit/platform/processlist.h"
#include "corekit/platform/registry.h"

#include <iostream>

namespace corekit {

namespace {
// Room the value may take, its final zero included: 255 UTF-16 characters.
constexpr size_t kValueBufferBytes = 510;
} // namespace

long readRegistryString(const std::string &subKey, const std::string &valueName, std::string &out) {
    using namespace platform;
    const std::string key = "HKEY_LOCAL_MACHINE\\" + subKey;
    if (!registry().keyExists(key, RegView::Bits64)) {
        std::cerr << "Failed to open registry key." << std::endl;
        return kRegNotFound;
    }
    RegValue value;
    long rc = registry().getValue(key, valueName, value, RegView::Bits64);
    if (rc == kRegSuccess && value.data.size() > kValueBufferBytes) rc = kRegMoreData;
    if (rc != kRegSuccess) {
        std::cerr << "Failed to RegQueryValueEx." << std::endl;
        return rc;
    }
    out = value.toString();
    return kRegSuccess;
}

bool exportRegistryKey(const std::string &key, const std::string &file, std::string *error) {
    return platform::registry().exportKey(key, file, error);
}

bool killProcessByName(const std::string &name, const std::filesystem::path &insideFolder) {
    return platform::killProcessesByName(name, insideFolder);
}

} // namespace corekit
