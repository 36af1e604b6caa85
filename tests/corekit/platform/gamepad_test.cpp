/*
 * Checks the gamepad helpers: GUID building, the axis and trigger conversions, and slot handling
 * in the fake backend. It also checks that the SDL backend reports nothing on a machine without
 * pads. The fake backend maps plugged pads to numbered slots. getState, setVibration and
 * controllers all read that one mapping.
 */
#include "corekit/platform/fakegamepad.h"
#include "corekit/platform/sdlgamepad.h"

#include <gtest/gtest.h>

using namespace corekit::platform;

TEST(Gamepad, Guids) {
    const Guid product = productGuid(0x045E, 0x028E);
    // The second argument lands in the upper 16 bits of data1 and the first in the lower 16.
    EXPECT_EQ(product.data1, 0x028E045Eu);
    EXPECT_EQ(product.toString(), "{028E045E-0000-0000-0000-504944564944}");
    EXPECT_EQ(instanceGuid("pad|/dev/input/event5"), instanceGuid("pad|/dev/input/event5"));
    EXPECT_NE(instanceGuid("pad|/dev/input/event5"), instanceGuid("pad|/dev/input/event6"));
    // The GUID text is 38 characters long: 36 in the grouped form plus the two braces.
    EXPECT_EQ(instanceGuid("x").toString().size(), 38u);
}

TEST(Gamepad, AxisConversions) {
    const struct {
        std::int16_t in;
        std::int16_t inverted;
        std::uint8_t trigger;
    } cases[] = {
        {0, -1, 0}, {-32768, 32767, 0}, {32767, -32768, 255}, {16384, -16385, 127}, {-5, 4, 0},
    };
    // invertAxis maps x to -1 - x, so 0 gives -1 and -32768 gives 32767 without overflow.
    // triggerValue gives 0 for negatives. 16384 gives 127, not the 128 a plain shift by 7 would
    // give.
    for (const auto &c : cases) {
        EXPECT_EQ(invertAxis(c.in), c.inverted) << c.in;
        EXPECT_EQ(triggerValue(c.in), c.trigger) << c.in;
    }
}

TEST(Gamepad, FakeSlotsStateAndVibration) {
    FakeGamepadBackend fake;
    const int a = fake.plug({});
    FakeGamepadBackend::Pad stickPad;
    stickPad.name = "Stick";
    stickPad.gamepad = stickPad.xinput = false;
    const int stick = fake.plug(stickPad);
    FakeGamepadBackend::Pad second;
    second.stableKey = "2";
    const int b = fake.plug(second);
    PadState s;
    EXPECT_TRUE(fake.getState(0, s));
    EXPECT_TRUE(fake.getState(1, s));  // the stick takes no slot
    EXPECT_FALSE(fake.getState(2, s));
    PadState pressed;
    pressed.buttons = kPadA;
    pressed.thumbLY = 100;
    fake.setState(b, pressed);
    ASSERT_TRUE(fake.getState(1, s));
    EXPECT_EQ(s.buttons, kPadA);
    // The packet number counts state changes; the first setState makes it 1.
    EXPECT_EQ(s.packetNumber, 1u);
    EXPECT_TRUE(fake.setVibration(1, 100, 200));
    EXPECT_EQ(fake.vibration(1), (std::pair<std::uint16_t, std::uint16_t>{100, 200}));
    EXPECT_FALSE(fake.setVibration(3, 1, 1));
    fake.unplug(a);
    // Slots do not shift after an unplug: slot 0 stays empty while b keeps slot 1.
    EXPECT_FALSE(fake.getState(0, s));
    // controllers still lists the stick, even though it holds no slot.
    EXPECT_EQ(fake.controllers().size(), 2u);
    fake.unplug(stick);
}

TEST(Gamepad, SdlBackendWithoutPads) {
    // This machine has no game controller: the backend starts (or not) and reports none.
    SdlGamepadBackend sdl;
    PadState s;
    // Both a low slot and a high slot report no pad.
    EXPECT_FALSE(sdl.getState(0, s));
    EXPECT_FALSE(sdl.getState(7, s));
    EXPECT_FALSE(sdl.setVibration(0, 1, 1));
    EXPECT_TRUE(sdl.controllers().empty());
}
