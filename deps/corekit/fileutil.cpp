// Queries, listings, name parts, system folders and text files of fileutil.h.
#include "corekit/fileutil.h"

#include "corekit/platform/knownfolders.h"
#include "corekit/stringutil.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace corekit {

// The error-code overload of fs::status makes a path that cannot be examined (missing, no
// permission, a dangling link) count as absent instead of throwing.
bool pathExists(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

// Follows links like pathExists, so a link to a folder counts as a folder; a status error gives
// false.
bool isDirectory(const fs::path &path)
{
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec));
}

// The regular-file check first turns a folder, a missing path and a status error into 0 before
// file_size is ever asked.
std::uint64_t getFileSize(const fs::path &path)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(path, ec)))
        return 0;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// Each entry is the folder as passed joined with the entry's name, so a relative folder gives
// relative entries; a failed open or a failed step ends the loop with what was gathered.
std::vector<std::string> listDirectory(const fs::path &folder)
{
    std::vector<std::string> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        entries.push_back((folder / it->path().filename()).string());
    return entries;
}

namespace {
// isDirectory follows links, so a link to a folder is listed among the folders and a dangling link
// among the files.
std::vector<std::string> listWhere(const fs::path &folder, bool folders)
{
    std::vector<std::string> out;
    if (!pathExists(folder))
        return out;
    for (auto &entry : listDirectory(folder))
        if (isDirectory(entry) == folders)
            out.push_back(std::move(entry));
    return out;
}

// Start of the file-name part: after the last "/".
std::size_t nameStart(std::string_view path)
{
    // No "/" means the whole text is the name: "a.iso" gives 0, "/g/a.iso" gives 3.
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the extension's dot inside a file name, or npos.
std::size_t extensionDot(std::string_view name)
{
    // "." and ".." are names, not a base with an empty extension.
    if (name == "." || name == "..")
        return std::string_view::npos;
    const auto dot = name.rfind('.');
    // A dot at position 0 belongs to the name, so ".cfg" gives npos, while "x." gives 1 and thus
    // an empty extension.
    return (dot == 0 || dot == std::string_view::npos) ? std::string_view::npos : dot;
}
} // namespace

std::vector<std::string> listFiles(const fs::path &folder) { return listWhere(folder, false); }

std::vector<std::string> listDirectories(const fs::path &folder) { return listWhere(folder, true); }

std::string getFileName(std::string_view path) { return std::string(path.substr(nameStart(path))); }

std::string getExtension(std::string_view path)
{
    const std::string_view name = path.substr(nameStart(path));
    const auto dot = extensionDot(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string getBaseName(std::string_view path)
{
    const std::string_view name = path.substr(nameStart(path));
    // substr with npos keeps the whole name, so a name without an extension comes back unchanged.
    return std::string(name.substr(0, extensionDot(name)));
}

std::string getParentPath(std::string_view path)
{
    std::string_view parent = path.substr(0, nameStart(path));
    // The size bound keeps a lone root: "/a.iso" gives "/", while "a//b" gives "a".
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    return std::string(parent);
}

std::string toBackslashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

fs::path resolveCaseInsensitive(const fs::path &base, std::string_view relative)
{
    const std::string normalised = toBackslashes(std::string(relative));
    if (!normalised.empty() && normalised.front() == '/')
        return {};
    std::vector<std::string> parts;
    // Components are normalised as text before any disk access: "a/./b/../c" keeps "a" and "c",
    // and "../x" has nothing to pop and so gives an empty path.
    for (auto &part : split(normalised, "/")) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return {};
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    fs::path result = base;
    bool onDisk = true; // false once a component has no match: the rest is taken as written
    for (const auto &part : parts) {
        std::error_code ec;
        // symlink_status makes an existing link, even one pointing nowhere, an exact match kept as
        // written; only a missing exact name starts the folder scan.
        if (onDisk && !fs::exists(fs::symlink_status(result / part, ec))) {
            std::vector<std::string> matches;
            // When result is not a readable folder the iterator fails, no match is found, and the
            // rest is kept as written.
            fs::directory_iterator it(result, ec);
            for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
                std::string name = it->path().filename().string();
                if (equalsIgnoreCase(name, part))
                    matches.push_back(std::move(name));
            }
            if (matches.empty()) {
                onDisk = false;
            } else {
                // On a case-sensitive system several variants can exist; the smallest by byte
                // comparison wins, so "DISC" beats "Disc".
                result /= *std::min_element(matches.begin(), matches.end());
                continue;
            }
        }
        result /= part;
    }
    return result;
}

std::string getCurrentPath()
{
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? std::string() : current.string();
}

std::string getAbsolutePath(const fs::path &path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    // lexically_normal works on the text only and follows no links, unlike realPath.
    return ec ? std::string() : absolute.lexically_normal().string();
}

fs::path realPath(const fs::path &path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return {};
    // weakly_canonical follows links along the part that exists; should it fail, the absolute path
    // is only normalised as text.
    fs::path real = fs::weakly_canonical(absolute, ec);
    if (ec)
        real = absolute.lexically_normal();
    if (real.has_relative_path() && !real.has_filename())
        real = real.parent_path(); // "/a/b/" -> "/a/b"
    return real;
}

bool isSameOrInside(const fs::path &path, const fs::path &folder)
{
    const fs::path inner = realPath(path);
    const fs::path outer = realPath(folder);
    if (inner.empty() || outer.empty())
        return false;
    auto i = inner.begin();
    // Every component of folder must equal the matching one of path: "/a/Lumora2" fails at
    // "Lumora2" against "Lumora", and equal paths run out together and give true.
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

std::string getTempPath()
{
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    // A failure to find the temporary folder falls back to "/tmp" rather than an empty text.
    std::string text = ec ? std::string("/tmp") : dir.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string getAppDataPath() { return platform::appDataFolder(); }

std::string readTextFile(const fs::path &path)
{
    // Binary mode hands CR LF pairs over intact for replaceAll to turn into LF; a lone CR stays.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string raw;
    try {
        // The stream buffer raises a read error (a folder, an I/O error) as an exception.
        raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception &) {
        return {};
    }
    return replaceAll(raw, "\r\n", "\n");
}

bool writeTextFile(std::string_view text, const fs::path &path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    // Binary mode keeps the inserted CR bytes as they are, and the flush makes a failed write show
    // in the stream state that is returned.
    const std::string bytes = replaceAll(text, "\n", "\r\n");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

} // namespace corekit
