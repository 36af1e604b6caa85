#include "utils/lmtasks.h"

#include "corekit/platform/fakegamepad.h"
#include "utils/appconfig.h"

#include "tempenv.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using corekit::platform::FakeGamepadBackend;

namespace {

struct PadsTest : ::testing::Test
{
    std::shared_ptr<FakeGamepadBackend> fake = std::make_shared<FakeGamepadBackend>();
    void SetUp() override { corekit::platform::setGamepadBackend(fake); }
    void TearDown() override { corekit::platform::setGamepadBackend(nullptr); }
};

// Runs the poller on its own thread with a short tick and records what it emits.
struct Poller
{
    LmTasks tasks{nullptr, std::chrono::milliseconds(1)};
    std::mutex mutex;
    std::vector<int> emitted;
    std::thread thread;

    Poller()
    {
        QObject::connect(&tasks, &LmTasks::gamepadsChanged, &tasks, [this](int n) {
            std::lock_guard lock(mutex);
            emitted.push_back(n);
        }, Qt::DirectConnection);
        thread = std::thread([this] { tasks.doWork(); });
    }
    ~Poller()
    {
        tasks.stop();
        thread.join();
    }
    // Waits until the poller has emitted `expected` (no time limit of its own: ctest's applies).
    std::vector<int> waitFor(const std::vector<int> &expected)
    {
        while (true) {
            {
                std::lock_guard lock(mutex);
                if (emitted.size() >= expected.size())
                    return emitted;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

} // namespace

TEST_F(PadsTest, PollerEmitsOnSlotMaskChanges)
{
    std::vector<int> first;
    {
        Poller poller;  // no pad at the start: nothing to report
        const int a = fake->plug({});
        EXPECT_EQ(poller.waitFor({1}), std::vector<int>({1}));
        fake->plug({});
        EXPECT_EQ(poller.waitFor({1, 2}), std::vector<int>({1, 2}));
        fake->unplug(a);  // the pad left in slot 1: same count as at first, still reported
        EXPECT_EQ(poller.waitFor({1, 2, 1}), std::vector<int>({1, 2, 1}));
        EXPECT_EQ(poller.tasks.padCount(), 1);
    }
    // A new run compares with the mask the last run reported: only the next change is emitted.
    Poller again;
    fake->plug({});
    EXPECT_EQ(again.waitFor({2}), std::vector<int>({2}));
}

// Shutdown may ask the poller to stop before its worker has started it: the loop then ends at once.
TEST_F(PadsTest, StopBeforeTheLoopStartsEndsIt)
{
    LmTasks tasks{nullptr, std::chrono::milliseconds(1)};
    tasks.stop();
    tasks.doWork();
    SUCCEED();
}

TEST_F(PadsTest, ControlModeTable)
{
    const auto dir = lmtest::makeTempDir();
    AppConfig config((dir / "lumora.cfg").string());
    appConfig = &config;
    const struct {
        int controlMode;
        int lastMapping;
        bool pad;
        int expected;
    } cases[] = {
        {2, 0, true, 2},  {1, 0, false, 1}, {2, 1, true, 2}, {0, 1, false, 1},
        {0, 2, true, 2},  {0, 0, true, 1},  {0, 0, false, 2}, {0, 3, false, 2},
    };
    for (const auto &c : cases) {
        config.update([&](AppSettings &s) {
            s.ControlMode = c.controlMode;
            s.LastMappingMode = c.lastMapping;
        });
        const int id = c.pad ? fake->plug({}) : 0;
        EXPECT_EQ(getControlMode(), c.expected) << c.controlMode << "/" << c.lastMapping << "/" << c.pad;
        if (c.pad)
            fake->unplug(id);
    }
    appConfig = nullptr;
    EXPECT_EQ(getControlMode(), 2);  // no settings object yet: probe, no pad
}
