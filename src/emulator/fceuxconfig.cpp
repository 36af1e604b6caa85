/*
 * Reads and writes FCEUX's configuration text. readFceuxConfigLines turns file bytes into a
 * name-to-value map. FceuxConfig::load resets the settings table, fills the map and applies it,
 * decoding each value into its setting's byte size. collect writes the table back into that same
 * map in canonical form, and formatFceuxConfig turns the map into file text, so load, then changes
 * such as setPadGuid, then collect and format make one rewrite. Names the table does not know pass
 * through the map untouched.
 */
#include "emulator/fceuxconfig.h"

#include "emulator/fceuxsettings.h"
#include "emulator/filebytes.h"

#include "corekit/stringutil.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>
#include <spdlog/spdlog.h>

namespace {

constexpr std::string_view kBase64Prefix = "base64:";
// The index of a character in this alphabet is its 6-bit value, used by both the decoder and the
// encoder.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 character, 0 for "=", -1 for any other character.
int base64Value(char c)
{
    // Padding counts as 0 so a padded group still decodes; the byte count chosen per group drops
    // the padded bytes.
    if (c == '=')
        return 0;
    for (int i = 0; i < 64; ++i) {
        if (kAlphabet[i] == c)
            return i;
    }
    return -1;
}

// Each 4-character group gives 3 bytes. For example, "QUI=" gives the values 16, 20, 8 and 0, so
// the bytes are 0x41, 0x42 and 0x00, and only two are kept because the fourth character is "=".
// Decoding stops once value is full, so any text after that is never checked.
bool decodeBase64(std::string_view text, std::span<std::uint8_t> value)
{
    std::size_t filled = 0;
    for (std::size_t at = 0; at < text.size() && filled < value.size(); at += 4) {
        // A short tail fails only when value still has room.
        if (text.size() - at < 4)
            return false;
        int v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = base64Value(text[at + i]);
            if (v[i] < 0)
                return false;
        }
        const std::uint8_t group[3] = {static_cast<std::uint8_t>(v[0] << 2 | v[1] >> 4),
                                       static_cast<std::uint8_t>((v[1] & 0x0F) << 4 | v[2] >> 2),
                                       static_cast<std::uint8_t>((v[2] & 0x03) << 6 | v[3])};
        // "=" in the third place keeps 1 byte, in the fourth place 2 bytes, otherwise all 3.
        const std::size_t count = text[at + 2] == '=' ? 1 : text[at + 3] == '=' ? 2 : 3;
        for (std::size_t i = 0; i < count && filled < value.size(); ++i)
            value[filled++] = group[i];
    }
    return true;
}

