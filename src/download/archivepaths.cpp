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

std::vector<std::string> splitParts(std::string_view p)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : p) {
        if (c == '/' || c == '\\') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

std::string join(const std::vector<std::string> &parts, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += '/';
        out += parts[i];
    }
    return out;
}

} // namespace

std::optional<std::string> safeEntryPath(std::string_view name)
{
    if (isAbsolute(name))
        return std::nullopt;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
    std::vector<std::string> kept;
    for (auto &part : splitParts(name)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        kept.push_back(std::move(part));
    }
    return join(kept, kept.size());
}

bool linkStaysInside(const std::string &linkPath, std::string_view target,
                     const std::set<std::string> &linkPaths)
{
    if (target.empty() || isAbsolute(target))
        return false;
    std::vector<std::string> resolved;
    if (!linkPath.empty()) {
        resolved = splitParts(linkPath);
        resolved.pop_back(); // the link's own name: the target is relative to its folder
    }
    const auto parts = splitParts(target);
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto &part = parts[i];
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (resolved.empty())
                return false;
            resolved.pop_back();
            continue;
        }
        resolved.push_back(part);
        const bool more = i + 1 < parts.size();
        if (more && linkPaths.count(join(resolved, resolved.size())))
            return false;
    }
    return true;
}

} // namespace archivepaths
