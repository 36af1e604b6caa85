/*
 * Prepares Project64's configuration file before a launch, found through padConfigFile. Games
 * whose name contains known Paper Mario or Smash Bros title fragments get compatibility keys in
 * every control mode. In control mode 1 each attached controller's GUID is written as well. The
 * two steps each load, change and save the same INI file in turn.
 */
#include "emulator/project64pademulator.h"

#include "corekit/iniutil.h"
#include "emulator/padconfigfile.h"
#include "utils/lmtasks.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace {

// A plain, case-sensitive substring match, so "paper mario" would not match.
bool nameHasAny(const std::string &name, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (name.find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

void Project64PadEmulator::applyCompatHints(const db::Game &game, const std::filesystem::path &file)
{
    const bool paperMario = nameHasAny(game.name, {"纸片马里奥", "马里奥的故事", "Paper Mario"});
    const bool smashBros = nameHasAny(game.name, {"全明星大乱斗", "Smash Bros", "SmashBrother"});
    // Other games leave the file untouched; it is not even loaded.
    if (!paperMario && !smashBros)
        return;
    corekit::IniFile ini;
    // An unreadable file is skipped without a log entry, and the launch continues.
    if (!ini.load(file))
        return;
    // Both families share these two keys and then add their own, so a name matching both families
    // gets all six.
    ini.setValue("Default", "R4300i Core", "1");
    ini.setValue("Default", "Counter Factor", "1");
    if (paperMario) {
        ini.setValue("Default", "RDRAM Size", "1");
        ini.setValue("Default", "Clear Frame", "1");
    }
    if (smashBros) {
        ini.setValue("Default", "Use TLB", "1");
        ini.setValue("Default", "ViRefreshRate", "2200");
    }
    ini.save(file);
    SPDLOG_INFO("Project64 compat hints applied for {}", game.name);
}

bool Project64PadEmulator::onLaunchBefore(const db::Game &game, const std::string &)
{
    const PadConfigFile file = padConfigFile(m_row, m_installDir);
    // Skip lets the launch go on without touching the file; Error stops it.
    if (file.status != PadConfigFile::Found)
        return file.status == PadConfigFile::Skip;
    applyCompatHints(game, file.path);
    // The hints above are written in every mode; only mode 1 goes on to the controller GUIDs.
    if (getControlMode() != 1)
        return true;
    // A failed enumeration counts as no controller.
    const std::vector<corekit::platform::Guid> pads = attachedPadGuids(false).value_or(std::vector<corekit::platform::Guid>{});
    SPDLOG_INFO("Project64 pad count={}", pads.size());
    if (pads.empty())
        return true;
    corekit::IniFile ini;
    if (!ini.load(file.path))
        return true;
    // Sections are numbered from 0 in enumeration order; two pads give DirectInput-Controller 0
    // and DirectInput-Controller 1. Sections with higher numbers are left as they were.
    for (std::size_t i = 0; i < pads.size(); ++i)
        ini.setValue(fmt::format("DirectInput-Controller {}", i), "GUID", padGuidText(pads[i]));
    ini.save(file.path);
    return true;
}
