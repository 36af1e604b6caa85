#pragma once

#include "emulator/emulator.h"

#include <filesystem>
#include <string>

class DuckStationSetup;

// Adapter of the PS platform (119). PS games run in a working copy of DuckStation kept in the
// install folder's "DuckStation" and fed from the core in the program folder's
// "cores/ps/duckstation" (see DuckStationSetup); the package's own executables and its
// configuration copy lists are not used. Made by the factory for one run on the launch worker
// (or the GUI thread for a run from the settings dialog).
class PsEmulator : public Emulator {
public:
    using Emulator::Emulator;

    // Starts DuckStation itself: "-nofullscreen -fastboot -- <target>" with the cue sheet beside
    // the image preferred, or "-nofullscreen" alone without a ROM. The index is not used.
    bool onLaunch(const std::string &romPath, LaunchRecord &record, int index) override;
    // DuckStation keeps its own settings: nothing is copied either way.
    bool onCopyConfig(const std::string &, bool, int) override { return true; }
    // Prepares the copy, repairs the cue sheets of the ROM's folder, forces the second pad and
    // the renderer. False only when the copy cannot be prepared.
    bool onLaunchBefore(const db::Game &game, const std::string &romPath) override;

    bool installBundledEmulator() const;
    std::string duckStationDir() const;

    static void repairCueSheets(const std::string &folder);
    static std::string preferCuePath(const std::string &romPath);

protected:
    // The folder of the running program, which carries the DuckStation core.
    virtual std::filesystem::path programFolder() const;

private:
    DuckStationSetup setup() const;
};
