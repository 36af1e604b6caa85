#pragma once
// The clock and the pauses of the adapters' window searches (FB Alpha, MAME), and the short wait
// that tells an executable that ends at once from one that keeps running. Tests put a virtual
// clock in place so that seconds of polling pass at once; the program uses the steady clock and
// real sleeps. Any thread; the replacement is set before the adapters run.

#include "corekit/platform/process.h"

#include <chrono>
#include <functional>

namespace launchwait {

using Clock = std::function<std::chrono::milliseconds()>;
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Milliseconds of a monotonic clock.
std::chrono::milliseconds now();
void sleep(std::chrono::milliseconds duration);

// Waits up to duration for a process just started to end; true when it has ended (and is reaped).
bool ends(corekit::platform::Process &process, std::chrono::milliseconds duration);

// Replaces the clock and the pauses (tests); empty functions bring back the real ones. endGrace,
// when set, is the real time ends() gives a process in place of the duration asked: a busy
// machine may take longer than the program's short wait merely to start a small test script.
void setForTests(Clock clock, Sleeper sleeper, std::chrono::milliseconds endGrace = {});

} // namespace launchwait
