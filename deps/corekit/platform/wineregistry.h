#pragma once
// Reading the registry files of a Windows-compatibility runner's prefix ("system.reg" for
// HKEY_LOCAL_MACHINE, "user.reg" for HKEY_CURRENT_USER). The runner's server keeps the registry
// in memory and writes these files when it ends (and now and then while it runs), so what they
// hold is the registry as of the last write.
//
// The file format: a "WINE REGISTRY Version 2" line, then one block per key: "[Key\\Path] stamp"
// (names relative to the file's root, each "\" doubled), optional "#" lines, then values as
// "name"=... lines ("@" for the default value); strings are "...", str(2):"..." or str(7):"...",
// with C escapes and \xHHHH for UTF-16 code units. Only string values (as their text) and DWORD
// values (as written: "dword:0000002a") are read here.
//
// Any thread. Reads go through a cache per file that is refreshed when the file's size or
// modification time changes.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corekit::platform {

// One key of a registry file: its path (single "\" between names) and its string and DWORD
// values by name ("" for the default value).
struct WineRegKey {
    std::string path;
    std::map<std::string, std::string> values;
    // The value of that name, compared without regard to ASCII letter case; null when absent.
    const std::string *value(std::string_view name) const;
};

// The keys of a registry file whose path is parentKey's direct sub-key ("A\\B" gives "A\\B\\C"
// but not "A\\B\\C\\D"), compared without regard to ASCII letter case, in file order. Empty
// optional when the file cannot be read or is not a registry file of the runner; an empty list
// when no such key exists.
std::optional<std::vector<WineRegKey>> readWineRegistrySubKeys(const std::string &file,
                                                               std::string_view parentKey);

// The one key of that path, or an empty optional when the file or the key does not exist.
std::optional<WineRegKey> readWineRegistryKey(const std::string &file, std::string_view key);

// Parses a whole registry file's text: every key with its string values. Empty optional when the
// text does not start with the runner's header.
std::optional<std::vector<WineRegKey>> parseWineRegistry(std::string_view text);

} // namespace corekit::platform
