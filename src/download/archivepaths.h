#pragma once

// Checks on the names inside an archive before anything of it reaches the disk.
// Pure functions on UTF-8 text; callable from any thread.

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace archivepaths {

// The entry name as a relative path "a/b/c" below the target folder: "\" counts as "/", empty
// and "." parts are dropped. No value when the name is absolute ("/x", "C:x"), holds a ".." part
// or a control character. An empty text means the folder itself.
std::optional<std::string> safeEntryPath(std::string_view name);

// Whether a symbolic link stored at linkPath (a value of safeEntryPath) with the given target
// resolves inside the target folder. Resolving through another link of the same archive
// (linkPaths) is refused, because that link may point anywhere its own check allowed.
bool linkStaysInside(const std::string &linkPath, std::string_view target,
                     const std::set<std::string> &linkPaths);

} // namespace archivepaths
