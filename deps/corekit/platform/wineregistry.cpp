#include "corekit/platform/wineregistry.h"
#include "corekit/platform/regfile.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace corekit::platform {

namespace {

// Key and value names are compared without regard to letter case, as the registry does.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return lowerKey(a) == lowerKey(b);
}

// Reads an escaped text from pos up to the closing character `end` (not included) and gives it
// as UTF-8; pos then stands after the closing character. False when the text does not end.
bool unescape(std::string_view line, size_t &pos, char end, std::string &out)
{
    std::u16string units;
    std::string plain; // bytes not escaped, converted as UTF-8 in one go
    auto flushPlain = [&] {
        if (!plain.empty()) {
            units += utf8ToUtf16(plain);
            plain.clear();
        }
    };
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == end) {
            flushPlain();
            out = utf16ToUtf8(units);
            return true;
        }
        if (c != '\\' || pos >= line.size()) {
            plain += c;
            continue;
        }
        flushPlain();
        const char e = line[pos++];
        switch (e) {
        case 'a':
            units += u'\a';
            break;
        case 'b':
            units += u'\b';
            break;
        case 'e':
            units += u'\x1b';
            break;
        case 'f':
            units += u'\f';
            break;
        case 'n':
            units += u'\n';
            break;
        case 'r':
            units += u'\r';
            break;
        case 't':
            units += u'\t';
            break;
        case 'v':
            units += u'\v';
            break;
        case 'x': {
            // Up to four hexadecimal digits: one UTF-16 unit.
            unsigned value = 0;
            const char *begin = line.data() + pos;
            const auto [end, ec] =
                std::from_chars(begin, begin + std::min<size_t>(4, line.size() - pos), value, 16);
            pos += static_cast<size_t>(end - begin);
            units += ec == std::errc() ? static_cast<char16_t>(value) : u'x';
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7';
                     ++digits)
                    value = value * 8 + static_cast<unsigned>(line[pos++] - '0');
                units += static_cast<char16_t>(value);
            } else {
                plain += e; // "\\", "\"" and any other character stand for themselves
            }
        }
    }
    return false;
}

// One value line: "name"=... or @=...; strings are kept as their text, DWORDs as written.
void parseValue(std::string_view line, WineRegKey &key)
{
    size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
        pos = 1;
    } else {
        pos = 1;
        if (!unescape(line, pos, '"', name))
            return;
    }
    if (pos >= line.size() || line[pos] != '=')
        return;
    ++pos;
    std::string_view rest = line.substr(pos);
    if (rest.rfind("dword:", 0) == 0) {
        key.values[name] = std::string(rest);
        return;
    }
    if (rest.rfind("str(", 0) == 0) {
        const size_t colon = rest.find("):");
        if (colon == std::string_view::npos)
            return;
        pos += colon + 2;
        rest = line.substr(pos);
    }
    if (rest.empty() || rest[0] != '"')
        return;
    ++pos;
    std::string text;
    if (unescape(line, pos, '"', text))
        key.values[name] = std::move(text);
}

struct CachedFile {
    long long size = -1;
    long long mtimeNs = -1;
    std::shared_ptr<const std::vector<WineRegKey>> keys;
};

std::mutex g_cacheMutex;
std::map<std::string, CachedFile> g_cache;

// The parsed file, through the cache; null when it cannot be read or parsed.
std::shared_ptr<const std::vector<WineRegKey>> loadFile(const std::string &file)
{
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    {
        std::lock_guard lock(g_cacheMutex);
        const auto it = g_cache.find(file);
        if (it != g_cache.end() && it->second.size == st.st_size && it->second.mtimeNs == mtimeNs)
            return it->second.keys;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = parseWineRegistry(text.str());
    if (!parsed)
        return nullptr;
    auto keys = std::make_shared<const std::vector<WineRegKey>>(std::move(*parsed));
    std::lock_guard lock(g_cacheMutex);
    g_cache[file] = CachedFile{st.st_size, mtimeNs, keys};
    return keys;
}

} // namespace

const std::string *WineRegKey::value(std::string_view name) const
{
    for (const auto &[n, v] : values)
        if (equalsNoCase(n, name))
            return &v;
    return nullptr;
}

std::optional<std::vector<WineRegKey>> parseWineRegistry(std::string_view text)
{
    constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
    if (text.rfind(kHeader, 0) != 0)
        return std::nullopt;
    std::vector<WineRegKey> keys;
    bool continued = false; // the previous line ended with "\": a hex value goes on
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const bool wasContinued = continued;
        continued = !line.empty() && line.back() == '\\';
        if (wasContinued || line.empty())
            continue;
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close == std::string_view::npos)
                continue;
            // The name as written ends at the last "]" before the time stamp.
            const std::string_view escaped = line.substr(1, close - 1);
            WineRegKey key;
            size_t pos = 0;
            const std::string withEnd = std::string(escaped) + '\0';
            if (!unescape(withEnd, pos, '\0', key.path))
                continue;
            keys.push_back(std::move(key));
        } else if ((line[0] == '"' || line[0] == '@') && !keys.empty()) {
            parseValue(line, keys.back());
        }
    }
    return keys;
}

std::optional<std::vector<WineRegKey>> readWineRegistrySubKeys(const std::string &file,
                                                               std::string_view parentKey)
{
    const auto keys = loadFile(file);
    if (!keys)
        return std::nullopt;
    std::vector<WineRegKey> out;
    for (const auto &key : *keys) {
        const std::string_view path = key.path;
        if (path.size() <= parentKey.size() + 1 || path[parentKey.size()] != '\\' ||
            !equalsNoCase(path.substr(0, parentKey.size()), parentKey))
            continue;
        if (path.find('\\', parentKey.size() + 1) == std::string_view::npos)
            out.push_back(key);
    }
    return out;
}

std::optional<WineRegKey> readWineRegistryKey(const std::string &file, std::string_view key)
{
    const auto keys = loadFile(file);
    if (!keys)
        return std::nullopt;
    for (const auto &k : *keys)
        if (equalsNoCase(k.path, key))
            return k;
    return std::nullopt;
}

} // namespace corekit::platform
