#pragma once
// An in-memory gamepad backend for tests: virtual pads are plugged in and out and their state is
// set by the test; the code under test sees them through gamepads() after
// setGamepadBackend(fake). Any thread; one mutex.

#include "corekit/platform/gamepad.h"

#include <map>
#include <mutex>

namespace corekit::platform {

class FakeGamepadBackend : public GamepadBackend {
public:
    struct Pad {
        std::string name = "Virtual Pad";
        std::uint16_t vendor = 0x045E;
        std::uint16_t product = 0x028E;
        bool gamepad = true;
        bool xinput = true;
        std::string stableKey;  // serial or device path; tells two identical pads apart
    };

    // Plugs a pad in; it takes the lowest free slot (game controllers only). Returns its id.
    int plug(const Pad &pad);
    void unplug(int id);
    // Sets the state of a plugged pad (the packet number is counted by the backend).
    void setState(int id, const PadState &state);
    // The last vibration asked of a slot.
    std::pair<std::uint16_t, std::uint16_t> vibration(int slot);

    bool getState(int slot, PadState &state) override;
    bool setVibration(int slot, std::uint16_t left, std::uint16_t right) override;
    std::vector<ControllerInfo> controllers() override;

private:
    struct Plugged {
        Pad pad;
        int slot = -1;
        PadState state;
    };
    std::mutex m_mutex;
    int m_nextId = 1;
    std::map<int, Plugged> m_pads;  // by id: plug order
    std::pair<std::uint16_t, std::uint16_t> m_vibration[kSlots] {};
};

} // namespace corekit::platform
