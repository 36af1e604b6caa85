// Starting a library game in its emulator and staying with it until it has ended.
#include "emulator/launchsequence.h"

#include "corekit/fileutil.h"
#include "corekit/platform/process.h"
#include "corekit/platform/runnerprefix.h"
#include "db/rows.h"
#include "emulator/emulator.h"
#include "emulator/emulatorfactory.h"
#include "emulator/emulatorutil.h"
#include "emulator/runninggame.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/lmtasks.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Platforms whose emulators get an ASCII alias of the ROM; the arcade platforms and PC never do.
constexpr int kAliasPlatforms[] = {119, 120, 121, 122, 124, 125, 127, 129, 130, 131, 133, 140, 142, 148};

// Windows' STILL_ACTIVE: a process that reports it is not logged as a failure.
constexpr std::uint32_t kStillActive = 259;

const char *controlModeName(int mode)
{
    switch (mode) {
    case 0:
        return "AUTO";
    case 1:
        return "GAMEPAD";
    case 2:
        return "KEYBOARD";
    default:
        return "";
    }
}

bool needsAlias(const std::string &path)
{
    return std::any_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 127 || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

// The alias is the same file as the ROM: the same inode (a hard link), or for a copy the same
// size and modification time (the copy is given the ROM's time when it is made). An alias that is
// a hard link of another file is never taken for a copy: two discs of one size written in the
// same clock tick have the same time.
bool sameFile(const fs::path &alias, const fs::path &rom)
{
    std::error_code ec;
    if (fs::equivalent(alias, rom, ec))
        return true;
    if (!fs::is_regular_file(alias, ec) || !fs::is_regular_file(rom, ec) ||
        fs::hard_link_count(alias, ec) != 1 || ec)
        return false;
    const auto aliasSize = fs::file_size(alias, ec);
    if (ec || aliasSize != fs::file_size(rom, ec) || ec)
        return false;
    const auto aliasTime = fs::last_write_time(alias, ec);
    return !ec && aliasTime == fs::last_write_time(rom, ec) && !ec;
}

bool makeAlias(const fs::path &rom, const fs::path &alias)
{
    std::error_code ec;
    const auto status = fs::symlink_status(alias, ec);
    if (fs::exists(status)) {
        // Only an old alias (a file or a link) is replaced; anything else under that name stays.
        if (!fs::is_regular_file(status) && !fs::is_symlink(status))
            return false;
        corekit::removePath(alias);
    }
    fs::create_hard_link(rom, alias, ec);
    if (!ec)
        return true;
    if (!corekit::copyPath(rom, alias, true))
        return false;
    fs::last_write_time(alias, fs::last_write_time(rom, ec), ec);
    return true;
}

} // namespace

int takeControlMode()
{
    const int mode = getControlMode();
    if ((mode == 1 || mode == 2) && appConfig && appConfig->snapshot().LastMappingMode != mode)
        appConfig->update([mode](AppSettings &s) { s.LastMappingMode = mode; });
    SPDLOG_INFO("control mode: {}", controlModeName(mode));
    return mode;
}

bool runEmulatorSettings(Emulator &adapter, int controlMode)
{
    const std::string noRom;
    if (!adapter.onCopyConfig(noRom, false, controlMode))
        return false;
    LaunchRecord record;
    if (!adapter.onLaunch(noRom, record, 0) || !record.process)
        return false;
    if (!adapter.onLaunchLater(record.process, db::Game{}, noRom))
        return false;
    record.process->wait();
    return adapter.onCopyConfig(noRom, true, controlMode);
}

std::string romPathForLaunch(const db::Game &game, const std::string &romPath)
{
    if (std::find(std::begin(kAliasPlatforms), std::end(kAliasPlatforms), game.emu_type) ==
            std::end(kAliasPlatforms) ||
        !needsAlias(romPath))
        return romPath;
    const std::string alias = corekit::getParentPath(romPath) + "/" + "lm_" + std::to_string(game.id) + "." +
                              corekit::getExtension(romPath);
    if (!sameFile(alias, romPath) && !makeAlias(romPath, alias)) {
        SPDLOG_ERROR("create ASCII ROM alias failed. {} => {}", romPath, alias);
        return {};
    }
    SPDLOG_INFO("use ASCII ROM alias. {} => {}", romPath, alias);
    return alias;
}

