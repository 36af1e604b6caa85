/*
 * Keeps a whole INI file as one byte string and answers each read or edit by scanning it again:
 * splitLines cuts it into Line offsets, findSection picks the lines of one section, and findKey
 * finds the key's line within them. Because setValue edits bytes_ in place, these offsets are
 * rebuilt on every call and never kept. load fills bytes_ and sets utf16_ when the file was UTF-16
 * decoded to UTF-8. save encodes the bytes back and replaces the file through a temporary file and
 * a rename. The free functions chain load, value or setValue, and save for one key.
 */
#include "corekit/iniutil.h"

#include "corekit/stringutil.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace corekit {

namespace {

// Byte offsets into the content; end leaves out the LF and a CR right before it.
struct Line {
    std::size_t begin; // first byte
    std::size_t end;   // one past the last byte before the line end
    std::size_t next;  // first byte of the following line (== end when the line has no line end)
};

// Where a section's lines are: the header (npos for the unnamed section) and its body [begin, end).
struct Span {
    bool found = false;
    std::size_t header = std::string::npos;
    // begin and end are indices into the line list, not byte offsets.
    std::size_t begin = 0;
    std::size_t end = 0;
};

// CR and LF are absent because lines are already cut before they are trimmed.
constexpr std::string_view kBlanks = " \t\f\v";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// An all-blank text gives an empty view, so callers can test emptiness after trimming.
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Skipping the UTF-8 mark lets the first line parse as a header or key, and keeps insertions at
// the top after the mark.
std::size_t contentStart(const std::string &bytes) { return bytes.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0; }

// "a\r\nb" gives {0,1,3} and {3,4,4}; a final LF opens no empty last line, and empty content gives
// no lines.
std::vector<Line> splitLines(const std::string &bytes)
{
    std::vector<Line> lines;
    std::size_t pos = contentStart(bytes);
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back({pos, bytes.size(), bytes.size()});
            break;
        }
        // nl > pos keeps an empty line from reading the byte before its start.
        const std::size_t end = (nl > pos && bytes[nl - 1] == '\r') ? nl - 1 : nl;
        lines.push_back({pos, end, nl + 1});
        pos = nl + 1;
    }
    return lines;
}

std::string_view text(const std::string &bytes, const Line &line)
{
    return std::string_view(bytes).substr(line.begin, line.end - line.begin);
}

// The section name when the line is a "[name]" header.
std::optional<std::string_view> headerName(std::string_view line)
{
    line = trim(line);
    if (!line.starts_with('['))
        return std::nullopt;
    line.remove_prefix(1);
    // Text after "]" is ignored, and a line with no "]" takes the rest of the line as the name: "[
    // Game ] ;x" gives "Game".
    return trim(line.substr(0, line.find(']')));
}

Span findSection(const std::string &bytes, const std::vector<Line> &lines, std::string_view section)
{
    Span span;
    std::size_t i = 0;
    // Only the first header of a name is found; a later section of the same name is never reached.
    if (section.empty()) {
        span.found = true; // the lines before the first header
    } else {
        for (; i < lines.size(); ++i) {
            const auto name = headerName(text(bytes, lines[i]));
            if (name && equalsIgnoreCase(*name, section))
                break;
        }
        if (i == lines.size())
            return span;
        span.found = true;
        span.header = i++;
    }
    span.begin = i;
    while (i < lines.size() && !headerName(text(bytes, lines[i])))
        ++i;
    span.end = i;
    return span;
}

// Index of the first line of the span whose key matches, and the position of its "=".
std::optional<std::pair<std::size_t, std::size_t>> findKey(const std::string &bytes, const std::vector<Line> &lines,
                                                           const Span &span, std::string_view key)
{
    for (std::size_t i = span.begin; i < span.end; ++i) {
        const std::string_view line = text(bytes, lines[i]);
        const auto eq = line.find('=');
        // The key part is trimmed before comparing, and a line with no "=" can never match; the
        // returned position is a byte offset into the whole content.
        if (eq != std::string_view::npos && equalsIgnoreCase(trim(line.substr(0, eq)), key))
            return std::make_pair(i, lines[i].begin + eq);
    }
    return std::nullopt;
}

