/*
 * Checks gamepad enumeration against a fake platform backend. Each test plugs fake pads;
 * enumerateGamepads then lists them as GamepadInstance records, and isXInputDevice looks attached
 * pads up by product GUID. The fixture installs the fake as the process-wide backend before each
 * test and removes it after, so no test sees pads plugged by another.
 */
#include "emulator/gamepadenum.h"

#include "corekit/platform/fakegamepad.h"

#include <gtest/gtest.h>

using corekit::platform::FakeGamepadBackend;

namespace {

struct GamepadEnumTest : ::testing::Test
{
    std::shared_ptr<FakeGamepadBackend> fake = std::make_shared<FakeGamepadBackend>();
    void SetUp() override { corekit::platform::setGamepadBackend(fake); }
    void TearDown() override { corekit::platform::setGamepadBackend(nullptr); }

    // Builds one fake pad; the twin-pad test plugs five that differ only in key.
    static FakeGamepadBackend::Pad pad(const char *name, std::uint16_t vendor, std::uint16_t product, bool xinput,
                                       const char *key)
    {
        FakeGamepadBackend::Pad p;
        p.name = name;
        p.vendor = vendor;
        p.product = product;
        p.xinput = xinput;
        p.stableKey = key;
        return p;
    }
};

std::vector<std::string> names(const std::vector<GamepadInstance> &devices)
{
    std::vector<std::string> out;
    for (const auto &d : devices)
        out.push_back(d.productName);
    return out;
}

} // namespace

TEST_F(GamepadEnumTest, NoControllerGivesEmptyList)
{
    // The list starts with one entry to show that enumeration clears it and still succeeds with no
    // pads attached.
    std::vector<GamepadInstance> devices(1);
    EXPECT_TRUE(enumerateGamepads(true, devices));
    EXPECT_TRUE(devices.empty());
}

TEST_F(GamepadEnumTest, XInputFilterKeepsOrder)
{
    fake->plug(pad("Generic USB Joystick", 0x0079, 0x0006, false, "/dev/input/event3"));
    fake->plug(pad("Xbox 360 Controller", 0x045E, 0x028E, true, "/dev/input/event4"));
    fake->plug(pad("8BitDo Pro", 0x2DC8, 0x6003, false, "/dev/input/event5"));

    const struct {
        bool skipXInput;
        std::vector<std::string> names;
    } cases[] = {
        {true, {"Generic USB Joystick", "8BitDo Pro"}},
        {false, {"Generic USB Joystick", "Xbox 360 Controller", "8BitDo Pro"}},
    };
    // Skipping XInput pads drops only the Xbox entry, and the rest keep the order they were
    // plugged in.
    for (const auto &c : cases) {
        std::vector<GamepadInstance> devices;
        EXPECT_TRUE(enumerateGamepads(c.skipXInput, devices));
        EXPECT_EQ(names(devices), c.names) << c.skipXInput;
    }
    // isXInputDevice is true only for the product GUID of an attached pad flagged as XInput.
    EXPECT_TRUE(isXInputDevice(corekit::platform::productGuid(0x045E, 0x028E)));
    EXPECT_FALSE(isXInputDevice(corekit::platform::productGuid(0x0079, 0x0006)));
    EXPECT_FALSE(isXInputDevice(corekit::platform::productGuid(0x045E, 0x02FF)));  // not attached
}

TEST_F(GamepadEnumTest, IdenticalPadsGetDistinctStableGuids)
{
    for (const char *key : {"/dev/input/event3", "/dev/input/event4", "/dev/input/event5", "/dev/input/event6",
                            "/dev/input/event7"})
        fake->plug(pad("Twin Pad", 0x0810, 0x0001, false, key));
    std::vector<GamepadInstance> first, second;
    ASSERT_TRUE(enumerateGamepads(false, first));
    ASSERT_TRUE(enumerateGamepads(false, second));
    ASSERT_EQ(first.size(), 5u);  // all five listed; the adapters take the first four
    EXPECT_NE(first[0].guidInstance, first[1].guidInstance);
    EXPECT_EQ(first[0].guidProduct, first[1].guidProduct);
    // The product GUID's first field packs product above vendor: 0x0001 << 16 | 0x0810 =
    // 0x00010810.
    EXPECT_EQ(first[0].guidProduct.data1, 0x00010810u);
    // Instance GUIDs repeat across two enumerations, so a pad keeps its GUID from one listing to
    // the next.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].guidInstance, second[i].guidInstance) << i;
}
