// Starting a PC game directly in its folder: its program, its batch file or a Flash player.
#include "emulator/pcgame.h"

#include "corekit/fileutil.h"
#include "corekit/platform/knownfolders.h"
#include "corekit/platform/process.h"
#include "corekit/platform/processlist.h"
#include "corekit/stringutil.h"
#include "db/rows.h"
#include "emulator/emulatorutil.h"
#include "emulator/runninggame.h"
#include "utils/apputil2.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace {

constexpr const char *kOpenAl = "OpenAL32.dll";
constexpr int kMaxSearchDepth = 5;
// Three minutes for the OpenAL installer; after that it counts as failed and is killed.
constexpr int kInstallerTimeoutMs = 180000;

std::string upperExtension(const std::string &path) { return corekit::toUpper(corekit::getExtension(path)); }

// The existing entry of that name in the folder, whatever its letter case; else the name as given.
std::string inFolder(const std::string &folder, const std::string &name)
{
    const auto resolved = corekit::resolveCaseInsensitive(folder, name);
    // Without an existing entry the plainly joined path is returned, so callers can still use it
    // as a copy target.
    return resolved.empty() ? folder + "/" + name : resolved.string();
}

void runOpenAlInstaller(const std::string &installer)
{
    corekit::platform::StartInfo info;
    info.program = installer;
    info.arguments = {"/s"};
    info.workingDir = corekit::getParentPath(installer);
    std::string error;
    const auto process = corekit::platform::Process::start(info, &error);
    // A process that never started or did not finish in time falls through to the warning;
    // value_or(0) logs 0 when no exit code is known.
    if (process && process->wait(kInstallerTimeoutMs)) {
        SPDLOG_INFO("oalinst finished. exit={} path={}", process->exitCode().value_or(0), installer);
        return;
    }
    SPDLOG_WARN("oalinst failed to run. {}", installer);
    // Ends a timed-out installer so it does not keep running behind the launch.
    if (process)
        process->kill();
}

} // namespace

bool findSystemOpenAl(std::string &path)
{
    const std::string windows = corekit::platform::windowsFolder();
    if (windows.empty())
        return false;
    // Only these two sub-folders are tried, in this order, and the first existing one wins.
    for (const char *sub : {"SysWOW64", "System32"}) {
        const auto candidate = corekit::resolveCaseInsensitive(windows, std::string(sub) + "/" + kOpenAl);
        if (!candidate.empty() && corekit::pathExists(candidate)) {
            path = candidate.string();
            return true;
        }
    }
    return false;
}

std::string findFileRecursive(const std::string &folder, const std::string &lowerName, int depth)
{
    if (folder.empty())
        return {};
    // Only the folder's own files are compared before its sub-folders; a deeper match in an
    // earlier sub-folder still beats a shallower one in a later sub-folder.
    for (const std::string &file : corekit::listFiles(folder)) {
        if (corekit::toLowerW(corekit::getFileName(file)) == lowerName)
            return file;
    }
    // Depth counts from 0, so folders at depths 0 to 5 have their files checked, but sub-folders
    // of a depth-5 folder are not entered.
    if (depth >= kMaxSearchDepth)
        return {};
    for (const std::string &sub : corekit::listDirectories(folder)) {
        std::string found = findFileRecursive(sub, lowerName, depth + 1);
        if (!found.empty())
            return found;
    }
    return {};
}

std::string findFlashPlayerExe(const std::string &gameDir)
{
    for (const std::string &file : corekit::listFiles(gameDir)) {
        const std::string name = corekit::getFileName(file);
        // Only the file name is returned, not the path; the first match in listFiles order wins.
        if (upperExtension(name) == "EXE" && corekit::toLowerW(name).find("flash") != std::string::npos)
            return name;
    }
    return {};
}

std::string findSwfFile(const std::string &gameDir)
{
    std::string found;
    for (const std::string &file : corekit::listFiles(gameDir)) {
        if (upperExtension(file) != "SWF")
            continue;
        // A second .swf makes the choice ambiguous, so nothing is returned at all.
        if (!found.empty())
            return {};
        found = corekit::getFileName(file);
    }
    return found;
}

