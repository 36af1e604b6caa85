#pragma once
// The clock and the pauses of the adapters' window searches (FB Alpha, MAME). Tests put a
// virtual clock in place so that seconds of polling pass at once; the program uses the steady
// clock and real sleeps. Any thread; the replacement is set before the adapters run.

#include <chrono>
#include <functional>

namespace launchwait {

using Clock = std::function<std::chrono::milliseconds()>;
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Milliseconds of a monotonic clock.
std::chrono::milliseconds now();
void sleep(std::chrono::milliseconds duration);

// Replaces both (tests); empty functions bring back the real ones.
void setForTests(Clock clock, Sleeper sleeper);

} // namespace launchwait
