/*
 * Byte-level text helpers over std::string and std::string_view: splitting, ASCII case mapping and
 * comparison, substring replacement, hex digit values, locale-independent fixed-point formatting
 * and escaping of control characters for log lines. Each function builds a fresh result from its
 * input and shares no state, and the case helpers all go through the two local ASCII mappers, so
 * non-ASCII bytes pass through untouched.
 */
#include "corekit/stringutil.h"

#include <charconv>

namespace corekit {

namespace {
// Shifts by the fixed distance between the upper and lower ASCII ranges; bytes outside A-Z,
// including every UTF-8 lead or continuation byte, come back unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

std::vector<std::string> split(std::string_view text, std::string_view delimiter)
{
    if (delimiter.empty())
        return {std::string(text)};
    std::vector<std::string> parts;
    std::size_t pos = 0;
    // Each pass takes the text between pos and the next hit, so "a,,b" split at "," gives "a", ""
    // and "b", and "a," gives "a" and "", because the last substr runs to the end even when that
    // leaves nothing.
    for (;;) {
        const std::size_t hit = text.find(delimiter, pos);
        if (hit == std::string_view::npos) {
            parts.emplace_back(text.substr(pos));
            return parts;
        }
        parts.emplace_back(text.substr(pos, hit - pos));
        // Resuming after the whole delimiter keeps matches from overlapping.
        pos = hit + delimiter.size();
    }
}

std::string toUpper(std::string text)
{
    for (char &c : text)
        c = asciiUpper(c);
    return text;
}

std::string toLowerW(std::string text)
{
    for (char &c : text)
        c = asciiLower(c);
    return text;
}

std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement)
{
    if (pattern.empty())
        return std::string(text);
    std::string out;
    // Reserving the input length is only a starting size; longer replacements grow the string as
    // needed.
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(pattern, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos)).append(replacement);
        // Skipping past the whole match means "aaa" with pattern "aa" is replaced once, and the
        // last "a" is copied as is.
        pos = hit + pattern.size();
    }
    out.append(text.substr(pos));
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // 'c' gives 2 + 10 = 12.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string formatFixed(double value, int decimals)
{
    char text[400]; // the largest double in fixed notation has 309 digits before the point
    // std::to_chars ignores the C locale, which keeps the separator a point; when it fails, ec is
    // set and an empty string is returned.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

std::string escapeControlCharacters(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Reads k bytes ahead and gives 0 past the end, so a multi-byte sequence cut short at the
        // end falls through to the plain-copy branch.
        const auto next = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            // High nibble, then low nibble: ESC (0x1b) becomes "\x1b".
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else if (c == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) { // U+0080-U+009F
            out += "\\u00";
            out += kHex[next(1) >> 4];
            out += kHex[next(1) & 0xf];
            i += 1;
        } else if (c == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) { // U+2028, U+2029
            out += next(2) == 0xa8 ? "\\u2028" : "\\u2029";
            // The three-byte sequence e2 80 a8 or e2 80 a9 is consumed whole.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace corekit