// The file's line end: that of its first line, CR LF when it has none.
std::string_view lineEnd(const std::string &bytes)
{
    const auto nl = bytes.find('\n');
    // A file with no LF at all, empty ones included, gets CR LF.
    return (nl == std::string::npos || (nl > 0 && bytes[nl - 1] == '\r')) ? "\r\n" : "\n";
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool readAll(const fs::path &path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end sets eof and fail, which are expected, so only bad counts as a read error.
    return !in.bad();
}

constexpr std::string_view kUtf16Bom = "\xFF\xFE";

// UTF-16 little-endian (after its mark) to UTF-8; nothing when the text is not well-formed UTF-16.
std::optional<std::string> utf16ToUtf8(std::string_view raw)
{
    // An odd byte count cannot hold whole 16-bit units.
    if (raw.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(raw.size());
    auto unit = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(raw[i]) | static_cast<unsigned char>(raw[i + 1]) << 8);
    };
    for (std::size_t i = 0; i < raw.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF)
            return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // Even size makes i + 2 < size enough for both bytes of the next unit.
            if (i + 2 >= raw.size() || unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF)
                return std::nullopt;
            // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0
            // 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// UTF-8 to UTF-16 little-endian; nothing when the text is not well-formed UTF-8.
std::optional<std::string> utf8ToUtf16(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length; a continuation byte or F8 and above
        // give 0 and are refused.
        const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > text.size())
            return std::nullopt;
        // 0x7F >> len keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                return std::nullopt;
            c = c << 6 | (cont & 0x3F);
        }
        constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin refuses overlong forms, such as C0 80 decoding to 0, which is below 0x80.
        if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        if (c >= 0x10000) {
            // 0x1F600 - 0x10000 = 0xF600 splits into D800 + 0x3D and DC00 + 0x200.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        i += len;
    }
    return out;
}

bool writeAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the buffer; the loop resumes from done and retries after a
        // signal interruption.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

IniFile::IniFile(std::string bytes) : bytes_(std::move(bytes)) {}

bool IniFile::load(const fs::path &path)
{
    // Clearing first makes any failing return below leave empty content and utf16_ false.
    bytes_.clear();
    utf16_ = false;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // Any other status error makes the path not a regular file, so it fails below; a folder fails
    // too.
    if (status.type() == fs::file_type::not_found)
        return true;
    std::string raw;
    if (!fs::is_regular_file(status) || !readAll(path, raw))
        return false;
    if (!raw.starts_with(kUtf16Bom)) {
        bytes_ = std::move(raw);
        return true;
    }
    auto text = utf16ToUtf8(std::string_view(raw).substr(kUtf16Bom.size()));
    if (!text)
        return false;
    bytes_ = std::move(*text);
    utf16_ = true;
    return true;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const auto lines = splitLines(bytes_);
    const Span span = findSection(bytes_, lines, section);
    const auto hit = span.found ? findKey(bytes_, lines, span, key) : std::nullopt;
    if (!hit)
        return std::nullopt;
    const Line &line = lines[hit->first];
    std::string_view v = trim(std::string_view(bytes_).substr(hit->second + 1, line.end - hit->second - 1));
    // Quotes are stripped only as a matching pair of two or more characters: "\"a\"" gives a,
    // while a lone quote or 'a" stays.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    if (hasLineBreak(value) || hasLineBreak(key) || hasLineBreak(section) || trim(key).empty() ||
        key.find('=') != std::string_view::npos || section.find(']') != std::string_view::npos)
        return false;
    const auto lines = splitLines(bytes_);
    const std::string_view eol = lineEnd(bytes_);
    const Span span = findSection(bytes_, lines, section);
    // The unnamed section is always found, so only a named section is appended here, after a line
    // end if the last line lacks one.
    if (!span.found) {
        if (!bytes_.empty() && bytes_.back() != '\n')
            bytes_.append(eol);
        bytes_.append("[").append(section).append("]").append(eol);
        bytes_.append(key).append("=").append(value).append(eol);
        return true;
    }
    if (const auto hit = findKey(bytes_, lines, span, key)) {
        const Line &line = lines[hit->first];
        std::size_t from = hit->second + 1;
        // Blanks before and after "=" and the key's own spelling stay; everything after them up to
        // the line end is replaced: "Key = old" becomes "Key = new".
        while (from < line.end && kBlanks.find(bytes_[from]) != std::string_view::npos)
            ++from;
        bytes_.replace(from, line.end - from, value);
        return true;
    }
    // After the last non-blank line of the section (its header at least), before blank lines.
    std::size_t last = span.header;
    for (std::size_t i = span.begin; i < span.end; ++i)
        if (!trim(text(bytes_, lines[i])).empty())
            last = i;
    // With no header and no non-blank line the key goes to the top of the content, after a UTF-8
    // mark.
    std::size_t at = contentStart(bytes_);
    if (last != std::string::npos) {
        // In "[A]\r\nx=1\r\n\r\n[B]" last is the line "x=1", so the key lands before the blank
        // line.
        at = lines[last].next;
        if (lines[last].next == lines[last].end) { // the last line of the file has no line end yet
            bytes_.insert(at, eol);
            at += eol.size();
        }
    }
    bytes_.insert(at, std::string(key).append("=").append(value).append(eol));
    return true;
}

