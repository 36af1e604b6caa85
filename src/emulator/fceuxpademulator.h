#pragma once

#include "emulator/emulator.h"

// Adapter of FCEUX (emulator id 1250001): in gamepad mode, once (while the setting
// InitGamepadGuid is set), binds FCEUX's four pads to the instance GUIDs of the controllers
// attached here, in its configuration file. Runs on the launch worker.
class FceuxPadEmulator : public Emulator {
public:
    using Emulator::Emulator;

    // False only when key_configs cannot be read. The setting is cleared only after the file
    // was written; a failed enumeration leaves it set for the next launch.
    bool onLaunchBefore(const db::Game &game, const std::string &romPath) override;
};
