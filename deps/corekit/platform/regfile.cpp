/*
 * Reads and writes Windows registry export (.reg) text and the value encodings it uses.
 * parseRegFile decodes the bytes (UTF-16LE or UTF-8), joins continued lines and checks the header.
 * It then turns each key line into a RegFileKey and each value line into a named RegValue or a
 * deletion, stopping at the first error. formatRegFile writes such keys back in the version 5 form
 * with CRLF line ends. RegValue keeps its data as the raw bytes the registry stores: text as
 * UTF-16LE with a terminator, a DWORD as four little-endian bytes.
 */
#include "corekit/platform/regfile.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace corekit::platform {

namespace {

// Both headers are accepted when reading; only the version 5 header is ever written.
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

char lowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    return true;
}

// Standard UTF-8 encoding of one code point, which callers keep at or below 0x10FFFF; e.g. U+00E9
// gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void appendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A trailing '\r' is dropped too, so CRLF files split at '\n' give clean lines.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Escapes only backslash and quote, the inverse of readQuoted: a"b becomes "a\"b".
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

// Reads a quoted text at the start of s (escapes \\ and \"); advances s past it.
std::optional<std::string> readQuoted(std::string_view &s) {
    // A backslash takes the next character literally, whatever it is. Without a closing quote the
    // result is nullopt and s is left unchanged.
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[++i];
        } else if (s[i] == '"') {
            s.remove_prefix(i + 1);
            return out;
        } else {
            out += s[i];
        }
    }
    return std::nullopt;
}

// Comma-separated bytes of one or two hex digits with blanks allowed around them: "1, a ,ff" gives
// {0x01, 0x0A, 0xFF}. Empty input gives an empty vector, a trailing comma is tolerated, and three
// digits in a row are rejected.
std::optional<std::vector<std::uint8_t>> readHexBytes(std::string_view s) {
    std::vector<std::uint8_t> out;
    while (true) {
        s = trim(s);
        if (s.empty()) return out;
        unsigned byte = 0;
        size_t digits = 0;
        while (digits < s.size() && std::isxdigit(static_cast<unsigned char>(s[digits]))) ++digits;
        if (digits == 0 || digits > 2) return std::nullopt;
        // At most two hex digits are scanned, so the value always fits a byte.
        std::sscanf(std::string(s.substr(0, digits)).c_str(), "%x", &byte);
        out.push_back(static_cast<std::uint8_t>(byte));
        s = trim(s.substr(digits));
        if (s.empty()) return out;
        if (s.front() != ',') return std::nullopt;
        s.remove_prefix(1);
    }
}

// Accepts "text" (nothing may follow the closing quote), dword: with 1 to 8 hex digits, hex(t):
// with t in hex, or hex: for REG_BINARY. Anything else is nullopt.
std::optional<RegValue> readData(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '"') {
        auto text = readQuoted(s);
        if (!text || !trim(s).empty()) return std::nullopt;
        return RegValue::fromString(*text);
    }
    if (s.substr(0, 6) == "dword:") {
        const std::string_view digits = trim(s.substr(6));
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return std::nullopt;
        // Eight hex digits at most, so stoul cannot overflow and the value fits 32 bits.
        return RegValue::fromDword(static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16)));
    }
    std::uint32_t type = kRegBinary;
    if (s.substr(0, 4) == "hex(") {
        const size_t close = s.find("):");
        // close == 4 is "hex():" with an empty type, which is rejected.
        if (close == std::string_view::npos || close == 4) return std::nullopt;
        const std::string_view digits = s.substr(4, close - 4);
        if (digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return std::nullopt;
        type = static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16));
        s.remove_prefix(close + 2);
    } else if (s.substr(0, 4) == "hex:") {
        s.remove_prefix(4);
    } else {
        return std::nullopt;
    }
    auto bytes = readHexBytes(s);
    if (!bytes) return std::nullopt;
    return RegValue{type, std::move(*bytes)};
}

