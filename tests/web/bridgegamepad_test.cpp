// The gamepad state for the page's gamepad view, over a fake pad backend.
#include "eventwait.h"
#include "corekit/platform/fakegamepad.h"
#include "web/appbridge.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace pf = corekit::platform;

namespace {

// Installs a fake pad backend for the lifetime of one test and takes it away again on destruction,
// so no later test reads pads through a backend that is gone.
struct FakePads {
    std::shared_ptr<pf::FakeGamepadBackend> backend = std::make_shared<pf::FakeGamepadBackend>();
    FakePads() { pf::setGamepadBackend(backend); }
    ~FakePads() { pf::setGamepadBackend(nullptr); }
};

// Asks for the state once and returns the single answer; zero or several answers come back as a
// marker such as "<0 answers>", so a failing comparison shows how many arrived.
QString stateOnce(AppBridge &bridge)
{
    QSignalSpy state(&bridge, &AppBridge::gamepadState);
    bridge.emitGamepadState();
    return state.size() == 1 ? state.at(0).at(0).toString() : QString("<%1 answers>").arg(state.size());
}

TEST(BridgeGamepad, StateListsThePadsAndReportsTheChosenOrFirst)
{
    FakePads pads;
    AppBridge bridge;
    EXPECT_EQ(stateOnce(bridge), R"({"connected":false,"index":-1,"pads":[],"selected":-1})");

    // Pads in slots 1 and 3: four plugged, the ones in slots 0 and 2 pulled out again.
    int ids[4];
    // The ids are kept so the unplugs below can pull the pads out again; the expected list
    // "pads":[1,3] holds the two left.
    for (int &id : ids)
        id = pads.backend->plug({});
    pads.backend->unplug(ids[0]);
    pads.backend->unplug(ids[2]);
    pf::PadState full;
    full.buttons = pf::kPadA | pf::kPadY | pf::kPadLeftShoulder | pf::kPadBack | pf::kPadRightThumb | pf::kPadDpadUp |
                   pf::kPadDpadRight;
    // Triggers scale by 255: 255 gives "lt":1.0, while "ltRaw" keeps the raw value.
    full.leftTrigger = 255;
    full.rightTrigger = 0;
    // Sticks divide by 32767, so -32768 gives -32768/32767 = -1.000030518509476 rather than
    // exactly -1, and 16384 below gives 0.500015259254738.
    full.thumbLX = -32768; // fully left
    full.thumbLY = 32767;  // fully up
    full.thumbRX = 16384;
    full.thumbRY = 0;
    pads.backend->setState(ids[1], full);

    EXPECT_EQ(stateOnce(bridge),
              R"({"a":true,"b":false,"back":true,"connected":true,"down":false,"index":1,"lb":true,"left":false,)"
              R"("ls":false,"lt":1.0,"ltRaw":255,"lx":-1.000030518509476,"ly":1.0,"pads":[1,3],"rb":false,)"
              R"("right":true,"rs":true,"rt":0.0,"rtRaw":0,"rx":0.500015259254738,"ry":0.0,"selected":-1,)"
              R"("start":false,"up":true,"x":false,"y":true})");

    // Each row sets an index, then checks the stored selection and a fragment of the state. 2 and
    // 0 are kept though no pad is there, and then nothing is connected; 3 is a present pad; 7 and
    // -5 fall back to -1, and the first pad, 1, is reported.
    const struct {
        int set, selected;
        const char *expected;
    } choices[] = {
        {2, 2, R"({"connected":false,"index":-1,"pads":[1,3],"selected":2})"},
        {3, 3, R"("index":3,)"},
        {7, -1, R"("index":1,)"},
        {-5, -1, R"("index":1,)"},
        {0, 0, R"({"connected":false,"index":-1,"pads":[1,3],"selected":0})"},
    };
    for (const auto &c : choices) {
        bridge.setGamepadIndex(c.set);
        EXPECT_EQ(bridge.selectedPad, c.selected) << c.set;
        EXPECT_TRUE(stateOnce(bridge).contains(c.expected)) << c.set;
    }
}

TEST(BridgeGamepad, PollingUsesOneTimerOf50Ms)
{
    FakePads pads;
    AppBridge bridge;
    QSignalSpy state(&bridge, &AppBridge::gamepadState);
    // Stopping before any start leaves the timer unmade.
    bridge.stopGamepadPolling(); // before any start: nothing to stop
    EXPECT_EQ(bridge.gamepadTimer, nullptr);
    bridge.startGamepadPolling();
    QTimer *timer = bridge.gamepadTimer;
    // A second start reuses the running timer instead of adding one; the child count below proves
    // only one exists.
    bridge.startGamepadPolling();
    EXPECT_EQ(bridge.gamepadTimer, timer);
    EXPECT_EQ(bridge.findChildren<QTimer *>().size(), 1);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 50);
    EXPECT_TRUE(timer->isActive());
    // Waits until at least one tick has sent a state.
    LM_TRY_TRUE(!state.isEmpty());

    // Stopping keeps the timer object and only halts it, so a later start can reuse it.
    bridge.stopGamepadPolling();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(bridge.gamepadTimer, timer);
}

} // namespace
