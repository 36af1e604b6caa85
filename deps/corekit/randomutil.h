#pragma once

// Random numbers and random text. No state between calls; any thread may call them.

#include <string>
#include <string_view>

namespace corekit {

// The characters of random text.
inline constexpr std::string_view randomAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

// A uniform integer in the closed range [low, high] from a fresh Mersenne Twister seeded by the
// system's random device; not for secrets. Bounds given the wrong way round are swapped.
int randomInt(int low, int high);

// `count` characters of randomAlphabet, each uniformly chosen from the system's cryptographic
// random generator (it serves as a password). Empty for a count of 0 or less, and empty when the
// generator fails.
std::string randomString(int count);

} // namespace corekit