void ensurePcGameDependencies(const std::string &gameDir)
{
    if (gameDir.empty())
        return;
    const std::string target = inFolder(gameDir, kOpenAl);
    // A library already present, in any letter case, is left alone.
    if (corekit::pathExists(target))
        return;

    std::string system;
    bool haveSystem = findSystemOpenAl(system);
    // The installer is searched for only when no system copy exists, and the system folders are
    // checked again after it ran.
    if (!haveSystem) {
        const std::string installer = findFileRecursive(gameDir, "oalinst.exe", 0);
        if (!installer.empty()) {
            runOpenAlInstaller(installer);
            haveSystem = findSystemOpenAl(system);
        }
    }
    // A failed copy falls through to the game's own soft_oal.dll.
    if (haveSystem && corekit::copyPath(system, target, true)) {
        SPDLOG_INFO("copied system OpenAL32.dll -> {}", target);
        return;
    }
    // Only these two spellings are tried, joined directly without case matching.
    for (const char *name : {"soft_oal.dll", "Soft_oal.dll"}) {
        const std::string soft = gameDir + "/" + name;
        if (corekit::pathExists(soft) && corekit::copyPath(soft, target, true)) {
            SPDLOG_INFO("ensured OpenAL32.dll from {} in {}", name, gameDir);
            return;
        }
    }
    // Also reached after failed copies; this is only a log entry and the launch goes on.
    if (!corekit::pathExists(target))
        SPDLOG_WARN("OpenAL32.dll still missing for PC game dir {}", gameDir);
}

bool EmulatorUtil::launchPcGame(const db::Game &game, const std::string &filePath)
{
    RunningGame::LaunchGuard guard;
    // Another launch holds the flag; the guard has already shown the warning.
    if (!guard.ok())
        return false;
    const std::string gameDir = corekit::getParentPath(filePath);
    std::string file = corekit::getFileName(filePath);
    std::vector<std::string> args;
    std::string paramText;

    // Runs for every PC game, whichever program is started below.
    ensurePcGameDependencies(gameDir);
    const std::string player = findFlashPlayerExe(gameDir);
    const std::string movie = findSwfFile(gameDir);

    // Batch files run through the Windows-compatibility runner as they are, never through a
    // command interpreter's parameter line, so their names cannot add commands.
    bool batch = false;
    // A Flash player together with exactly one movie overrides the chosen file: for
    // "FlashPlayer.exe" and "game.swf" the program becomes gameDir/FlashPlayer.exe with the single
    // argument game.swf. paramText quotes it only for the log.
    if (!player.empty() && !movie.empty()) {
        file = player;
        args = {movie};
        paramText = "\"" + movie + "\"";
    } else if (upperExtension(file) == "BAT") {
        batch = true;
    } else {
        for (const char *name : {"run.bat", "start.bat", "launch.bat"}) {
            const auto found = corekit::resolveCaseInsensitive(gameDir, name);
            if (!found.empty() && corekit::pathExists(found)) {
                file = corekit::getFileName(found.string());
                batch = true;
                break;
            }
        }
    }

    // Stray copies inside the game folder: of the program itself, or of the Flash player when a
    // batch file starts the game.
    const std::string stray = batch ? player : file;
    // A batch start without a Flash player leaves stray empty, so nothing is ended.
    if (!stray.empty())
        corekit::platform::killProcessesByName(stray, gameDir);

    SPDLOG_INFO("launch PC game. id: {} file: {} param: {} dir: {}", game.id, file, paramText, gameDir);
    corekit::platform::StartInfo info;
    info.program = gameDir + "/" + file;
    info.arguments = args;
    info.workingDir = gameDir;
    std::string error;
    corekit::platform::StartFailure failure;
    // failure records why the start failed; runnerProblemText turns it into a message, and an
    // empty text means the Windows layer was not the cause.
    const auto process = corekit::platform::Process::start(info, &error, &failure);
    if (!process) {
        SPDLOG_ERROR("launch PC game failed. err={}", error);
        // A game that cannot run for want of the Windows layer is no silent failure.
        const QString runnerProblem = runnerProblemText(failure);
        if (!runnerProblem.isEmpty())
            AppUtil2::error(runnerProblem);
        return false;
    }
    // The process is visible to busy() and terminate() only during the wait; this scope is
    // destroyed before the guard, so the process is cleared before the launch flag is given back.
    RunningGame::ProcessScope running(process);
    // Blocks the launch worker until the game exits; the result is true whatever the exit code.
    process->wait();
    return true;
}
