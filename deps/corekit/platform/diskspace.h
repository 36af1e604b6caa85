#pragma once
// Free space on a disk, as the program would ask Windows for it (GetDiskFreeSpaceEx). Any
// thread; no state.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace corekit::platform {

// The bytes an ordinary user can still write on the file system that holds path (statvfs: the
// blocks available to unprivileged users times the fragment size). No value when the file system
// cannot be asked (a missing path, no access).
std::optional<std::uint64_t> freeDiskSpace(const std::filesystem::path &path);

} // namespace corekit::platform
