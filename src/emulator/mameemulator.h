#pragma once

#include "emulator/fbalphaemulator.h"

// Adapter of MAME (emulator ids 1230001 and 1460001): FB Alpha's ROM handling and start, plus
// the control bar over the MAME window while the game runs. The bar itself belongs to the GUI
// thread; this adapter only queues its opening and closing there (mamebarhook.h).
class MameEmulator : public FBAlphaEmulator {
public:
    using FBAlphaEmulator::FBAlphaEmulator;

    // Waits up to 10 s for the MAME process's main window and queues the bar's opening over it.
    // Always true: without the window the game runs without a bar.
    bool onLaunchLater(const std::shared_ptr<corekit::platform::Process> &process, const db::Game &game,
                       const std::string &romPath) override;
    // Queues the bar's closing, then FB Alpha's clean-up.
    bool onLaunchEnd(const db::Game &game, const std::string &romPath, std::uint32_t exitCode) override;
};
