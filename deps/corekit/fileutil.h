#pragma once

// File-system helpers shared by every subsystem.
//
// Paths are UTF-8 text (std::string) inside the program and std::filesystem::path at the file-system
// boundary; "/" is the only separator. No helper lets an error reach the caller: a failure is
// false, an empty text, an empty list or 0. Some failures
// also write one diagnostic line to standard error (two copy messages go to standard output); no
// caller reads these lines.
//
// The helpers keep no state and take no locks; any thread may call them. Two threads working on the
// same tree at once see each other's changes as ordinary failures.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corekit {

namespace fs = std::filesystem;

// --- Queries (links followed; every error counts as "no") ---------------------------------------
bool pathExists(const fs::path &path);
bool isDirectory(const fs::path &path);
// Size of the file in bytes; a folder and every error give 0.
std::uint64_t getFileSize(const fs::path &path);

// --- Where a path lies ---------------------------------------------------------------------------
// The real form of a path: absolute, with links, "." and ".." resolved as far as the path exists and
// the rest normalised as written, without a final "/". "" for "" and when the working folder (for a
// relative path) cannot be had.
fs::path realPath(const fs::path &path);

// Whether path is the folder itself or lies anywhere inside it, both taken in their real form: a
// link into the folder counts as inside, a link out of it as outside, and "/a/Lumora2" is not inside
// "/a/Lumora". Names compare exactly (case matters). False when either path is "".
bool isSameOrInside(const fs::path &path, const fs::path &folder);

// --- Creating, removing, copying, renaming ------------------------------------------------------
// True when the path exists already (even as a file) or the folder was made with all its parents.
bool createDirectories(const fs::path &path);

// Takes every group and other access right away from the file or folder (from what a link names:
// the user's own choice of place), so only its owner may use it; a path with no such rights is
// left alone. True when that is done or nothing is there; false when the rights cannot be changed.
bool restrictToOwner(const fs::path &path);

// Removes a file, a link (never what it points to) or a folder tree. Inside a folder every entry is
// tried; entries that fail stay, and then the folder stays too and the result is false.
bool removePath(const fs::path &path);

// Removes every entry of the folder, in listing order, and stops at the first entry that cannot be
// removed (false). The folder itself always stays. A missing or empty folder gives true.
bool clearDirectory(const fs::path &folder);

// Copies a file or a folder tree (links inside are followed). The folder that is to hold the
// destination must exist. Without overwrite an existing destination is a failure. With overwrite the
// copy is made next to the destination first and then swapped in, so a failed copy leaves the old
// destination whole, and the source is never touched. When source and destination are the same or
// one holds the other, nothing is done and the result is false.
bool copyPath(const fs::path &source, const fs::path &destination, bool overwrite);

// Moves a file or folder; an existing file at the new path is replaced. A file moves across file
// systems by copying; a folder moves only within one file system.
bool renamePath(const fs::path &oldPath, const fs::path &newPath);

// --- Listings (no recursion, file-system order, entries as full UTF-8 paths) -------------------
// An error ends a listing: what was gathered so far is returned.
std::vector<std::string> listDirectory(const fs::path &folder);
std::vector<std::string> listFiles(const fs::path &folder);       // entries that are not folders
std::vector<std::string> listDirectories(const fs::path &folder); // entries that are folders

// --- Name parts (pure text work, split at "/" only) ---------------------------------------------
// "/games/a.iso" -> "a.iso"; a path ending with "/" has an empty file name.
std::string getFileName(std::string_view path);
// Text after the last dot of the file name, a leading dot not counting: "Game.ISO" -> "ISO",
// ".cfg", "x." and "README" -> "".
std::string getExtension(std::string_view path);
// The file name without its extension and that extension's dot: "a.tar.gz" -> "a.tar", "x." -> "x".
std::string getBaseName(std::string_view path);
// The containing folder without trailing "/", keeping the root: "/a.iso" -> "/", "a.iso" -> "".
std::string getParentPath(std::string_view path);
// The native form of a path written with Windows separators: every "\" becomes "/".
std::string toBackslashes(std::string text);

// Resolves a relative path (with "/" or "\" separators, as Windows packages and cue sheets write
// it) under the base folder, matching each component without regard to ASCII case: an exact match
// wins, otherwise the first matching name in sorted order. Components from the first one that has no
// match on disk on are kept as written, so the result can also name a file still to be created.
// "." components are skipped and ".." steps back; a path that would leave the base folder (or an
// absolute one) gives an empty result.
fs::path resolveCaseInsensitive(const fs::path &base, std::string_view relative);

// --- Folders of the system -----------------------------------------------------------------------
// The working folder; "" when the system cannot tell it (it was removed, for one).
std::string getCurrentPath();
// The absolute, lexically normalised form ("." and ".." resolved); "" for "", and "" for a
// relative path when the working folder cannot be had.
std::string getAbsolutePath(const fs::path &path);
// The user's temporary folder ($TMPDIR when it is a folder, else /tmp), without a trailing "/".
std::string getTempPath();
// The user's data folder root ($XDG_DATA_HOME, default ~/.local/share); "" when it cannot be had.
std::string getAppDataPath();

// --- Text files ----------------------------------------------------------------------------------
// The whole file with every CR LF pair read as LF; "" when it cannot be read.
std::string readTextFile(const fs::path &path);
// Creates or truncates the file and writes the text with every LF written as CR LF. True when the
// whole text was written.
bool writeTextFile(std::string_view text, const fs::path &path);

} // namespace corekit
