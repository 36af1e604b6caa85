#pragma once

#include "emulator/emulator.h"

#include <filesystem>

// Adapter of Project64 (emulator id 1300001): writes compatibility settings for two known game
// families in every control mode, and in gamepad mode the instance GUID of each attached
// controller into its controller section. Runs on the launch worker.
class Project64PadEmulator : public Emulator {
public:
    using Emulator::Emulator;

    // False only when key_configs cannot be read.
    bool onLaunchBefore(const db::Game &game, const std::string &romPath) override;

    // The compatibility settings of the game's family (none for other games).
    static void applyCompatHints(const db::Game &game, const std::filesystem::path &file);
};
