/*
 * Extends the FB Alpha adapter so that a MAME run gets a control bar. After the start, it polls
 * the window system for the process's window and queues the bar's opening. At the end, it queues
 * the bar's closing before FB Alpha's clean-up. Neither step can fail the launch, and without a
 * window system the bar is skipped.
 */
#include "emulator/mameemulator.h"

#include "corekit/platform/foreignwindows.h"
#include "corekit/platform/process.h"
#include "emulator/launchwait.h"
#include "emulator/mamebarhook.h"

#include <spdlog/spdlog.h>

using namespace std::chrono_literals;

bool MameEmulator::onLaunchLater(const std::shared_ptr<corekit::platform::Process> &process, const db::Game &,
                                 const std::string &)
{
    const std::shared_ptr<corekit::platform::ForeignWindows> windows = corekit::platform::foreignWindows();
    if (!windows->available()) {
        SPDLOG_DEBUG("no window system: MAME runs without the control bar");
        return true;
    }
    // A missing process or a non-positive pid skips the loop and goes straight to the warning.
    const int pid = process ? process->pid() : 0;
    const auto start = launchwait::now();
    // With the 100 ms pause this makes about 100 searches in 10 s; under a test clock the time can
    // pass at once.
    while (pid > 0 && launchwait::now() - start < 10000ms) {
        if (const corekit::platform::WindowId window = corekit::platform::findProcessWindow(*windows, pid)) {
            queueMameBarOpen(window);
            return true;
        }
        launchwait::sleep(100ms);
    }
    SPDLOG_WARN("MAME window not found for control menu");
    return true;
}

bool MameEmulator::onLaunchEnd(const db::Game &game, const std::string &romPath, std::uint32_t exitCode)
{
    queueMameBarClose();
    return FBAlphaEmulator::onLaunchEnd(game, romPath, exitCode);
}