bool IniFile::save(const fs::path &path) const
{
    std::string encoded = bytes_;
    if (utf16_) {
        const auto units = utf8ToUtf16(bytes_);
        if (!units)
            return false;
        encoded = std::string(kUtf16Bom) + *units;
    }
    std::string current;
    // Comparing the encoded form skips rewriting a file that would not change.
    if (readAll(path, current) && current == encoded)
        return true;
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(fs::symlink_status(path, ec))) { // edit the file the link names
        target = fs::canonical(path, ec);
        if (ec)
            return false;
    }
    struct stat old {};
    // The stat result decides below whether owner and rights are copied onto the new file.
    const bool existed = ::stat(target.c_str(), &old) == 0;

    // The process id and this shared counter give each attempt its own name across processes and
    // threads.
    static std::atomic<unsigned> counter{0};
    fs::path temp;
    int fd = -1;
    do {
        temp = target;
        temp.replace_filename("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                              std::to_string(counter++));
        // O_EXCL never opens an existing file; on EEXIST the loop tries the next name.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EEXIST);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, encoded);
    if (ok && existed) {
        // The new file takes the old one's owner and access rights.
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        // A failed chown is ignored, but a failed chmod fails the save.
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    // fsync before the rename makes the content reach the disk before the name switches over.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

std::string readIniValue(const fs::path &file, std::string_view section, std::string_view key,
                         std::string_view defaultValue)
{
    IniFile ini;
    // A failed load leaves the content empty, so the default comes back.
    ini.load(file);
    return ini.value(section, key).value_or(std::string(defaultValue));
}

bool writeIniValue(const fs::path &file, std::string_view section, std::string_view key, std::string_view value)
{
    IniFile ini;
    // Short-circuiting means nothing is written when loading fails or the names or value are
    // refused.
    return ini.load(file) && ini.setValue(section, key, value) && ini.save(file);
}

std::string iniValueText(std::string_view value)
{
    // Values with no outer blanks that are not wrapped in a matching quote pair come back
    // unchanged; "" is kept.
    if (value.empty() || value == trim(value)) {
        const bool enclosed = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                              value.back() == value.front();
        if (!enclosed)
            return std::string(value);
    }
    // " 1.2 " is stored as "\" 1.2 \"", and reading strips one quote pair after trimming, giving "
    // 1.2 " back.
    return std::string("\"").append(value).append("\"");
}

} // namespace corekit
