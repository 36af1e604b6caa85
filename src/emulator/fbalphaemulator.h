#pragma once

#include "emulator/emulator.h"

#include <filesystem>

// Adapter of FB Alpha (emulator id 1260001), and the base of the MAME adapter: the game's ROM is
// put into the emulator's "roms" folder for the length of a run, the executables are tried in
// turn until one keeps running, and the FB Alpha window is brought to the front once a game is
// loaded. Used by the launch worker (or the GUI thread for a run without a game).
class FBAlphaEmulator : public Emulator {
public:
    using Emulator::Emulator;

    // Tries each executable in the row's order; the first that still runs after 400 ms is the
    // run. Then, for a little over 3 s, brings a loaded FB Alpha window to the front. When none
    // runs, the ROM copy this adapter put in place is taken back (no run end will follow).
    bool onLaunch(const std::string &romPath, LaunchRecord &record, int index) override;
    // Copies the ROM to roms/<its file name>. A ROM that is that file already is left alone; a
    // different file of that name is set aside for the run.
    bool onLaunchBefore(const db::Game &game, const std::string &romPath) override;
    // Removes the copy and puts a file set aside back. Always true.
    bool onLaunchEnd(const db::Game &game, const std::string &romPath, std::uint32_t exitCode) override;

    // roms/<file name of the ROM> inside the install folder.
    std::filesystem::path romCopyPath(const std::string &romPath) const;
    // Where a file already at the copy's place waits for the end of the run.
    static std::filesystem::path asidePath(const std::filesystem::path &copy);

private:
    void raiseLoadedWindow();
    // Removes the copy at target and puts a file set aside back.
    static void takeBackRomCopy(const std::filesystem::path &target);

    bool m_romPlaced = false; // onLaunchBefore put the ROM copy in place for this run
};
