#pragma once
// Game controllers: XInput-shaped pad state for slots 0 to 3, vibration, and the list of
// attached controllers with DirectInput-shaped identities (product and instance GUIDs).
//
// One process-wide backend (gamepads()), SDL2 unless a test put a fake in its place. The poller,
// the launch worker, the page's pad state and the gamepad test call it from different threads:
// every backend serialises its calls with its own mutex.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corekit::platform {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4 {};

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    std::string toString() const;
    bool operator==(const Guid &) const = default;
};

// The product GUID a Windows game-controller list gives: Data1 = product << 16 | vendor, the
// rest "\0\0PIDVID".
Guid productGuid(std::uint16_t vendor, std::uint16_t product);
// An instance GUID derived from a text that is stable for one device (a serial number or a
// device path together with the device's kind): equal texts give equal GUIDs.
Guid instanceGuid(std::string_view stableKey);

// Button bits in the XInput layout.
enum PadButton : std::uint16_t {
    kPadDpadUp = 0x0001,
    kPadDpadDown = 0x0002,
    kPadDpadLeft = 0x0004,
    kPadDpadRight = 0x0008,
    kPadStart = 0x0010,
    kPadBack = 0x0020,
    kPadLeftThumb = 0x0040,
    kPadRightThumb = 0x0080,
    kPadLeftShoulder = 0x0100,
    kPadRightShoulder = 0x0200,
    kPadGuide = 0x0400,
    kPadA = 0x1000,
    kPadB = 0x2000,
    kPadX = 0x4000,
    kPadY = 0x8000,
};

struct PadState {
    std::uint32_t packetNumber = 0;  // changes whenever the rest changes
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;    // 0..255
    std::uint8_t rightTrigger = 0;
    std::int16_t thumbLX = 0;        // -32768..32767, Y positive upwards
    std::int16_t thumbLY = 0;
    std::int16_t thumbRX = 0;
    std::int16_t thumbRY = 0;
};

struct ControllerInfo {
    Guid instance;
    Guid product;
    std::string name;
    std::uint16_t vendor = 0;
    std::uint16_t productId = 0;
    bool gamepad = true;  // a game controller (not a bare joystick, wheel or stick)
    bool xinput = false;  // an Xbox 360 or Xbox One pad
};

class GamepadBackend {
public:
    static constexpr int kSlots = 4;
    virtual ~GamepadBackend() = default;

    // The state of the pad in slot 0..3; false when the slot is empty.
    virtual bool getState(int slot, PadState &state) = 0;
    // Rumble of the pad in a slot (0 stops it); false when the slot is empty or cannot rumble.
    virtual bool setVibration(int slot, std::uint16_t left, std::uint16_t right) = 0;
    // Every attached controller, in a stable order.
    virtual std::vector<ControllerInfo> controllers() = 0;
    // Whether the backend could start (a backend that cannot start has no controllers).
    virtual bool available() { return true; }
};

// The program's backend (made at the first call: SDL2 without video; a backend whose SDL could
// not start has no pads).
std::shared_ptr<GamepadBackend> gamepads();
// Puts another backend in place (tests inject a FakeGamepadBackend); null restores the default.
void setGamepadBackend(std::shared_ptr<GamepadBackend> backend);

// Conversions from SDL's ranges: an axis -32768..32767 with Y positive downwards to XInput's Y
// positive upwards, and a trigger 0..32767 to 0..255.
std::int16_t invertAxis(std::int16_t value);
std::uint8_t triggerValue(std::int16_t value);

} // namespace corekit::platform
