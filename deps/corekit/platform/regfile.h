#pragma once
// Registry values, key paths and the text of .reg files ("Windows Registry Editor Version 5.00").
// Pure functions: no file or global state; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corekit::platform {

// Value types, numbered as in .reg files.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;
constexpr std::uint32_t kRegQword = 11;

// One value: its type and its bytes as stored (text types hold UTF-16LE with a final zero).
struct RegValue {
    std::uint32_t type = kRegSz;
    std::vector<std::uint8_t> data;

    static RegValue fromString(std::string_view utf8, std::uint32_t type = kRegSz);
    static RegValue fromDword(std::uint32_t value);
    // The data as UTF-16LE text, up to its first zero character, in UTF-8.
    std::string toString() const;
    bool operator==(const RegValue &) const = default;
};

enum class RegView { Default, Bits32, Bits64 };

// The canonical form of a key path: "\" separators ("/" accepted), no empty parts, the root
// spelt HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER (HKLM and HKCU accepted). In the 32-bit view a
// path under HKEY_LOCAL_MACHINE\SOFTWARE goes to its WOW6432Node branch. Empty for any other
// root or an empty path.
std::string normaliseKeyPath(std::string_view key, RegView view = RegView::Default);

// Whether key (canonical) is base or lies below it; letter case is ignored as the registry does.
bool keyAtOrBelow(std::string_view key, std::string_view base);

std::string lowerKey(std::string_view key);

// The registry's own limits, kept by every .reg file read and every key the store writes: a key
// at most 512 levels below its root, key names of at most 255 characters, value names of at most
// 16,383 characters (characters counted as UTF-16 units). Within them a key path stays below
// 128 KiB.
constexpr std::size_t kRegMaxDepth = 512;
constexpr std::size_t kRegMaxKeyNameLength = 255;
constexpr std::size_t kRegMaxValueNameLength = 16383;

// Whether a canonical key path keeps the depth and key-name limits.
bool keyPathWithinLimits(std::string_view key);
// Whether a value name keeps its length limit.
bool valueNameWithinLimits(std::string_view name);

// One key section of a .reg file, in file order. A value without data stands for a deletion
// ("name"=-); remove is a "[-key]" section, which deletes the key with everything below it.
struct RegFileKey {
    std::string path;
    bool remove = false;
    std::vector<std::pair<std::string, std::optional<RegValue>>> values;
};

// Reads .reg file bytes: UTF-16LE (with or without BOM) or UTF-8, the header line
// "Windows Registry Editor Version 5.00" (or "REGEDIT4"), sections, values with "\" line
// continuation and ";" comments. False with a one-line reason (naming the line) on bad input,
// including a key or value name beyond the registry's limits.
bool parseRegFile(std::string_view bytes, std::vector<RegFileKey> &keys, std::string *error = nullptr);

// The text of a .reg file (UTF-8, CRLF line ends) holding these keys and values.
std::string formatRegFile(const std::vector<RegFileKey> &keys);

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
// UTF-16LE bytes with a byte-order mark, as .reg files are written.
std::string toUtf16LeFile(std::string_view utf8);

} // namespace corekit::platform
