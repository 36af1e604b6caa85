#pragma once

// nullDC's per-installation housekeeping around a run: the compatibility level kept in
// "nulldc_compat.flag" (raised after a crash so the next run uses safer settings), the checks
// and repairs of its BIOS, plugin and SDL files, and its command line for a level.
// Made by the nullDC adapter on the launch worker; holds only the install folder.

#include "emulator/launchparams.h"

#include <cstdint>
#include <filesystem>
#include <string>

class NullDcSetup
{
public:
    // What the user is told after a run.
    enum class CrashNotice {
        None,       // no crash code
        LevelRaised, // the level went up: start the game again
        AtSafest,    // already at the safest level: driver advice
    };

    explicit NullDcSetup(std::filesystem::path installDir);

    std::filesystem::path compatFlagPath() const;

    // 0 to 3. No flag file, an empty one, or one that does not begin with a number (warning) read
    // as 1; numbers outside 0 to 3 are clamped. The file is never created here.
    int readCompatLevel() const;
    // Writes the level clamped to 0 to 3, as decimal text without a line end. False (with a
    // warning) when the flag file cannot be written.
    bool writeCompatLevel(int level) const;

    void ensureBiosAndPlugins() const;
    void restoreSdlIfNeeded() const;
    void disablePuruPuruPlugin() const;

    // The parameters for the row's template, the ROM path and the level's safety options.
    static LaunchParams launchParams(const std::string &paramTemplate, const std::string &romPath, int level);
    // The Windows compatibility settings nullDC runs under at the level (its __COMPAT_LAYER).
    static std::string compatLayer(int level);

    // Looks at nullDC's exit code: any code but 0 and 259 is logged; a crash code raises the level
    // (rewritten also when it stays at 3). Returns what the user should be told: nothing when the
    // new level could not be written, since no safer mode follows then.
    CrashNotice handleExit(const std::string &gameName, const std::string &romPath, std::uint32_t exitCode) const;

private:
    std::filesystem::path m_installDir;
};
