/*
 * Before a gamepad-mode launch, and only while the InitGamepadGuid setting is on, this writes the
 * instance GUIDs of the attached controllers into FCEUX's configuration file. padConfigFile
 * locates the file and attachedPadGuids lists the controllers. FceuxConfig reads the file into a
 * map, takes one GUID per pad index, and collects the result back into the map, which is then
 * formatted and saved.
 */
#include "emulator/fceuxpademulator.h"

#include "emulator/fceuxconfig.h"
#include "emulator/filebytes.h"
#include "emulator/padconfigfile.h"
#include "utils/appconfig.h"
#include "utils/lmtasks.h"

#include <spdlog/spdlog.h>

namespace {

// The GUID in its 16-byte memory form: Data1, Data2, Data3 little-endian, then Data4.
FceuxGuid guidBytes(const corekit::platform::Guid &guid)
{
    // Worked example: data1 0x12345678 becomes bytes 0 to 3 as 78 56 34 12. data2 fills bytes 4
    // and 5, and data3 fills bytes 6 and 7, in the same low-byte-first order.
    FceuxGuid bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(guid.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>(guid.data2 >> (8 * i));
        bytes[6 + i] = static_cast<std::uint8_t>(guid.data3 >> (8 * i));
    }
    std::copy(guid.data4.begin(), guid.data4.end(), bytes.begin() + 8);
    return bytes;
}

} // namespace

bool FceuxPadEmulator::onLaunchBefore(const db::Game &, const std::string &)
{
    if (getControlMode() != 1)
        return true;
    const bool init = appConfig != nullptr && appConfig->snapshot().InitGamepadGuid;
    SPDLOG_INFO("init gamepad guid. {}", init);
    if (!init)
        return true;
    const PadConfigFile file = padConfigFile(m_row, m_installDir);
    // A Skip status lets the launch go on untouched. Any status other than Found or Skip returns
    // false, which stops the launch.
    if (file.status != PadConfigFile::Found)
        return file.status == PadConfigFile::Skip;
    const std::optional<std::vector<corekit::platform::Guid>> pads = attachedPadGuids(true);
    if (!pads)
        return true; // tried again at the next gamepad launch
    SPDLOG_INFO("set game pad guid. {}", pads->size());

    FceuxConfig config;
    FceuxConfigMap map;
    config.load(map, file.path);
    // Pad index i takes the i-th GUID in enumeration order. The loop runs over every listed GUID.
    for (std::size_t i = 0; i < pads->size(); ++i)
        config.setPadGuid(static_cast<int>(i), guidBytes((*pads)[i]));
    config.collect(map);
    if (!filebytes::save(file.path, formatFceuxConfig(map))) {
        SPDLOG_WARN("FCEUX config not written: {}", file.path.string());
        return true;
    }
    appConfig->update([](AppSettings &settings) { settings.InitGamepadGuid = false; });
    return true;
}
