/*
 * Turns the platform gamepad backend's controller list into GamepadInstance records. Each record
 * is passed through enumGamepadsCallback, which drops XInput pads when the caller asks.
 */
#include "emulator/gamepadenum.h"

namespace pf = corekit::platform;

bool enumerateGamepads(bool skipXInput, std::vector<GamepadInstance> &devices)
{
    const auto backend = pf::gamepads();
    GamepadEnumContext context;
    context.skipXInput = skipXInput;
    // When the backend is not available, no controller is visited and devices ends up empty.
    const bool ran = backend->available();
    if (ran) {
        for (const pf::ControllerInfo &c : backend->controllers()) {
            GamepadInstance device;
            device.guidInstance = c.instance;
            device.guidProduct = c.product;
            device.devType = c.gamepad ? 0x0215 : 0x0214;
            device.usage = c.gamepad ? 5 : 4;
            device.instanceName = c.name;
            device.productName = c.name;
            enumGamepadsCallback(device, context);
        }
    }
    devices = std::move(context.devices);
    return ran;
}

bool enumGamepadsCallback(const GamepadInstance &device, GamepadEnumContext &context)
{
    if (!(context.skipXInput && isXInputDevice(device.guidProduct)))
        context.devices.push_back(device);
    return true;
}

bool isXInputDevice(const pf::Guid &product)
{
    // The backend's controller list is fetched again on every call. Any controller flagged XInput
    // whose product Data1 matches makes the result true.
    for (const pf::ControllerInfo &c : pf::gamepads()->controllers())
        if (c.xinput && c.product.data1 == product.data1)
            return true;
    return false;
}
