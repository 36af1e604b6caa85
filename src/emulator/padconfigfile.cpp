/*
 * Finds the pad configuration file named by the row's key_configs JSON and lists the attached
 * controllers for the pad adapters. padConfigFile parses the whole list but uses only the first
 * item's target, which is resolved inside the install folder. attachedPadGuids runs the gamepad
 * enumeration and keeps the first kMaxPads instance GUIDs. padGuidText formats a GUID for writing
 * into those files.
 */
#include "emulator/padconfigfile.h"

#include "corekit/fileutil.h"
#include "emulator/configcopyitem.h"
#include "emulator/gamepadenum.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace {

constexpr std::size_t kMaxPads = 4;

} // namespace

PadConfigFile padConfigFile(const db::Emulator &row, const std::string &installDir)
{
    std::vector<ConfigCopyItem> items;
    // Malformed JSON and items that fail to convert to ConfigCopyItem both land in the catch and
    // give Error; Project64's onLaunchBefore turns Error into a stopped launch.
    try {
        if (!row.key_configs.empty())
            items = nlohmann::json::parse(row.key_configs).get<std::vector<ConfigCopyItem>>();
    } catch (const nlohmann::json::exception &e) {
        SPDLOG_ERROR("key_configs unreadable. name={} err={}", row.name, e.what());
        return {PadConfigFile::Error, {}};
    }
    // Without an item there is no file to prepare; the emulator still starts with what it has.
    if (items.empty()) {
        SPDLOG_WARN("key_configs empty, no pad settings written. name={}", row.name);
        return {PadConfigFile::Skip, {}};
    }
    const std::filesystem::path path = corekit::resolveCaseInsensitive(installDir, items.front().target);
    if (path.empty()) {
        SPDLOG_WARN("key_configs target outside the install folder, no pad settings written. name={} target={}",
                    row.name, items.front().target);
        return {PadConfigFile::Skip, {}};
    }
    return {PadConfigFile::Found, path};
}

std::optional<std::vector<corekit::platform::Guid>> attachedPadGuids(bool skipXInput)
{
    std::vector<GamepadInstance> devices;
    const bool ran = enumerateGamepads(skipXInput, devices);
    if (!ran)
        return std::nullopt;
    std::vector<corekit::platform::Guid> guids;
    // Devices past the fourth are dropped, so a caller writes at most four controller sections.
    for (std::size_t i = 0; i < devices.size() && i < kMaxPads; ++i)
        guids.push_back(devices[i].guidInstance);
    return guids;
}

std::string padGuidText(const corekit::platform::Guid &guid)
{
    const std::string braced = guid.toString();
    // toString gives the braced form, so the first and last characters are cut.
    return braced.substr(1, braced.size() - 2);
}