// UTF-16LE is taken when it has a BOM, or when the first byte is nonzero and the second is zero,
// as an ASCII first character in UTF-16LE gives ('W', 0). An odd final byte is dropped. Otherwise
// a UTF-8 BOM is removed and the bytes pass through unchanged.
std::string decodeFile(std::string_view bytes) {
    const bool bomLe = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                       static_cast<unsigned char>(bytes[1]) == 0xFE;
    const bool bare16 = !bomLe && bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0;
    if (bomLe || bare16) {
        std::u16string units;
        for (size_t i = bomLe ? 2 : 0; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return utf16ToUtf8(units);
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
}

// The error is written only when the caller asked for it; line numbers start at 1.
void setError(std::string *error, size_t line, const std::string &text) {
    if (error) *error = "line " + std::to_string(line) + ": " + text;
}

} // namespace

// Each UTF-16 unit is stored low byte first and followed by a two-byte terminator: "A" gives 41 00
// 00 00.
RegValue RegValue::fromString(std::string_view utf8, std::uint32_t type) {
    RegValue v;
    v.type = type;
    for (char16_t u : utf8ToUtf16(utf8)) {
        v.data.push_back(static_cast<std::uint8_t>(u & 0xFF));
        v.data.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    v.data.push_back(0);
    v.data.push_back(0);
    return v;
}

// Little-endian: 0x12345678 gives 78 56 34 12.
RegValue RegValue::fromDword(std::uint32_t value) {
    RegValue v;
    v.type = kRegDword;
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return v;
}

// Stops at the first zero unit, so the terminator and anything after it are not returned; an odd
// final byte is ignored.
std::string RegValue::toString() const {
    std::u16string units;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u == 0) break;
        units += u;
    }
    return utf16ToUtf8(units);
}

// Splits at '\' or '/' and drops empty parts, so "hklm//Software\" and "HKLM\Software" agree. Only
// the root is rewritten; the other parts keep their case. A root other than the two hives gives an
// empty path.
std::string normaliseKeyPath(std::string_view key, RegView view) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == '\\' || key[i] == '/') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += key[i];
        }
    }
    if (parts.empty()) return {};
    if (equalsNoCase(parts[0], "HKEY_LOCAL_MACHINE") || equalsNoCase(parts[0], "HKLM"))
        parts[0] = "HKEY_LOCAL_MACHINE";
    else if (equalsNoCase(parts[0], "HKEY_CURRENT_USER") || equalsNoCase(parts[0], "HKCU"))
        parts[0] = "HKEY_CURRENT_USER";
    else
        return {};
    // Under Bits32, "HKLM/Software/Foo" becomes "HKEY_LOCAL_MACHINE\Software\WOW6432Node\Foo". A
    // path that already has WOW6432Node there is not given a second one.
    if (view == RegView::Bits32 && parts[0] == "HKEY_LOCAL_MACHINE" && parts.size() >= 2 &&
        equalsNoCase(parts[1], "SOFTWARE") && !(parts.size() >= 3 && equalsNoCase(parts[2], "WOW6432Node")))
        parts.insert(parts.begin() + 2, "WOW6432Node");
    std::string out;
    for (const std::string &p : parts) out += (out.empty() ? "" : "\\") + p;
    return out;
}

// Only ASCII letters are folded, to match equalsNoCase.
std::string lowerKey(std::string_view key) {
    std::string out(key);
    for (char &c : out) c = lowerChar(c);
    return out;
}

// A case-insensitive prefix that must end on a part boundary: with base "HKLM\A", both "hklm\a"
// and "HKLM\A\B" are at or below it, "HKLM\AB" is not. An empty base matches nothing.
bool keyAtOrBelow(std::string_view key, std::string_view base) {
    if (base.empty() || key.size() < base.size() || !equalsNoCase(key.substr(0, base.size()), base))
        return false;
    return key.size() == base.size() || key[base.size()] == '\\';
}

// Name lengths are counted in UTF-16 units, not bytes. An empty key passes, because its only part
// is the root.
bool keyPathWithinLimits(std::string_view key) {
    std::size_t depth = 0;
    for (std::size_t start = 0; start <= key.size();) {
        std::size_t end = key.find('\\', start);
        if (end == std::string_view::npos) end = key.size();
        // The root is level 0; every part below it is one level and one key name.
        if (start > 0 && (++depth > kRegMaxDepth || utf8ToUtf16(key.substr(start, end - start)).size() >
                                                        kRegMaxKeyNameLength))
            return false;
        start = end + 1;
    }
    return true;
}

