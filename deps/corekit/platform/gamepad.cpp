/*
 * Holds the process-wide gamepad backend and the helpers that shape SDL data into XInput and
 * DirectInput forms. gamepads() creates an SdlGamepadBackend at the first call under a mutex;
 * setGamepadBackend() replaces it, and null makes the next gamepads() call build a fresh SDL one.
 * GUIDs are formatted, built from vendor and product ids, or hashed from a stable per-device text.
 */
#include "corekit/platform/gamepad.h"

#include "corekit/platform/sdlgamepad.h"

#include <cstdio>
#include <mutex>

namespace corekit::platform {

namespace {

std::mutex g_backendMutex;
std::shared_ptr<GamepadBackend> g_backend;

// 64-bit FNV-1a; two differently seeded runs give the 128 bits of an instance GUID.
std::uint64_t fnv1a(std::string_view text, std::uint64_t seed) {
    std::uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace

std::string Guid::toString() const {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return text;
}

Guid productGuid(std::uint16_t vendor, std::uint16_t product) {
    Guid g;
    // Worked: vendor 0x1234 and product 0x5678 give data1 0x56781234; data2 and data3 stay 0.
    g.data1 = static_cast<std::uint32_t>(product) << 16 | vendor;
    g.data4 = {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    return g;
}

Guid instanceGuid(std::string_view stableKey) {
    // Two FNV-1a runs over the same text give 64 bits each: a fills data1 to data3, and b fills
    // the eight data4 bytes, most significant byte first.
    const std::uint64_t a = fnv1a(stableKey, 0xcbf29ce484222325ull);
    const std::uint64_t b = fnv1a(stableKey, 0x84222325cbf29ce4ull);
    Guid g;
    g.data1 = static_cast<std::uint32_t>(a >> 32);
    g.data2 = static_cast<std::uint16_t>(a >> 16);
    g.data3 = static_cast<std::uint16_t>(a);
    for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<std::uint8_t>(b >> (56 - 8 * i));
    return g;
}

std::int16_t invertAxis(std::int16_t value) {
    // Bitwise not equals -value-1, so 100 becomes -101 and the whole range maps onto itself
    // without the overflow that negating -32768 would cause.
    return static_cast<std::int16_t>(~value);  // -32768 <-> 32767, 0 -> -1, as XInput drivers do
}

std::uint8_t triggerValue(std::int16_t value) {
    // The product is computed in int, so it cannot overflow int16. Worked: 32767 gives 255, and
    // 16384 gives 16384*255/32767 = 127.
    return value <= 0 ? 0 : static_cast<std::uint8_t>(value * 255 / 32767);
}

std::shared_ptr<GamepadBackend> gamepads() {
    std::lock_guard lock(g_backendMutex);
    if (!g_backend) g_backend = std::make_shared<SdlGamepadBackend>();
    return g_backend;
}

void setGamepadBackend(std::shared_ptr<GamepadBackend> backend) {
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(backend);
}

} // namespace corekit::platform
