/*
 * Routes the adapters' time reads, pauses and end-waits through replaceable functions kept under
 * one mutex. When none are set, it falls back to the steady clock, real sleeps and the asked
 * duration. Each call copies the current function out under the lock and calls it after releasing
 * the lock, so a test clock that sleeps or calls back here cannot deadlock.
 */
#include "emulator/launchwait.h"

#include <mutex>
#include <thread>

namespace launchwait {

namespace {

std::mutex g_mutex;
Clock g_clock;
Sleeper g_sleeper;
std::chrono::milliseconds g_endGrace{0};

} // namespace

std::chrono::milliseconds now()
{
    Clock clock;
    {
        std::lock_guard lock(g_mutex);
        clock = g_clock;
    }
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void sleep(std::chrono::milliseconds duration)
{
    Sleeper sleeper;
    {
        std::lock_guard lock(g_mutex);
        sleeper = g_sleeper;
    }
    if (sleeper)
        sleeper(duration);
    else
        std::this_thread::sleep_for(duration);
}

bool ends(corekit::platform::Process &process, std::chrono::milliseconds duration)
{
    {
        std::lock_guard lock(g_mutex);
        // A zero or negative grace leaves the caller's duration as it is.
        if (g_endGrace.count() > 0)
            duration = g_endGrace;
    }
    return process.wait(static_cast<int>(duration.count()));
}

void setForTests(Clock clock, Sleeper sleeper, std::chrono::milliseconds endGrace)
{
    std::lock_guard lock(g_mutex);
    g_clock = std::move(clock);
    g_sleeper = std::move(sleeper);
    g_endGrace = endGrace;
}

} // namespace launchwait
