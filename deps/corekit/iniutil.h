#pragma once

// Private-profile INI files: the settings file and the emulators' INI files are read and edited
// key by key, and every byte the edit does not concern stays as it was.
//
// Reading: section and key names match without regard to ASCII case and the first match wins (the
// first section of that name, then its first key of that name). A value is trimmed of blanks and
// loses one pair of enclosing double or single quotes. The section with the empty name is the lines
// before the first "[section]" header.
//
// Writing: the value of an existing key is replaced in place; a missing key is added after the last
// non-blank line of its section; a missing section is added at the end of the file; a missing file is
// created (its folder is not). Line ends (CR LF or LF, as the file's first line end) and the
// encoding are kept: the engine works on bytes and converts no code page, so a file in a legacy
// code page keeps every byte; a file that starts with the UTF-16 little-endian mark is handled as
// UTF-8 text in memory and written back as UTF-16 with its mark. A file whose content would
// not change is not written; otherwise it is replaced atomically (temporary file, then rename).
// A value holding CR or LF, a key that is empty or holds "=", CR or LF, and a section name holding
// "]", CR or LF are refused (false) and nothing is written.
//
// An IniFile belongs to its creator; the free functions keep no state. Two threads writing the same
// file at once do not corrupt it, but one of the two changes may be lost.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corekit {

class IniFile {
public:
    // Content from bytes already in memory.
    explicit IniFile(std::string bytes = {});

    // Reads the file. A missing file gives empty content and true; a file that exists but cannot
    // be read (or is UTF-16 that does not decode) gives false and leaves the content empty.
    bool load(const std::filesystem::path &path);

    // The value of the key, or nothing when the section or key is absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Sets the key's value in memory; false (nothing changed) when the names or value are refused.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);

    // The content; for a UTF-16 file, its text in UTF-8.
    const std::string &bytes() const { return bytes_; }

    // Writes the content to the file unless the file holds exactly these bytes already. False
    // when a UTF-16 file's content is no longer well-formed UTF-8 (a value of stray bytes).
    bool save(const std::filesystem::path &path) const;

private:
    std::string bytes_;
    bool utf16_ = false; // the file began with the UTF-16 little-endian mark
};

// The key's value, or the default when the file, section or key is missing.
std::string readIniValue(const std::filesystem::path &file, std::string_view section, std::string_view key,
                         std::string_view defaultValue = {});

// Loads the file, sets one key and saves. False when the file cannot be read or written or the
// names or value are refused; the file then stays as it was.
bool writeIniValue(const std::filesystem::path &file, std::string_view section, std::string_view key,
                   std::string_view value);

// The text to store so that reading the key gives the value back unchanged: the value itself, or
// the value in double quotes when reading would otherwise drop its outer blanks or one pair of
// enclosing quotes (a search for "mario" in quotes, a version "1.2 ").
std::string iniValueText(std::string_view value);

} // namespace corekit
