#pragma once

#include "emulator/emulator.h"

#include <string>

class NullDcSetup;

// Adapter of the DC platform (133): nullDC. Before a run it checks and repairs the package's
// files and brings every nullDC.cfg copy into a safe state (NullDcConfig); it starts nullDC with
// options and Windows compatibility settings by the per-installation compatibility level, and
// raises that level when nullDC ends with a crash code, telling the user with a toast.
// Made by the factory for one run on the launch worker (or the GUI thread from the settings
// dialog); the configuration copy lists apply as for every emulator.
class DcEmulator : public Emulator {
public:
    using Emulator::Emulator;

    bool onLaunchBefore(const db::Game &game, const std::string &romPath) override;
    // The row's template (or nullDC's own default line) with the level's options; the level's
    // __COMPAT_LAYER goes into nullDC's environment only.
    bool onLaunch(const std::string &romPath, LaunchRecord &record, int index) override;
    bool onLaunchEnd(const db::Game &game, const std::string &romPath, std::uint32_t exitCode) override;

    void hardenNullDcConfig(const std::string &romPath, int level) const;

private:
    NullDcSetup setup() const;
};
