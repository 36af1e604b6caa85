#include "corekit/platform/wineregistry.h"
#include "corekit/platform/regfile.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <mutex>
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

// One value line: "name"=... or @=...; strings are kept as their text, DWORDs as written. With
// `only`, a value of another name is passed over.
void parseValue(std::string_view line, WineRegKey &key, const std::string *only)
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
    if (pos >= line.size() || line[pos] != '=' || (only && !equalsNoCase(name, *only)))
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

// Whether a key header's escaped name (the text after "[") may name the key `under` or one below
// it: a cheap look at the escaped text that leaves out most keys without unescaping them. True
// also when an escape other than "\\\\" comes before the end of `under` (the full check decides).
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool mayBeUnder(std::string_view escaped, std::string_view under)
{
    size_t i = 0;
    for (const char want : under) {
        if (i >= escaped.size())
            return false;
        char c = escaped[i++];
        if (c == '\\') {
            if (i >= escaped.size() || escaped[i] != '\\')
                return true;
            ++i;
        }
        if (lowerAscii(c) != lowerAscii(want))
            return false;
    }
    return i == escaped.size() || escaped[i] == '\\' || escaped[i] == ']';
}

bool isUnder(std::string_view path, std::string_view under)
{
    return path.size() >= under.size() && equalsNoCase(path.substr(0, under.size()), under) &&
           (path.size() == under.size() || path[under.size()] == '\\');
}

// Reads a registry file line by line in pieces and keeps only the keys at or below one key with
// their values; the lines of every other key are passed over without being copied. With a value
// name, it keeps only that value of the key itself (its first block, should the file name it
// twice): what it holds then stays within one line, however large the file.
class Scanner {
public:
    explicit Scanner(std::string_view under, std::optional<std::string> valueName = std::nullopt)
        : under_(under), valueName_(std::move(valueName))
    {
    }

    void feed(std::string_view piece)
    {
        while (!piece.empty()) {
            if (atLineStart_)
                beginLine(piece[0]);
            const size_t newline = piece.find('\n');
            const std::string_view part = piece.substr(0, newline);
            if (keep_) {
                if (line_.size() + part.size() <= kMaxLine)
                    line_.append(part);
                else
                    keep_ = false;
            }
            for (auto c = part.rbegin(); c != part.rend(); ++c)
                if (*c != '\r') {
                    last_ = *c;
                    break;
                }
            if (newline == std::string_view::npos)
                return;
            endLine();
            piece.remove_prefix(newline + 1);
        }
    }
    // The first line is not the runner's header: the rest need not be read.
    bool rejected() const { return lineNo_ > 0 && !headerSeen_; }
    // The keys, once the whole file was fed; empty when it does not start with the runner's header.
    std::optional<std::vector<WineRegKey>> finish()
    {
        if (!atLineStart_)
            endLine();
        if (!headerSeen_)
            return std::nullopt;
        return std::move(keys_);
    }

private:
    // No line of a key header or of a value that the checks read comes near this.
    static constexpr size_t kMaxLine = 64 * 1024;

    void beginLine(char first)
    {
        atLineStart_ = false;
        last_ = 0;
        line_.clear();
        const bool continuation = continued_; // a hex value goes on
        keep_ = !continuation && (lineNo_ == 0 || first == '[' || (inKey_ && (first == '"' || first == '@')));
        if (!continuation && first == '[')
            inKey_ = false; // a new key begins; endLine decides whether it is one of ours
    }
    void endLine()
    {
        atLineStart_ = true;
        continued_ = last_ == '\\';
        const bool first = lineNo_++ == 0;
        if (!keep_)
            return;
        std::string_view line = line_;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            headerSeen_ = line.rfind("WINE REGISTRY Version 2", 0) == 0;
            return;
        }
        if (line.empty())
            return;
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close == std::string_view::npos || !mayBeUnder(line.substr(1), under_))
                return;
            // The name as written ends at the last "]" before the time stamp.
            WineRegKey key;
            size_t pos = 0;
            const std::string withEnd = std::string(line.substr(1, close - 1)) + '\0';
            if (!unescape(withEnd, pos, '\0', key.path) || !isUnder(key.path, under_))
                return;
            if (valueName_ && (key.path.size() != under_.size() || !keys_.empty()))
                return;
            inKey_ = true;
            keys_.push_back(std::move(key));
        } else if (inKey_) {
            parseValue(line, keys_.back(), valueName_ ? &*valueName_ : nullptr);
        }
    }

    const std::string under_;
    const std::optional<std::string> valueName_;
    std::vector<WineRegKey> keys_;
    std::string line_;    // the line being kept
    bool atLineStart_ = true;
    bool keep_ = false;   // the line is a header, or a value of one of our keys
    bool continued_ = false;
    bool inKey_ = false;  // the lines belong to one of our keys
    bool headerSeen_ = false;
    char last_ = 0;       // the line's last character before its end ("\r" left out)
    size_t lineNo_ = 0;
};

