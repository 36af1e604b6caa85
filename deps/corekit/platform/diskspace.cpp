/*
 * Returns f_bavail times f_frsize from statvfs, widened to 64 bits: the bytes an unprivileged user
 * may still write there.
 */
#include "corekit/platform/diskspace.h"

#include <sys/statvfs.h>

namespace corekit::platform {

std::optional<std::uint64_t> freeDiskSpace(const std::filesystem::path &path)
{
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

} // namespace corekit::platform
