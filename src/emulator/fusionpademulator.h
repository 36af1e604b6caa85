#pragma once

#include "emulator/emulator.h"

// Adapter of Fusion (emulator id 1220001): in gamepad mode, tells Fusion which of its four
// joystick inputs are in use, one per attached controller. Runs on the launch worker.
class FusionPadEmulator : public Emulator {
public:
    using Emulator::Emulator;

    // False only when key_configs cannot be read.
    bool onLaunchBefore(const db::Game &game, const std::string &romPath) override;
};
