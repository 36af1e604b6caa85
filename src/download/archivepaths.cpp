#include "download/archivepaths.h"

#include <vector>

namespace archivepaths {
namespace {

bool isAbsolute(std::string_view p)
{
    if (!p.empty() && p[0] == '/')
        return true;
    // A drive letter names a folder outside whatever folder the archive is extracted into.
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

} // namespace

std::optional<std::string> safeEntryPath(std::string_view name)
{
    if (isAbsolute(name))
        return std::nullopt;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
    std::string out;
    std::size_t depth = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." || part.size() > kMaxEntryPartLength || ++depth > kMaxEntryDepth)
            return std::nullopt;
        if (!out.empty())
            out += '/';
        out += part;
    }
    // "./C:x" is "C:x" once its "." part is gone.
    if (isAbsolute(out))
        return std::nullopt;
    return out;
}

} // namespace archivepaths
