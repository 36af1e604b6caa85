#pragma once

#include "emulator/emulator.h"

// Adapter of the PC platform (138): PC games bring no emulator configuration, so nothing is
// copied in or out. The games themselves start through EmulatorUtil::launchPcGame.
class PcEmulator : public Emulator {
public:
    using Emulator::Emulator;
    bool onCopyConfig(const std::string &, bool, int) override { return true; }
};
