#pragma once

#include <filesystem>
#include <string>

namespace corekit::platform {

// Reads a small file of /proc or /sys whole. Never throws: a file that vanishes or fails
// mid-read (a process that ends while it is read gives ESRCH) yields what was read so far,
// a file that cannot be opened an empty text. std::ifstream read through an iterator would
// throw from the stream buffer in those cases.
std::string readSystemFile(const std::filesystem::path &path);

} // namespace corekit::platform