// Digit pairs after the prefix, at most one per byte; a lone last digit is not used but must
// still be a digit.
bool decodeHex(std::string_view digits, std::span<std::uint8_t> value)
{
    // Worked case: digits "1A2" with a 2-byte value give value[0] = 0x1A. The lone "2" is checked
    // but not written, so value[1] keeps its old byte.
    for (std::size_t i = 0; i < value.size() && 2 * i < digits.size(); ++i) {
        const int high = corekit::hexDigitValue(digits[2 * i]);
        const int low = 2 * i + 1 < digits.size() ? corekit::hexDigitValue(digits[2 * i + 1]) : 0;
        if (high < 0 || low < 0)
            return false;
        if (2 * i + 1 < digits.size())
            value[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

// The leading decimal number the way atoi reads it, clamped to the signed 32-bit range.
std::int32_t leadingNumber(std::string_view text)
{
    std::size_t at = 0;
    // Skips space and '\t' through '\r', the same characters isspace accepts in the C locale.
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::int64_t number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        number = number * 10 + (text[at] - '0');
        // Stops once past INT_MAX+1, so the int64 cannot overflow. INT_MAX+1 itself is allowed so
        // that "-2147483648" negates to exactly INT_MIN.
        if (number > static_cast<std::int64_t>(INT_MAX) + 1)
            break;
    }
    number = negative ? -number : number;
    // For example, "99999999999" stops at 9999999999 and clamps to INT_MAX.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, INT_MIN, INT_MAX));
}

} // namespace

bool decodeFceuxConfigValue(std::string_view text, std::span<std::uint8_t> value)
{
    if (text.starts_with(kBase64Prefix))
        return decodeBase64(text.substr(kBase64Prefix.size()), value);
    // Needs at least one digit after "0x"; a bare "0x" falls through to the decimal reader and
    // yields 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return decodeHex(text.substr(2), value);
    if (value.size() != 1 && value.size() != 2 && value.size() != 4)
        return false;
    // Going through uint32 keeps two's complement, so "-1" in a 2-byte setting gives 0xFF 0xFF,
    // written least significant byte first.
    const auto number = static_cast<std::uint32_t>(leadingNumber(text));
    for (std::size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<std::uint8_t>(number >> (8 * i));
    return true;
}

std::string encodeFceuxConfigValue(std::span<const std::uint8_t> value)
{
    switch (value.size()) {
    case 1:
        return std::to_string(value[0]);
    case 2:
        // Sizes 1 and 2 print as unsigned: bytes FF FF give "65535".
        return std::to_string(value[0] | value[1] << 8);
    case 4:
        // value[3] is widened to unsigned before the 24-bit shift; the int32 cast then makes FF FF
        // FF FF print as "-1".
        return std::to_string(static_cast<std::int32_t>(value[0] | value[1] << 8 | value[2] << 16 |
                                                        static_cast<std::uint32_t>(value[3]) << 24));
    default:
        break;
    }
    // Every other size, including 0 (which gives just the prefix), is written as base64.
    std::string out(kBase64Prefix);
    for (std::size_t at = 0; at < value.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, value.size() - at);
        const std::uint32_t group = value[at] << 16 | (count > 1 ? value[at + 1] << 8 : 0) |
                                    (count > 2 ? value[at + 2] : 0);
        out += kAlphabet[group >> 18 & 0x3F];
        out += kAlphabet[group >> 12 & 0x3F];
        // A last group of 1 byte ends in "==", and a group of 2 bytes ends in one "=".
        out += count > 1 ? kAlphabet[group >> 6 & 0x3F] : '=';
        out += count > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return out;
}

void readFceuxConfigLines(FceuxConfigMap &map, std::string_view bytes)
{
    enum class State { LineStart, Comment, Name, Gap, Value } state = State::LineStart;
    std::string name;
    std::string value;
    // A later line with the same name overwrites the earlier value.
    auto store = [&] {
        map[name] = value;
        state = State::LineStart;
    };
    for (const char c : bytes) {
        const bool lineEnd = c == '\n' || c == '\r';
        const bool blank = c == ' ' || c == '\t';
        switch (state) {
        case State::LineStart:
            // "#" starts a comment only at a line start; inside a value it is kept as text.
            if (c == '#') {
                state = State::Comment;
            } else if (!lineEnd && !blank) {
                name.assign(1, c);
                value.clear();
                state = State::Name;
            }
            break;
        case State::Comment:
            if (lineEnd)
                state = State::LineStart;
            break;
        case State::Name:
            // A name with no value is stored with an empty value.
            if (lineEnd)
                store();
            else if (blank)
                state = State::Gap;
            else
                name += c;
            break;
        case State::Gap:
            if (lineEnd) {
                store();
            } else if (!blank) {
                // The value starts at the first non-blank after the name and runs to the line end,
                // blanks included.
                value.assign(1, c);
                state = State::Value;
            }
            break;
        case State::Value:
            if (lineEnd)
                store();
            else
                value += c;
            break;
        }
    }
    // Keeps a last pair that has no line end after it.
    if (state == State::Name || state == State::Gap || state == State::Value)
        store();
}

std::string formatFceuxConfig(const FceuxConfigMap &map)
{
    std::string out;
    // std::map order makes the output sorted by name bytes, so "!version" comes before
    // letter-initial names.
    for (const auto &[name, value] : map)
        out.append(name).append(1, ' ').append(value).append(1, '\n');
    return out;
}

FceuxConfig::FceuxConfig() : m_settings(fceuxDefaultSettings()) {}

bool FceuxConfig::load(FceuxConfigMap &map, const std::filesystem::path &path)
{
    // One file's values never leak into the next: every load starts from the defaults.
    m_settings = fceuxDefaultSettings();
    map.clear();
    // Set before the file is read, so a "!version" line in the file replaces it.
    map.emplace("!version", "1");
    const std::optional<std::string> bytes = filebytes::read(path);
    // On a read failure the map holds only "!version".
    if (!bytes)
        return false;
    readFceuxConfigLines(map, *bytes);
    apply(map);
    return true;
}

void FceuxConfig::apply(const FceuxConfigMap &map)
{
    for (Setting &setting : m_settings) {
        const auto it = map.find(setting.name);
        if (it == map.end())
            continue;
        // A text setting takes the value exactly as read; a byte setting decodes into its own
        // buffer.
        if (setting.size == 0)
            setting.text = it->second;
        else if (!decodeFceuxConfigValue(it->second, setting.bytes))
            SPDLOG_DEBUG("Config error: error parsing parameter");
    }
}

void FceuxConfig::collect(FceuxConfigMap &map) const
{
    for (const Setting &setting : m_settings)
        map[setting.name] = setting.size == 0 ? setting.text : encodeFceuxConfigValue(setting.bytes);
}

void FceuxConfig::setPadGuid(int pad, const FceuxGuid &guid)
{
    Setting *config = findMutable("GamePadConfig");
    // Unknown setting or a pad outside 0 to 3 leaves everything unchanged.
    if (config == nullptr || pad < 0 || pad >= 4)
        return;
    for (int button = 0; button < kFceuxButtonsPerPad; ++button) {
        // Records run pad by pad: pad 2, button 4 is record 2 × kFceuxButtonsPerPad + 4.
        const std::size_t record = static_cast<std::size_t>(pad * kFceuxButtonsPerPad + button);
        std::copy(guid.begin(), guid.end(), config->bytes.begin() + record * kFceuxButtonRecordSize + kFceuxGuidOffset);
    }
}

const FceuxConfig::Setting *FceuxConfig::find(std::string_view name) const
{
    for (const Setting &setting : m_settings) {
        if (setting.name == name)
            return &setting;
    }
    return nullptr;
}

FceuxConfig::Setting *FceuxConfig::findMutable(std::string_view name)
{
    // Reuses the const lookup; the const_cast is valid because this object itself is non-const
    // here.
    return const_cast<Setting *>(std::as_const(*this).find(name));
}