bool runEmulatorLaunch(Emulator &adapter, const db::Game &game, const std::string &romPathIn)
{
    const int mode = takeControlMode();
    const std::string romPath = romPathForLaunch(game, romPathIn);
    if (romPath.empty() && !romPathIn.empty())
        return false;

    if (adapter.killRunningInstances())
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

    if (!adapter.onCopyConfig(romPath, false, mode) || !adapter.onLaunchBefore(game, romPath)) {
        SPDLOG_ERROR("launch prepare failed. id={} type={}", game.id, game.emu_type);
        AppUtil2::error(QCoreApplication::translate("EmulatorUtil", "启动准备失败"));
        return false;
    }

    LaunchRecord record;
    if (!adapter.onLaunch(romPath, record, 0) || !record.process) {
        SPDLOG_ERROR("onLaunch failed. id={} type={} rom={}", game.id, game.emu_type, romPath);
        const QString runnerProblem = EmulatorUtil::runnerProblemText(record.startFailure);
        AppUtil2::error(runnerProblem.isEmpty()
                            ? QCoreApplication::translate("EmulatorUtil", "启动模拟器失败，请检查模拟器是否已正确安装")
                            : runnerProblem);
        return false;
    }
    if (!adapter.onLaunchLater(record.process, game, romPath)) {
        // The emulator keeps running; dropping the handle leaves it to the background reaper.
        SPDLOG_ERROR("onLaunchLater failed. id={} type={}", game.id, game.emu_type);
        return false;
    }

    {
        RunningGame::ProcessScope running(record.process);
        record.process->wait();
    }
    const std::uint32_t code = record.process->exitCode().value_or(0);
    if (code != 0 && code != kStillActive)
        SPDLOG_WARN("emulator process exit. id={} type={} code=0x{:08X}", game.id, game.emu_type, code);

    // The clean-up runs even when the copy back failed: the arcade adapters remove their ROM
    // copy there.
    const bool copiedBack = adapter.onCopyConfig(romPath, true, mode);
    const bool ended = adapter.onLaunchEnd(game, romPath, code);
    return copiedBack && ended;
}

void EmulatorUtil::launchGame(const db::Game &game, const std::string &path)
{
    RunningGame::LaunchGuard guard;
    if (!guard.ok())
        return;
    SPDLOG_INFO("launch game. id: {}, name: {}, emu type: {}", game.id, game.name, game.emu_type);
    if (game.emu_type == 138)
        launchPcGame(game, path);
    else
        launchEmuGame(game, path);
}

QString EmulatorUtil::runnerProblemText(corekit::platform::StartFailure failure)
{
    using corekit::platform::StartFailure;
    switch (failure) {
    case StartFailure::NoRunner:
        return QCoreApplication::translate("EmulatorUtil", "运行 Windows 程序需要 wine，请安装后再试。");
    case StartFailure::RunnerPrefix: {
        // Wine's own words, cut to what a message can show (the log keeps them whole).
        constexpr int kMaxReason = 200;
        QString reason = QString::fromStdString(corekit::platform::runnerPrefixFailure()).trimmed();
        if (reason.isEmpty())
            return QCoreApplication::translate("EmulatorUtil", "Windows 运行环境（wine）准备失败，详情见日志。");
        if (reason.size() > kMaxReason)
            reason = reason.left(kMaxReason - 1) + QChar(0x2026);
        //: %1 wine's reason, in its own words (English)
        return QCoreApplication::translate("EmulatorUtil", "Windows 运行环境（wine）准备失败：%1").arg(reason);
    }
    case StartFailure::Runner32BitMissing:
        return QCoreApplication::translate(
            "EmulatorUtil", "这是 32 位 Windows 程序，需要 wine 的 32 位部分（Debian 的 wine32 软件包），请安装后再试。");
    default: return {};
    }
}

QString EmulatorUtil::runnerProblemClause(corekit::platform::StartFailure failure)
{
    QString text = runnerProblemText(failure);
    while (text.endsWith(QChar(0x3002)) || text.endsWith('.'))
        text.chop(1);
    return text;
}

bool EmulatorUtil::launchEmuGame(const db::Game &game, const std::string &romPath)
{
    RunningGame::LaunchGuard guard;
    if (!guard.ok())
        return false;
    try {
        const auto adapter = createEmulatorByType(game.emu_type);
        if (!adapter) {
            SPDLOG_WARN("not exist emu by type {}", game.emu_type);
            return false;
        }
        return runEmulatorLaunch(*adapter, game, romPath);
    } catch (const std::exception &e) {
        SPDLOG_ERROR("launchEmuGame exception. id:{}, type:{}, what:{}", game.id, game.emu_type, e.what());
    } catch (...) {
        SPDLOG_ERROR("launchEmuGame unknown exception. id:{}, type:{}", game.id, game.emu_type);
    }
    return false;
}
