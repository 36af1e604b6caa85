#pragma once
// The game controllers attached when a game starts, for the adapters that bind controls to
// device instances (FCEUX, Fusion, Project64). Runs on the caller's thread (the launch worker);
// keeps no state between calls.

#include "corekit/platform/gamepad.h"

#include <cstdint>
#include <string>
#include <vector>

// One attached controller, in the shape of a Windows game-controller device instance.
struct GamepadInstance
{
    corekit::platform::Guid guidInstance; // stable per device; the adapters write this one
    corekit::platform::Guid guidProduct;  // Data1 = product << 16 | vendor
    std::uint32_t devType = 0;            // 0x0215 game pad, 0x0214 other joystick
    std::string instanceName;
    std::string productName;
    corekit::platform::Guid guidFFDriver; // none
    std::uint16_t usagePage = 1;          // generic desktop
    std::uint16_t usage = 5;              // 5 game pad, 4 joystick
};

struct GamepadEnumContext
{
    bool skipXInput = false;
    std::vector<GamepadInstance> devices;
};

// Lists the attached controllers in the backend's order, leaving XInput pads out when
// skipXInput is set. False when the controller backend could not start (devices then empty).
// Callers use at most the first 4 entries.
bool enumerateGamepads(bool skipXInput, std::vector<GamepadInstance> &devices);

// Visits one controller: appends it to the context unless it is an XInput pad and the context
// leaves those out. Always true: the enumeration goes on.
bool enumGamepadsCallback(const GamepadInstance &device, GamepadEnumContext &context);

// Whether an attached controller with this product (compared by Data1) is an XInput pad.
bool isXInputDevice(const corekit::platform::Guid &product);
