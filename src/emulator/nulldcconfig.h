#pragma once

// Brings nullDC's configuration file "nullDC.cfg" into a known, safe state before a run: fixed
// settings in every existing copy, the audio plugin by compatibility level, repaired port A
// controller devices, and a check of a GDI image's tracks. Copies are never created here.
// Made by the nullDC adapter for one preparation on the launch worker; holds only its inputs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NullDcConfig
{
public:
    // controlMode: the effective control mode (2 keyboard; anything else counts as pad mode).
    NullDcConfig(std::filesystem::path installDir, int controlMode);

    // The whole preparation: the fixed settings and the level's values in every existing copy,
    // the device repairs, the GDI track check. Nothing at all happens when the main copy is missing.
    void hardenNullDcConfig(const std::string &romPath, int level) const;

    // Repairs broken device entries in every copy, then defaults port A of the main copy.
    void ensureMapleDevices() const;

    // Byte repair of one copy: broken port A entries get the defaults, every rumble-plugin entry
    // becomes NULL. The file is saved atomically, and only when it changed.
    void rewriteCfgText(const std::filesystem::path &path) const;

    // When the first line starting with key (which ends with its "=") holds a broken value, every
    // line equal to it gets key + value; a CR before its LF stays. True when the text changed.
    static bool replaceCfgLine(std::string &text, std::string_view key, std::string_view value);

    std::string defaultMapleValue0() const;
    std::string defaultMapleValue1() const;

    // Empty, "NULL" in any case, or naming the rumble plugin, after trimming white space.
    static bool isBrokenMapleValue(std::string_view value);

    // The existing copies in their fixed order (the main copy first when it exists).
    std::vector<std::filesystem::path> existingCopies() const;
    std::optional<std::filesystem::path> mainCopy() const;

private:
    void checkGdiTracks(const std::string &romPath) const;

    std::filesystem::path m_installDir;
    bool m_keyboard;
};
