#include "emulator/runninggame.h"

#include "corekit/platform/process.h"
#include "utils/apputil2.h"

#include <QCoreApplication>

#include <atomic>
#include <mutex>
#include <utility>

namespace {

std::atomic<bool> g_launching{false};
// How deep the launch functions of this thread are nested (launchGame calls launchEmuGame):
// the flag is taken by the outermost one and given back when it returns.
thread_local int t_depth = 0;
std::mutex g_mutex;
std::shared_ptr<corekit::platform::Process> g_process;

} // namespace

std::shared_ptr<corekit::platform::Process> RunningGame::process()
{
    std::lock_guard lock(g_mutex);
    return g_process;
}

bool RunningGame::busy()
{
    if (g_launching.load())
        return true;
    const auto running = process();
    return running && running->running();
}

bool RunningGame::terminate()
{
    std::shared_ptr<corekit::platform::Process> running;
    {
        std::lock_guard lock(g_mutex);
        running = std::exchange(g_process, nullptr);
    }
    // The pidfd makes this safe even when the game ended a moment ago: no other process is hit.
    return running && running->kill();
}

RunningGame::LaunchGuard::LaunchGuard() : m_ok(t_depth > 0 || !g_launching.exchange(true))
{
    if (m_ok)
        ++t_depth;
    else
        AppUtil2::warning(QCoreApplication::translate("EmulatorUtil", "请先关闭上个游戏"));
}

RunningGame::LaunchGuard::~LaunchGuard()
{
    if (m_ok && --t_depth == 0)
        g_launching.store(false);
}

std::shared_ptr<RunningGame::Reservation> RunningGame::reserve()
{
    if (g_launching.exchange(true))
        return nullptr;
    return std::make_shared<Reservation>();
}

void RunningGame::Reservation::release()
{
    if (m_held.exchange(false))
        g_launching.store(false);
}

RunningGame::Reservation::~Reservation()
{
    release();
}

RunningGame::Adopt::Adopt(std::shared_ptr<Reservation> reservation) : m_reservation(std::move(reservation))
{
    if (m_reservation)
        ++t_depth;
}

RunningGame::Adopt::~Adopt()
{
    if (!m_reservation)
        return;
    --t_depth;
    m_reservation->release();
}

RunningGame::ProcessScope::ProcessScope(std::shared_ptr<corekit::platform::Process> process)
{
    std::lock_guard lock(g_mutex);
    g_process = std::move(process);
}

RunningGame::ProcessScope::~ProcessScope()
{
    std::lock_guard lock(g_mutex);
    g_process.reset();
}
