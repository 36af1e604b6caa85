#pragma once

// Checks on the names inside an archive before anything of it reaches the disk.
// Pure functions on UTF-8 text; callable from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace archivepaths {

// Limits on one entry name. Packages made on Windows stay far below them (a Windows path ends at
// 260 characters); a deeper or longer name only serves to break the extraction or its clean-up.
constexpr std::size_t kMaxEntryDepth = 128;      // parts of one name
constexpr std::size_t kMaxEntryPartLength = 255; // bytes of one part (the file system's limit)

// The entry name as a relative path "a/b/c" below the target folder: "\" counts as "/", empty
// and "." parts are dropped. No value when the name is absolute ("/x", or "C:x" also once "."
// parts are dropped, as in "./C:x"), holds a ".." part or a control character, or passes the
// limits above. An empty text means the folder itself.
std::optional<std::string> safeEntryPath(std::string_view name);

} // namespace archivepaths