struct CachedScan {
    long long size = -1;
    long long mtimeNs = -1;
    std::shared_ptr<const std::vector<WineRegKey>> keys;
};

std::mutex g_cacheMutex;
std::map<std::string, CachedScan> g_cache; // by file and key

// The keys of the file at or below `under` (or, with a value name, that value of `under` alone,
// read whatever the file's size), through the cache; null when the file cannot be read or parsed,
// or is larger than the limit (refused then says so).
std::shared_ptr<const std::vector<WineRegKey>> scanFile(const std::string &file, std::string_view under,
                                                        std::string *refused,
                                                        const std::optional<std::string> &valueName = std::nullopt)
{
    const bool limited = !valueName;
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const auto tooLarge = [&](long long size) {
        if (refused)
            *refused = file + " holds " + std::to_string(size) + " bytes, more than the " +
                       std::to_string(kWineRegistryReadLimit / (1024 * 1024)) + " MiB read of a registry file";
        return nullptr;
    };
    if (limited && static_cast<unsigned long long>(st.st_size) > kWineRegistryReadLimit)
        return tooLarge(st.st_size);
    const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    const std::string cacheKey =
        file + '\n' + lowerKey(under) + (valueName ? std::string(1, '\0') + lowerKey(*valueName) : std::string());
    {
        std::lock_guard lock(g_cacheMutex);
        const auto it = g_cache.find(cacheKey);
        if (it != g_cache.end() && it->second.size == st.st_size && it->second.mtimeNs == mtimeNs)
            return it->second.keys;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    Scanner scanner(under, valueName);
    std::vector<char> buffer(64 * 1024);
    unsigned long long total = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<size_t>(in.gcount());
        total += n;
        // The file grew since it was looked at: the limit holds all the same.
        if (limited && total > kWineRegistryReadLimit)
            return tooLarge(static_cast<long long>(total));
        scanner.feed(std::string_view(buffer.data(), n));
        if (scanner.rejected())
            return nullptr;
    }
    auto parsed = scanner.finish();
    if (!parsed)
        return nullptr;
    auto keys = std::make_shared<const std::vector<WineRegKey>>(std::move(*parsed));
    std::lock_guard lock(g_cacheMutex);
    g_cache[cacheKey] = CachedScan{st.st_size, mtimeNs, keys};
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

std::optional<std::vector<WineRegKey>> readWineRegistrySubKeys(const std::string &file,
                                                               std::string_view parentKey, std::string *refused)
{
    const auto keys = scanFile(file, parentKey, refused);
    if (!keys)
        return std::nullopt;
    std::vector<WineRegKey> out;
    for (const auto &key : *keys) {
        const std::string_view path = key.path;
        if (path.size() > parentKey.size() + 1 && path.find('\\', parentKey.size() + 1) == std::string_view::npos)
            out.push_back(key);
    }
    return out;
}

std::optional<WineRegKey> readWineRegistryKey(const std::string &file, std::string_view key, std::string *refused)
{
    const auto keys = scanFile(file, key, refused);
    if (!keys)
        return std::nullopt;
    for (const auto &k : *keys)
        if (k.path.size() == key.size())
            return k;
    return std::nullopt;
}

std::optional<std::string> readWineRegistryValue(const std::string &file, std::string_view key,
                                                 std::string_view name)
{
    const auto keys = scanFile(file, key, nullptr, std::string(name));
    if (!keys || keys->empty())
        return std::nullopt;
    const std::string *value = keys->front().value(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

} // namespace corekit::platform
