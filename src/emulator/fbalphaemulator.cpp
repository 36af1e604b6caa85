#include "emulator/fbalphaemulator.h"

#include "corekit/fileutil.h"
#include "corekit/platform/foreignwindows.h"
#include "corekit/platform/process.h"
#include "emulator/launchwait.h"

#include <spdlog/spdlog.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Both names lead to one file (the ROM already lies in the roms folder).
bool sameFile(const fs::path &a, const fs::path &b)
{
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

} // namespace

fs::path FBAlphaEmulator::romCopyPath(const std::string &romPath) const
{
    return fs::path(m_installDir) / "roms" / corekit::getFileName(romPath);
}

fs::path FBAlphaEmulator::asidePath(const fs::path &copy)
{
    return fs::path(copy.string() + ".lumora-aside");
}

bool FBAlphaEmulator::onLaunchBefore(const db::Game &, const std::string &romPath)
{
    if (corekit::getFileName(romPath).empty())
        return true; // no game: nothing to put in place
    const fs::path target = romCopyPath(romPath);
    corekit::createDirectories(target.parent_path());
    SPDLOG_DEBUG("onLaunchBefore, copy {} to {}", romPath, target.string());
    if (sameFile(romPath, target))
        return true;
    // A file of the user's at the copy's place is kept for the run, unless an earlier run that
    // never reached its end has already kept one (what lies there now is that run's copy).
    const fs::path aside = asidePath(target);
    if (corekit::pathExists(target) && !corekit::pathExists(aside) && !corekit::renamePath(target, aside)) {
        SPDLOG_ERROR("cannot set aside {}", target.string());
        return false;
    }
    if (!corekit::copyPath(romPath, target, true)) {
        takeBackRomCopy(target);
        return false;
    }
    m_romPlaced = true;
    return true;
}

void FBAlphaEmulator::takeBackRomCopy(const fs::path &target)
{
    corekit::removePath(target);
    const fs::path aside = asidePath(target);
    if (corekit::pathExists(aside))
        corekit::renamePath(aside, target);
}

bool FBAlphaEmulator::onLaunchEnd(const db::Game &, const std::string &romPath, std::uint32_t)
{
    if (corekit::getFileName(romPath).empty())
        return true;
    const fs::path target = romCopyPath(romPath);
    if (sameFile(romPath, target))
        return true;
    takeBackRomCopy(target);
    m_romPlaced = false;
    return true;
}

bool FBAlphaEmulator::onLaunch(const std::string &romPath, LaunchRecord &record, int)
{
    bool started = false;
    for (std::size_t i = 0; i < m_row.executes.size() && !started; ++i) {
        LaunchRecord attempt;
        if (!launchWithParam(romPath, attempt, static_cast<int>(i), buildLaunchParams(m_row, romPath)))
            continue;
        // An executable that ends within 400 ms could not run here; the wait also reaps it.
        if (launchwait::ends(*attempt.process, 400ms))
            continue;
        SPDLOG_INFO("launch success, emu {}, game {}", m_row.name, romPath);
        record = std::move(attempt);
        started = true;
    }
    if (!started && m_romPlaced) {
        // The launch ends here without a run end: the user's file of that name comes back now.
        takeBackRomCopy(romCopyPath(romPath));
        m_romPlaced = false;
    }
    raiseLoadedWindow();
    return started;
}

void FBAlphaEmulator::raiseLoadedWindow()
{
    const std::shared_ptr<corekit::platform::ForeignWindows> windows = corekit::platform::foreignWindows();
    if (!windows->available()) {
        SPDLOG_DEBUG("no window system: the FB Alpha window is not brought to the front");
        return;
    }
    const auto noted = std::chrono::duration_cast<std::chrono::seconds>(launchwait::now());
    launchwait::sleep(2000ms);
    do {
        launchwait::sleep(200ms);
        const corekit::platform::WindowId window = corekit::platform::findWindowByClass(*windows, "FB Alpha");
        // "未载入": FB Alpha shows no game yet; bringing that window up would hide the game's.
        if (window != 0 && windows->title(window).find("未载入") == std::string::npos)
            windows->activate(window);
    } while (std::chrono::duration_cast<std::chrono::seconds>(launchwait::now()) - noted <= 3s);
}
