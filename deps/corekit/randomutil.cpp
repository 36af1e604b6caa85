#include "corekit/randomutil.h"

#include <chrono>
#include <openssl/rand.h>
#include <random>
#include <utility>

namespace corekit {

int randomInt(int low, int high)
{
    if (low > high)
        std::swap(low, high);
    std::mt19937::result_type seed;
    try {
        seed = std::random_device{}();
    } catch (const std::exception &) { // no entropy source: the clock still gives a varying seed
        seed = static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    std::mt19937 generator(seed);
    return std::uniform_int_distribution<int>(low, high)(generator);
}

std::string randomString(int count)
{
    std::string text;
    if (count <= 0)
        return text;
    text.reserve(static_cast<std::size_t>(count));
    // Bytes at or above the largest multiple of 36 are dropped so every character is equally likely.
    constexpr unsigned kLimit = 256 - 256 % randomAlphabet.size();
    unsigned char bytes[64];
    while (text.size() < static_cast<std::size_t>(count)) {
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            return {};
        for (unsigned char b : bytes)
            if (b < kLimit && text.size() < static_cast<std::size_t>(count))
                text.push_back(randomAlphabet[b % randomAlphabet.size()]);
    }
    return text;
}

} // namespace corekit
