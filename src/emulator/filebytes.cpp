/*
 * Whole-file helpers that work on raw bytes without decoding. read loads a file into a string.
 * save replaces a file atomically through a temporary sibling and a rename, keeping its mode. find
 * resolves a relative path with case-insensitive name matching. trimmed and lowerExtension are
 * small text helpers for the callers' parsing.
 */
#include "filebytes.h"

#include "corekit/fileutil.h"
#include "corekit/stringutil.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace filebytes {

namespace fs = std::filesystem;

std::optional<std::string> read(const fs::path &path)
{
    // A directory is refused before opening, so it never yields an empty result.
    if (corekit::isDirectory(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // At end of file, eof and fail are set normally. Only bad signals a real read error. An empty
    // file returns an empty string, not nothing.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

namespace {

// A single write call may write fewer bytes than asked, so the loop keeps writing the rest. An
// EINTR interruption is retried. A zero-byte write counts as failure so the loop cannot spin
// forever.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

bool save(const fs::path &path, std::string_view bytes)
{
    // The temporary file sits in the target's directory so that the rename stays within one
    // filesystem. mkstemp replaces the XXXXXX with a unique suffix.
    std::string tmp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    struct stat st {};
    // mkstemp creates the file as 0600. It is widened to the old file's permission bits, or to
    // 0644 when there is no old file.
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close is checked even after an earlier failure, because a deferred write error can show up
    // only at close. The fd is closed in every path.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.c_str());
    return false;
}

std::optional<fs::path> find(const fs::path &base, std::string_view relative)
{
    fs::path found = corekit::resolveCaseInsensitive(base, relative);
    if (found.empty() || !corekit::pathExists(found))
        return std::nullopt;
    return found;
}

std::string lowerExtension(const fs::path &path)
{
    return corekit::toLowerW(corekit::getExtension(path.filename().string()));
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    // A string of only white space, or an empty one, gives an empty view. Example: "  ab \n"
    // becomes "ab".
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace filebytes
