#include "emulator/emulator.h"

#include "corekit/fileutil.h"
#include "corekit/platform/process.h"
#include "corekit/platform/processlist.h"
#include "emulator/emulatorutil.h"
#include "utils/apppaths.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// An entry the Windows packages write as absolute: a drive ("C:...") or a network share ("\\...").
// Such entries are taken as they are when they lie inside the data folder; on this system they
// only name a file when written with "/".
bool isAbsoluteEntry(const std::string &entry)
{
    return (entry.size() >= 2 && entry[1] == ':') || entry.rfind("\\\\", 0) == 0 || entry.rfind('/', 0) == 0;
}

// Whether the file, with links and ".." resolved, lies inside the program's data folder (which
// holds the emulator root): an absolute entry of a portal's emulator row must not name any other
// program on the machine.
bool insideDataFolder(const std::string &file)
{
    if (dataFolderPath.empty())
        return false;
    std::error_code ec;
    const auto real = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    if (ec)
        return false;
    const auto root = std::filesystem::weakly_canonical(dataFolderPath, ec);
    return !ec && corekit::platform::pathInsideFolder(real.string(), root);
}

} // namespace

Emulator::Emulator(db::Emulator row)
    : m_row(std::move(row)), m_installDir(EmulatorUtil::getEmulatorDir(static_cast<int>(m_row.emu_type), m_row.name))
{
}

Emulator::~Emulator() = default;

bool Emulator::onLaunch(const std::string &romPath, LaunchRecord &record, int index)
{
    return launchWithParam(romPath, record, index, buildLaunchParams(m_row, romPath));
}

std::string Emulator::executablePath(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_row.executes.size() || m_installDir.empty())
        return {};
    const std::string &entry = m_row.executes[static_cast<std::size_t>(index)];
    if (isAbsoluteEntry(entry)) {
        const std::string file = corekit::toBackslashes(entry);
        if (insideDataFolder(file))
            return file;
        SPDLOG_WARN("emulator exe outside the program's folders, refused. name={} exe={}", m_row.name, entry);
        return {};
    }
    const auto resolved = corekit::resolveCaseInsensitive(m_installDir, entry);
    if (resolved.empty())
        SPDLOG_WARN("emulator exe outside its install folder. name={} exe={}", m_row.name, entry);
    return resolved.string();
}

bool Emulator::launchWithParam(const std::string & /*romPath: it reaches the emulator in the params*/,
                               LaunchRecord &record, int index, const LaunchParams &params)
{
    std::string folder;
    try {
        folder = corekit::getAbsolutePath(m_installDir);
    } catch (const std::exception &) {
        folder.clear();
    }
    if (folder.empty()) {
        SPDLOG_ERROR("emulator dir empty. name={}", m_row.name);
        return false;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= m_row.executes.size()) {
        SPDLOG_ERROR("emulator exe index invalid. name={} index={} size={}", m_row.name, index,
                     m_row.executes.size());
        return false;
    }
    const std::string exe = executablePath(index);
    if (exe.empty() || !corekit::pathExists(exe)) {
        SPDLOG_ERROR("emulator exe missing. {}", exe.empty() ? m_row.executes[static_cast<std::size_t>(index)] : exe);
        return false;
    }
    if (!params.ok)
        return false; // the ROM path was refused; buildLaunchParams logged why

    record.file = exe;
    record.dir = folder;
    record.params = params;
    SPDLOG_INFO("ShellExecuteEx file={} dir={} param={}", exe, folder, params.text);
    corekit::platform::StartInfo info;
    info.program = exe;
    info.arguments = params.args;
    info.workingDir = folder;
    info.environment = record.environment;
    std::string error;
    record.process = corekit::platform::Process::start(info, &error, &record.startFailure);
    if (!record.process) {
        SPDLOG_ERROR("ShellExecuteEx fail. err={} hInstApp={} file={}", error, 0, exe);
        return false;
    }
    return true;
}

bool Emulator::onLaunchBefore(const db::Game &, const std::string &) { return true; }

bool Emulator::onLaunchLater(const std::shared_ptr<corekit::platform::Process> &, const db::Game &,
                             const std::string &)
{
    return true;
}

bool Emulator::onLaunchEnd(const db::Game &, const std::string &, std::uint32_t) { return true; }

bool Emulator::killRunningInstances()
{
    if (m_row.executes.empty() || m_installDir.empty())
        return false;
    // Only the file-name part takes part, and only programs inside the install folder are ended:
    // a bare name such as "game.exe" must not end unrelated programs.
    const std::string name = corekit::getFileName(corekit::toBackslashes(m_row.executes.front()));
    if (name.empty())
        return false;
    return corekit::platform::killProcessesByName(name, m_installDir);
}
