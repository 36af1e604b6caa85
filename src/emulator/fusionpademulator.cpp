/*
 * Before a gamepad-mode launch, sets Fusion's four JoystickNUsing keys in its INI file from the
 * number of attached controllers.
 */
#include "emulator/fusionpademulator.h"

#include "corekit/iniutil.h"
#include "emulator/padconfigfile.h"
#include "utils/lmtasks.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

bool FusionPadEmulator::onLaunchBefore(const db::Game &, const std::string &)
{
    if (getControlMode() != 1)
        return true;
    const PadConfigFile file = padConfigFile(m_row, m_installDir);
    if (file.status != PadConfigFile::Found)
        return file.status == PadConfigFile::Skip;
    // A failed enumeration counts as no controller.
    const std::size_t count = attachedPadGuids(false).value_or(std::vector<corekit::platform::Guid>{}).size();
    SPDLOG_INFO("Fusion pad count={}, cfg={}", count, file.path.string());
    corekit::IniFile ini;
    if (!ini.load(file.path))
        return true;
    // Example with 2 controllers: Joystick1Using becomes 2, Joystick2Using becomes 3, and
    // Joystick3Using and Joystick4Using become 0. A failed save is ignored.
    for (std::size_t k = 1; k <= 4; ++k)
        ini.setValue("", fmt::format("Joystick{}Using", k), k <= count ? std::to_string(k + 1) : "0");
    ini.save(file.path);
    return true;
}
