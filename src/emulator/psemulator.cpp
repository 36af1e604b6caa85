/*
 * Runs PS games in DuckStation through DuckStationSetup. Each call builds a new setup from the
 * program folder and the install folder, so no state is kept between calls. onLaunchBefore
 * prepares the working copy, repairs the cue sheets beside the ROM and writes the renderer and pad
 * settings. onLaunch prepares the copy again, prefers the cue sheet path and starts the copy's
 * executable, storing the process and any start failure in the record.
 */
#include "emulator/psemulator.h"

#include "corekit/fileutil.h"
#include "corekit/platform/process.h"
#include "emulator/cuesheet.h"
#include "emulator/duckstationsetup.h"

#include <spdlog/spdlog.h>

namespace fs = std::filesystem;

DuckStationSetup PsEmulator::setup() const
{
    return DuckStationSetup(programFolder(), fs::path(m_installDir));
}

fs::path PsEmulator::programFolder() const
{
    std::error_code ec;
    // Reads the running executable through the Linux /proc link; on failure ec is set, and the
    // empty path gives an empty folder.
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

bool PsEmulator::installBundledEmulator() const
{
    return setup().installBundledEmulator();
}

std::string PsEmulator::duckStationDir() const
{
    return setup().duckStationDir().string();
}

void PsEmulator::repairCueSheets(const std::string &folder)
{
    CueSheet::repairFolder(folder);
}

std::string PsEmulator::preferCuePath(const std::string &romPath)
{
    return CueSheet::preferredPath(romPath);
}

bool PsEmulator::onLaunchBefore(const db::Game &, const std::string &romPath)
{
    const DuckStationSetup duckStation = setup();
    // Without a working copy nothing else is prepared, and the launch stops.
    if (!duckStation.installBundledEmulator())
        return false;
    repairCueSheets(corekit::getParentPath(romPath));
    duckStation.ensureGpuAndPadSettings();
    return true;
}

bool PsEmulator::onLaunch(const std::string &romPath, LaunchRecord &record, int)
{
    const DuckStationSetup duckStation = setup();
    // Checked again because onLaunch builds its own setup and starts the executable from that
    // copy.
    if (!duckStation.installBundledEmulator())
        return false;
    const std::string target = preferCuePath(romPath);
    LaunchParams params;
    params.ok = true;
    params.args = {"-nofullscreen"};
    params.text = "-nofullscreen";
    // An empty target starts DuckStation with only -nofullscreen; "--" ends the options, so the
    // path that follows is read as the file.
    if (!target.empty()) {
        params.args.insert(params.args.end(), {"-fastboot", "--", target});
        params.text += " -fastboot -- \"" + target + "\"";
    }
    record.dir = duckStation.duckStationDir().string();
    record.file = duckStation.executable().string();
    record.params = params;
    SPDLOG_INFO("DuckStation path {} param {}", record.file, params.text);

    corekit::platform::StartInfo info;
    info.program = record.file;
    info.arguments = params.args;
    info.workingDir = record.dir;
    // record.environment is passed on as the caller left it; nothing fills it here.
    info.environment = record.environment;
    std::string error;
    record.process = corekit::platform::Process::start(info, &error, &record.startFailure);
    if (!record.process) {
        SPDLOG_ERROR("ShellExecuteEx fail. err={} hInstApp={} file={}", error, 0, record.file);
        return false;
    }
    return true;
}
