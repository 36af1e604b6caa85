#pragma once
// The SDL2 game-controller backend (joystick and game-controller subsystems, no video, no
// signal handlers, no event queue). SDL starts at the first call; every SDL call runs under the
// backend's mutex. Pads take the lowest free slot when they appear and keep it until removed.

#include "corekit/platform/gamepad.h"

#include <mutex>

struct _SDL_GameController;

namespace corekit::platform {

class SdlGamepadBackend : public GamepadBackend {
public:
    SdlGamepadBackend() = default;
    ~SdlGamepadBackend() override;

    bool getState(int slot, PadState &state) override;
    bool setVibration(int slot, std::uint16_t left, std::uint16_t right) override;
    std::vector<ControllerInfo> controllers() override;
    bool available() override;

private:
    struct Slot {
        _SDL_GameController *pad = nullptr;
        std::int32_t id = -1;  // SDL joystick instance id
        PadState last;
    };
    bool startLocked();
    void refreshLocked();

    std::mutex m_mutex;
    bool m_tried = false;
    bool m_started = false;
    Slot m_slots[kSlots];
};

} // namespace corekit::platform
