#include "filebytes.h"

#include <cerrno>
#include <fcntl.h>
#include <algorithm>
#include <fstream>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace filebytes {

namespace fs = std::filesystem;

std::optional<std::string> read(const fs::path &path)
{
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

namespace {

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
    std::string tmp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(tmp.c_str());
    return false;
}

std::optional<fs::path> findPath(const fs::path &base, std::string_view relative)
{
    std::error_code ec;
    fs::path found = base;
    for (const fs::path &part : fs::path(std::string(relative)).relative_path()) {
        fs::path next = found / part;
        if (!fs::exists(next, ec)) {
            const std::string wanted = asciiLower(part.string());
            std::vector<fs::path> matches;
            for (fs::directory_iterator it(found, ec), end; !ec && it != end; it.increment(ec)) {
                if (asciiLower(it->path().filename().string()) == wanted)
                    matches.push_back(it->path());
            }
            if (matches.empty())
                return std::nullopt;
            next = *std::min_element(matches.begin(), matches.end());
        }
        found = std::move(next);
    }
    if (!fs::exists(found, ec))
        return std::nullopt;
    return found;
}

bool exists(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

fs::path fromUtf8(std::string_view text)
{
    return fs::path(std::string(text));
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string lowerExtension(const fs::path &path)
{
    const std::string name = path.filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return asciiLower(std::string_view(name).substr(dot + 1));
}

} // namespace filebytes
