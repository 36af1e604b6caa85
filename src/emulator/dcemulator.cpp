/*
 * Each call builds a fresh NullDcSetup or NullDcConfig from the install folder, so no state is
 * kept between the launch phases. Before a run, the setup's steps run in a fixed order and the
 * config is hardened at the level the setup reports. The launch reads that level again for its
 * options and environment. After exit, the setup's verdict on the exit code picks which warning,
 * if any, the user sees.
 */
#include "emulator/dcemulator.h"

#include "emulator/nulldcconfig.h"
#include "emulator/nulldcsetup.h"
#include "utils/apputil2.h"
#include "utils/lmtasks.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>

NullDcSetup DcEmulator::setup() const
{
    return NullDcSetup(m_installDir);
}

void DcEmulator::hardenNullDcConfig(const std::string &romPath, int level) const
{
    NullDcConfig(m_installDir, getControlMode()).hardenNullDcConfig(romPath, level);
}

bool DcEmulator::onLaunchBefore(const db::Game &, const std::string &romPath)
{
    const NullDcSetup nullDc = setup();
    nullDc.ensureBiosAndPlugins();
    nullDc.restoreSdlIfNeeded();
    nullDc.disablePuruPuruPlugin();
    hardenNullDcConfig(romPath, nullDc.readCompatLevel());
    return true;
}

bool DcEmulator::onLaunch(const std::string &romPath, LaunchRecord &record, int index)
{
    const int level = setup().readCompatLevel();
    const LaunchParams params = NullDcSetup::launchParams(m_row.execute_param, romPath, level);
    // Assignment replaces any environment the record already carried with this single variable.
    record.environment = {{"__COMPAT_LAYER", NullDcSetup::compatLayer(level)}};
    SPDLOG_INFO("nullDC launch param (compat={}) {}", level, params.text);
    return launchWithParam(romPath, record, index, params);
}

bool DcEmulator::onLaunchEnd(const db::Game &game, const std::string &romPath, std::uint32_t exitCode)
{
    switch (setup().handleExit(game.name, romPath, exitCode)) {
    case NullDcSetup::CrashNotice::LevelRaised:
        AppUtil2::warning(QCoreApplication::translate(
            "EmulatorUtil", "DC 核心在本机异常退出（兼容性问题）。已自动切换更稳模式，请再启动一次游戏。"));
        break;
    case NullDcSetup::CrashNotice::AtSafest:
        AppUtil2::warning(QCoreApplication::translate(
            "EmulatorUtil", "DC 核心仍异常退出。本机核显（如 Iris Xe）对旧 nullDC 兼容较差，可更新显卡驱动后再试。"));
        break;
    case NullDcSetup::CrashNotice::None:
        break;
    }
    return true;
}
