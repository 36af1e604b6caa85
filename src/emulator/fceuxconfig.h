#pragma once

// FCEUX's configuration file: its settings table (302 named settings with their sizes and
// defaults), the line reader, and the value codec (decimal, "0x" hexadecimal, "base64:").
//
// An FceuxConfig is a plain value made fresh for each rewrite of one file, so values read from
// one file never leak into the next. Not shared between threads; the codec functions are pure
// and callable from any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Name -> value text, ordered by the bytes of the name (the order the file is written in).
using FceuxConfigMap = std::map<std::string, std::string>;

// A DirectInput-style device GUID in its 16-byte memory form (Data1, Data2, Data3 little-endian,
// then the 8 bytes of Data4).
using FceuxGuid = std::array<std::uint8_t, 16>;

class FceuxConfig
{
public:
    // One named setting; size 0 is a text setting (held in text), any other size in bytes.
    struct Setting
    {
        std::string name;
        std::size_t size = 0;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };

    // The table with every setting at its default.
    FceuxConfig();

    // Resets the table to its defaults, empties the map, sets "!version" to "1", and, when the
    // file can be read, fills the map from it and applies it to the table. False when the file
    // could not be read (the table holds the defaults then).
    bool load(FceuxConfigMap &map, const std::filesystem::path &path);

    // Map values into the table; a value that cannot be decoded keeps the bytes decoded so far
    // (the setting's old bytes otherwise) and logs "Config error: error parsing parameter".
    void apply(const FceuxConfigMap &map);
    // Table values into the map, in canonical form; names the table does not know stay as read.
    void collect(FceuxConfigMap &map) const;

    // Writes the GUID into bytes 20 to 35 of each of the ten button records of pad (0 to 3) in
    // "GamePadConfig"; the other bytes of the records stay.
    void setPadGuid(int pad, const FceuxGuid &guid);

    // The setting of that name, or null.
    const Setting *find(std::string_view name) const;
    const std::vector<Setting> &settings() const { return m_settings; }

private:
    Setting *findMutable(std::string_view name);

    std::vector<Setting> m_settings;
};

// The file's text: each pair as the name, one blank, the value and a line feed, in map order.
std::string formatFceuxConfig(const FceuxConfigMap &map);

// Reads name/value lines into the map (later lines replace earlier ones). Blanks are space and
// tab; CR or LF ends a line; "#" at a line start begins a comment; a value keeps its inner and
// trailing blanks; a pair cut off by the end of the text is kept.
void readFceuxConfigLines(FceuxConfigMap &map, std::string_view bytes);

// Decodes text into value (whose size is the setting's): "base64:..." fills bytes in order,
// "0x.."/"0X.." takes hexadecimal digit pairs, anything else is a decimal number for sizes 1, 2
// and 4 (read like atoi, clamped to the signed 32-bit range, then cut to the size). Bytes the
// text does not reach keep their value. False on a character outside the alphabet of its form,
// a cut-short base64 group, or a decimal for any other size; bytes copied before a failure stay.
bool decodeFceuxConfigValue(std::string_view text, std::span<std::uint8_t> value);

// The canonical text of a value: "%d" for sizes 1 and 2 (unsigned) and 4 (signed), else
// "base64:" and the padded base64 text of all bytes.
std::string encodeFceuxConfigValue(std::span<const std::uint8_t> value);