// The UTF-16 conversion runs only when the byte count alone cannot prove the limit.
bool valueNameWithinLimits(std::string_view name) {
    // No UTF-8 character gives more UTF-16 units than it has bytes.
    return name.size() <= kRegMaxValueNameLength || utf8ToUtf16(name).size() <= kRegMaxValueNameLength;
}

// keys is replaced only on success. On any failure it keeps its old contents and error names the
// first physical line of the offending logical line.
bool parseRegFile(std::string_view bytes, std::vector<RegFileKey> &keys, std::string *error) {
    const std::string text = decodeFile(bytes);
    std::vector<RegFileKey> out;
    std::string_view rest = text;
    size_t lineNo = 0;
    bool header = false;
    while (!rest.empty()) {
        // One logical line: physical lines joined while they end with "\" outside a section.
        std::string line;
        // The 1-based number of the first physical line of this logical line, for error messages.
        const size_t first = lineNo + 1;
        while (true) {
            const size_t end = rest.find('\n');
            std::string_view phys = trim(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            ++lineNo;
            if (!line.empty()) phys = trim(phys);
            // A trailing backslash joins the next line only when the line is not a key or comment
            // line and more text follows. The backslash is dropped and the next line's leading
            // blanks are trimmed, so "hex:01,\" followed by "  02" gives "hex:01,02".
            if (!phys.empty() && phys.back() == '\\' && phys.front() != '[' && phys.front() != ';' && !rest.empty()) {
                line += phys.substr(0, phys.size() - 1);
                continue;
            }
            line += phys;
            break;
        }
        // Blank and ';' comment lines are skipped anywhere, including before the header.
        if (line.empty() || line.front() == ';') continue;
        if (!header) {
            // The first other line must be exactly one of the two headers, after trimming.
            if (line != kHeader5 && line != kHeader4) {
                setError(error, first, "not a registry file (no \"" + std::string(kHeader5) + "\" header)");
                return false;
            }
            header = true;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                setError(error, first, "unterminated key line");
                return false;
            }
            std::string_view inner = std::string_view(line).substr(1, line.size() - 2);
            RegFileKey key;
            // "[-path]" marks the whole key for removal; such a key may carry no values.
            if (!inner.empty() && inner.front() == '-') {
                key.remove = true;
                inner.remove_prefix(1);
            }
            key.path = normaliseKeyPath(inner);
            if (key.path.empty()) {
                setError(error, first, "unknown root key: " + std::string(inner));
                return false;
            }
            if (!keyPathWithinLimits(key.path)) {
                setError(error, first,
                         "key deeper than " + std::to_string(kRegMaxDepth) + " levels or with a name longer than " +
                             std::to_string(kRegMaxKeyNameLength) + " characters");
                return false;
            }
            out.push_back(std::move(key));
            continue;
        }
        // A value line must follow a key line, and that key must not be a removal.
        if (out.empty() || out.back().remove) {
            setError(error, first, "value outside a key");
            return false;
        }
        std::string_view s = line;
        std::string name;
        // '@' names the default value, stored with an empty name.
        if (s.front() == '@') {
            s.remove_prefix(1);
        } else {
            auto quoted = readQuoted(s);
            if (!quoted) {
                setError(error, first, "bad value name");
                return false;
            }
            name = std::move(*quoted);
            if (!valueNameWithinLimits(name)) {
                setError(error, first,
                         "value name longer than " + std::to_string(kRegMaxValueNameLength) + " characters");
                return false;
            }
        }
        s = trim(s);
        if (s.empty() || s.front() != '=') {
            setError(error, first, "missing '=' after the value name");
            return false;
        }
        s = trim(s.substr(1));
        // "name"=- deletes the value and is stored as a name with no data.
        if (s == "-") {
            out.back().values.emplace_back(std::move(name), std::nullopt);
            continue;
        }
        auto value = readData(s);
        if (!value) {
            setError(error, first, "bad value data for \"" + name + "\"");
            return false;
        }
        out.back().values.emplace_back(std::move(name), std::move(*value));
    }
    // A file holding only blanks and comments has no header and is rejected.
    if (!header) {
        setError(error, lineNo, "empty registry file");
        return false;
    }
    keys = std::move(out);
    return true;
}

