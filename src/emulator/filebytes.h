#pragma once

// Whole-file byte access for the emulator adapters' text repairs (cue sheets, nullDC.cfg,
// DuckStation's settings.ini). Files are treated as bytes: nothing is decoded, so names in any
// encoding and the file's line ends come through unchanged. Stateless; any thread may call these.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace filebytes {

// The whole content, or nothing when the file cannot be opened or read.
std::optional<std::string> read(const std::filesystem::path &path);

// Replaces the file with the bytes through a temporary sibling and a rename, so a failure leaves
// the previous file whole. An existing file keeps its permission bits.
bool save(const std::filesystem::path &path, std::string_view bytes);

// The existing file or folder at base/relative, each name matched ignoring ASCII case (packages
// and ROM folders made on Windows name files in any case); nothing when there is none.
std::optional<std::filesystem::path> find(const std::filesystem::path &base, std::string_view relative);

// The file name's extension, lower-cased ("Game.ISO" -> "iso").
std::string lowerExtension(const std::filesystem::path &path);

// The text without ASCII white space at either end.
std::string_view trimmed(std::string_view text);

} // namespace filebytes
