// Creating, removing, copying and renaming files and folder trees (fileutil.h).
#include "corekit/fileutil.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace corekit {

namespace {

// One diagnostic line; nothing reads it, it only helps whoever watches the console.
void diag(std::ostream &stream, std::string_view prefix, std::string_view detail)
{
    stream << prefix << detail << std::endl;
}

// Something (a file, a folder, a link even when dangling) stands at the path.
bool somethingAt(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The path without final separators and "." parts: "dir/" and "dir/." name the entry "dir" itself
// (a link stays a link, and a sibling of it is a sibling of the entry, not a name inside it). The
// root stays.
fs::path withoutFinalSeparators(fs::path path)
{
    while ((!path.has_filename() || path.filename() == ".") && path.has_relative_path())
        path = path.parent_path();
    return path;
}

// A name next to `path` that nothing uses yet, for a copy or a swapped-out old destination. It is
// short whatever the name of `path`, so a name near the 255-byte limit still gets one.
fs::path freeSibling(const fs::path &path, std::string_view tag)
{
    static std::atomic<unsigned> counter{0};
    for (;;) {
        fs::path candidate = path;
        candidate.replace_filename(".lm" + std::string(tag) + "-" + std::to_string(getpid()) + "-" +
                                   std::to_string(counter++));
        if (!somethingAt(candidate))
            return candidate;
    }
}

// True when `inner` is `outer` or lies below it (both canonical).
bool within(const fs::path &inner, const fs::path &outer)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return true;
}

// Copies a file, or a folder with everything below it (links followed), to a new path.
void copyTree(const fs::path &source, const fs::path &target, std::error_code &ec)
{
    if (!fs::is_directory(source, ec)) {
        if (!ec)
            fs::copy_file(source, target, fs::copy_options::none, ec);
        return;
    }
    if (!fs::create_directory(target, ec) && !ec)
        ec = std::make_error_code(std::errc::file_exists);
    if (ec)
        return;
    fs::directory_iterator it(source, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        copyTree(it->path(), target / it->path().filename(), ec);
        if (ec)
            return;
    }
}

// Puts `fresh` in the place of `old`. Gives the path that now holds the old content (to be removed
// by the caller), or an empty path on failure, with `old` as it was. Atomic where the file system can
// exchange two names; otherwise the old one is moved aside first and put back if the second step fails.
fs::path swapIn(const fs::path &fresh, const fs::path &old, std::error_code &ec)
{
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, old.c_str(), RENAME_EXCHANGE) == 0)
        return fresh;
    if (errno != EINVAL && errno != ENOSYS) {
        ec.assign(errno, std::generic_category());
        return {};
    }
    const fs::path aside = freeSibling(old, "old");
    fs::rename(old, aside, ec);
    if (ec)
        return {};
    fs::rename(fresh, old, ec);
    if (ec) {
        std::error_code ignored;
        fs::rename(aside, old, ignored);
        return {};
    }
    return aside;
}

} // namespace

bool restrictToOwner(const fs::path &path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found)
        return true;
    if (ec)
        return false;
    constexpr fs::perms others = fs::perms::group_all | fs::perms::others_all;
    if ((status.permissions() & others) == fs::perms::none)
        return true;
    fs::permissions(path, others, fs::perm_options::remove, ec);
    if (ec)
        diag(std::cerr, "Error restricting access: ", path.string());
    return !ec;
}

bool createDirectories(const fs::path &path)
{
    if (pathExists(path))
        return true;
    if (path.empty())
        return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !isDirectory(path)) {
        diag(std::cerr, "Error creating directories: ", path.string());
        return false;
    }
    return true;
}

bool removePath(const fs::path &path)
{
    std::error_code ec;
    const fs::path target = withoutFinalSeparators(fs::absolute(path, ec));
    if (ec || !somethingAt(target))
        return false;
    // symlink_status: a link is removed itself and never entered.
    if (fs::is_directory(fs::symlink_status(target, ec)))
        for (const auto &entry : listDirectory(target))
            removePath(entry);
    fs::remove(target, ec);
    if (ec) {
        diag(std::cerr, "Exception caught: ", ec.message());
        return false;
    }
    return true;
}

bool clearDirectory(const fs::path &folder)
{
    for (const auto &entry : listDirectory(folder)) {
        if (!removePath(entry)) {
            diag(std::cerr, "Failed to delete file: ", entry);
            return false;
        }
    }
    return true;
}

bool copyPath(const fs::path &source, const fs::path &requestedDestination, bool overwrite)
{
    const fs::path destination = withoutFinalSeparators(requestedDestination);
    if (!pathExists(source)) {
        diag(std::cerr, "the source file or directory does not exist: ", source.string());
        return false;
    }
    std::error_code ec;
    const fs::path src = fs::canonical(source, ec);
    const fs::path dst = ec ? fs::path() : fs::weakly_canonical(destination, ec);
    if (ec) {
        diag(std::cout, "an error occurred while copying a file or directory: ", ec.message());
        return false;
    }
    if (within(src, dst) || within(dst, src)) {
        diag(std::cerr, "source and destination are the same or hold one another: ", destination.string());
        return false;
    }
    const bool replacing = somethingAt(destination);
    if (replacing && !overwrite) {
        diag(std::cout, "dst path is exists: ", destination.string());
        return false;
    }
    // Build the copy beside the destination, then swap it in: a failure leaves the old one whole.
    const fs::path fresh = freeSibling(destination, "copy");
    fs::path replaced;
    copyTree(source, fresh, ec);
    if (!ec) {
        if (replacing)
            replaced = swapIn(fresh, destination, ec);
        else
            fs::rename(fresh, destination, ec);
    }
    if (ec) {
        diag(std::cout, "an error occurred while copying a file or directory: ", ec.message());
        removePath(fresh);
        return false;
    }
    if (replacing && !removePath(replaced))
        diag(std::cerr, "could not remove the replaced destination: ", replaced.string());
    return true;
}

bool renamePath(const fs::path &oldPath, const fs::path &newPath)
{
    std::error_code ec;
    fs::rename(oldPath, newPath, ec);
    if (ec == std::errc::cross_device_link && !isDirectory(oldPath)) {
        // Another file system: copy beside the new path, put it in place, then drop the old file.
        ec.clear();
        const fs::path fresh = freeSibling(newPath, "move");
        fs::copy_file(oldPath, fresh, fs::copy_options::none, ec);
        if (!ec)
            fs::rename(fresh, newPath, ec);
        if (!ec)
            fs::remove(oldPath, ec);
        else
            removePath(fresh);
    }
    if (ec) {
        diag(std::cerr, "error renaming file/directory: ", ec.message());
        return false;
    }
    return true;
}

} // namespace corekit