// The output uses CRLF line ends and a blank line after the header and after each key, as
// parseRegFile accepts.
std::string formatRegFile(const std::vector<RegFileKey> &keys) {
    std::string out = std::string(kHeader5) + "\r\n\r\n";
    for (const RegFileKey &key : keys) {
        out += (key.remove ? "[-" : "[") + key.path + "]\r\n";
        for (const auto &[name, value] : key.values) {
            // An empty name is written as the default value '@'.
            std::string line = name.empty() ? "@=" : quote(name) + "=";
            if (!value) {
                line += "-";
            } else if (value->type == kRegSz && value->toString().find_first_of("\r\n") == std::string::npos &&
                       RegValue::fromString(value->toString()) == *value) {
                // Only one-line text that reads back byte for byte; any other REG_SZ data goes out
                // as hex(1): a line break inside quotes would make the whole file unreadable.
                line += quote(value->toString());
            } else if (value->type == kRegDword && value->data.size() == 4) {
                // The four stored bytes are read little-endian and written as eight hex digits. A
                // DWORD of any other size falls through to hex(4).
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x",
                              value->data[0] | value->data[1] << 8 | value->data[2] << 16 |
                                  static_cast<std::uint32_t>(value->data[3]) << 24);
                line += buf;
            } else {
                char buf[24];
                // REG_BINARY uses "hex:"; any other type is written as hex(t) with t in unpadded
                // lower-case hex.
                if (value->type == kRegBinary)
                    std::snprintf(buf, sizeof buf, "hex:");
                else
                    std::snprintf(buf, sizeof buf, "hex(%x):", value->type);
                line += buf;
                // width counts the characters on the current physical line, header part included.
                size_t width = line.size();
                for (size_t i = 0; i < value->data.size(); ++i) {
                    std::snprintf(buf, sizeof buf, "%02x", value->data[i]);
                    line += buf;
                    width += 2;
                    if (i + 1 < value->data.size()) {
                        line += ',';
                        ++width;
                        // A wrap comes only after a comma and never after the last byte. The
                        // continuation starts with two blanks, so width restarts at 2, and the
                        // parser's line joining undoes it.
                        if (width > 76) {  // wrapped as the registry editor does
                            line += "\\\r\n  ";
                            width = 2;
                        }
                    }
                }
            }
            out += line + "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

// An invalid or truncated sequence gives one U+FFFD and advances a single byte. This covers stray
// continuation bytes, C0 and C1 leads, overlong forms, surrogates and values above 0x10FFFF.
std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            const size_t need = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            if (need && i + need <= s.size()) {
                // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F
                // for three and 0x07 for four.
                char32_t v = c & (0xFF >> (need + 1));
                bool ok = true;
                for (size_t k = 1; k < need; ++k) {
                    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
                    ok = ok && (cc & 0xC0) == 0x80;
                    v = (v << 6) | (cc & 0x3F);
                }
                // A value below the smallest one its length can encode is an overlong form and is
                // rejected.
                const char32_t min = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                if (ok && v >= min && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    len = need;
                }
            }
        }
        i += len;
        // Above the BMP a surrogate pair is written: U+1F600 gives 0xF600 after subtracting
        // 0x10000, then D83D (high 0x3D) and DE00 (low 0x200).
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// A high surrogate followed by a low one is combined into one code point; any unpaired surrogate
// becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

// Writes an FF FE BOM followed by little-endian units, the form decodeFile recognises when
// reading.
std::string toUtf16LeFile(std::string_view utf8) {
    std::string out = "\xFF\xFE";
    for (char16_t u : utf8ToUtf16(utf8)) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

} // namespace corekit::platform
