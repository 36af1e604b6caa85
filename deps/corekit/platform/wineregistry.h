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
// Any thread. Reads go through a cache per file and key that is refreshed when the file's size or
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

// Registry files larger than this are not read by readWineRegistrySubKeys and readWineRegistryKey:
// the component checks read them on the GUI thread. A new prefix's system.reg holds 1 to 2 MiB,
// one with many programs installed a few more.
constexpr unsigned long long kWineRegistryReadLimit = 16ull * 1024 * 1024;

// The keys of a registry file whose path is parentKey's direct sub-key ("A\\B" gives "A\\B\\C"
// but not "A\\B\\C\\D"), compared without regard to ASCII letter case, in file order. Empty
// optional when the file cannot be read, is not a registry file of the runner, or is larger than
// kWineRegistryReadLimit (refused, when given, then says so); an empty list when no such key
// exists. The file is read in pieces, and only the lines of the keys asked for are kept.
std::optional<std::vector<WineRegKey>> readWineRegistrySubKeys(const std::string &file, std::string_view parentKey,
                                                               std::string *refused = nullptr);

// The one key of that path, or an empty optional when the file or the key does not exist, or the
// file is larger than kWineRegistryReadLimit (refused, when given, then says so).
std::optional<WineRegKey> readWineRegistryKey(const std::string &file, std::string_view key,
                                              std::string *refused = nullptr);

// One string or DWORD value of one key (name "" for the default value), read from the whole file
// whatever its size: for the runner's preparation, which runs on a worker and must find its own
// settings also in a prefix whose system.reg has grown past kWineRegistryReadLimit. Only that
// value is kept (from the key's first block, should the file name the key twice), so the memory
// stays within a line's bound however large the file. Empty optional when the file cannot be read
// or is not a registry file of the runner, or holds no such key or value.
std::optional<std::string> readWineRegistryValue(const std::string &file, std::string_view key,
                                                 std::string_view name);

} // namespace corekit::platform
