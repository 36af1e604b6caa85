// The gamepad test dialog over a fake pad backend.
#include "corekit/platform/fakegamepad.h"
#include "dialogtest.h"
#include "ui/dialogs/gamepadtestdialog.h"
#include "ui_gamepadtestdialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <atomic>
#include <thread>

namespace platform = corekit::platform;

namespace {

// Each test gets a fresh fake backend installed process-wide and the dialog's static last pad
// state cleared, so input from one test cannot show up in the next.
class GamepadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake = std::make_shared<platform::FakeGamepadBackend>();
        platform::setGamepadBackend(fake);
        // The last pad state is static, so it outlives every dialog; resetting it to a default
        // PadState makes the first poll compare against all zero.
        GamepadTestDialog::setLastPadState({});
    }
    void TearDown() override
    {
        // The backend is detached and the static state cleared again, so a dialog left over in a
        // later test cannot poll this test's fake.
        platform::setGamepadBackend(nullptr);
        GamepadTestDialog::setLastPadState({});
    }
    // The dialog names the image each label shows in a "picture" property, so the tests compare
    // those names rather than pixmaps.
    static QString picture(QLabel *label) { return label->property("picture").toString(); }

    std::shared_ptr<platform::FakeGamepadBackend> fake;
};

} // namespace

// Full deflection is asymmetric: -32768 moves 10 pixels (x 76 to 66) and 32767 moves 9 (76 to 85);
// on the Y axis a positive value moves up (99 to 90), and a tenth of full scale (3276) truncates
// to no movement at all.
TEST(GamepadThumb, MovesAtMostTenPixelsUpOrLeftAndNineDownOrRight)
{
    const QPoint origin(76, 99);
    EXPECT_EQ(GamepadTestDialog::thumbPosition(origin, -32768, 0), QPoint(66, 99));
    EXPECT_EQ(GamepadTestDialog::thumbPosition(origin, 32767, 0), QPoint(85, 99));
    EXPECT_EQ(GamepadTestDialog::thumbPosition(origin, 0, 32767), QPoint(76, 90)); // up moves up
    EXPECT_EQ(GamepadTestDialog::thumbPosition(origin, 0, -32768), QPoint(76, 109));
    EXPECT_EQ(GamepadTestDialog::thumbPosition(origin, 3276, -3276), QPoint(76, 99)); // toward zero
}

TEST_F(GamepadTest, NoPadConnected)
{
    // Without any onGamepadsChanged call the dialog shows a count of 0 and disables all four pad
    // buttons, yet the first stays checked, so selectedPad is 0.
    GamepadTestDialog dialog;
    auto *ui = dialog.form();
    EXPECT_EQ(dialog.windowTitle(), "手柄测试");
    EXPECT_EQ(ui->lblGamepadNumber->text(), "0");
    for (QPushButton *b : {ui->btnGamepad1, ui->btnGamepad2, ui->btnGamepad3, ui->btnGamepad4})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(ui->btnGamepad1->isChecked());
    EXPECT_EQ(dialog.selectedPad(), 0);
    // Released: the D-pad pictures are hidden, the others show their released picture.
    EXPECT_FALSE(ui->lblUpPressed->isVisibleTo(&dialog));
    EXPECT_EQ(picture(ui->lblAPressed), "abxy");
    EXPECT_EQ(picture(ui->lblLTPressed), "ls");
}

TEST_F(GamepadTest, ButtonsTriggersAndSticksFollowThePickedPad)
{
    const int pad = fake->plug({});
    GamepadTestDialog dialog;
    // The test tells the dialog the pad count directly instead of waiting for a hotplug notice.
    dialog.onGamepadsChanged(1);
    auto *ui = dialog.form();
    EXPECT_EQ(ui->lblGamepadNumber->text(), "1");
    EXPECT_TRUE(ui->btnGamepad1->isEnabled());
    EXPECT_FALSE(ui->btnGamepad2->isEnabled());
    // The left thumb label's resting position is kept so the stick offset can be checked against
    // it.
    const QPoint left = ui->lblThumbLPressed->pos();

    platform::PadState state;
    state.buttons = platform::kPadA | platform::kPadDpadUp | platform::kPadStart | platform::kPadLeftThumb;
    state.leftTrigger = 100;
    state.rightTrigger = 101;
    state.thumbLX = -32768;
    state.thumbLY = 32767;
    fake->setState(pad, state);
    // Polling is asynchronous; once A's picture changes, the other labels are checked because they
    // come from the same state.
    ASSERT_TRUE(lmtest::waitUntil([&] { return picture(ui->lblAPressed) == "abxy_pressed"; }));
    EXPECT_TRUE(ui->lblUpPressed->isVisibleTo(&dialog));
    EXPECT_EQ(picture(ui->lblUpPressed), "up_pressed");
    EXPECT_FALSE(ui->lblDownPressed->isVisibleTo(&dialog));
    EXPECT_EQ(picture(ui->lblBPressed), "abxy");
    EXPECT_EQ(picture(ui->lblStartPressed), "sb_pressed");
    EXPECT_EQ(picture(ui->lblThumbLPressed), "thumb_press");
    // A left trigger of 100 stays released while a right trigger of 101 shows pressed, so the
    // press threshold sits between them.
    EXPECT_EQ(picture(ui->lblLTPressed), "ls"); // 100 is still released
    EXPECT_EQ(picture(ui->lblRTPressed), "rs_pressed");
    // thumbLX -32768 gives -10 and thumbLY 32767 gives 9 upward, the same offsets thumbPosition
    // returns.
    EXPECT_EQ(ui->lblThumbLPressed->pos(), left + QPoint(-10, -9));
    // Not ticked: no vibration command at all (only the stop sent when the dialog opened).
    EXPECT_EQ(fake->vibration(0), std::make_pair(std::uint16_t(0), std::uint16_t(0)));
}

// Both pads are left vibrating before the dialog exists, so the zeros right after construction
// show the dialog stops every pad on opening.
TEST_F(GamepadTest, VibrationFollowsTheTriggersWhileTickedAndStopsOnOpenAndClose)
{
    const int first = fake->plug({});
    fake->plug({});
    fake->setVibration(0, 500, 500); // left running by something else
    fake->setVibration(1, 700, 700);
    {
        GamepadTestDialog dialog;
        EXPECT_EQ(fake->vibration(0), std::make_pair(std::uint16_t(0), std::uint16_t(0)));
        EXPECT_EQ(fake->vibration(1), std::make_pair(std::uint16_t(0), std::uint16_t(0)));
        dialog.onGamepadsChanged(2);
        dialog.form()->chkVibrationTest->setChecked(true);
        // Pad 1 is set running again after opening and still ends at zero, so while the box is
        // ticked the pad not picked is sent a stop too.
        fake->setVibration(1, 700, 700);
        platform::PadState state;
        state.leftTrigger = 255;
        state.rightTrigger = 255;
        fake->setState(first, state);
        // A trigger at 255 becomes a motor strength of 65280, that is 255 × 256, on both motors of
        // the picked pad.
        ASSERT_TRUE(lmtest::waitUntil([&] { return fake->vibration(0).first == 65280; }));
        EXPECT_EQ(fake->vibration(0), std::make_pair(std::uint16_t(65280), std::uint16_t(65280)));
        EXPECT_EQ(fake->vibration(1), std::make_pair(std::uint16_t(0), std::uint16_t(0)));
    }
    // Leaving the scope destroys the dialog, whose destructor stops the vibration it started.
    EXPECT_EQ(fake->vibration(0), std::make_pair(std::uint16_t(0), std::uint16_t(0)));
}

TEST_F(GamepadTest, UnpluggingThePickedPadFallsBackToTheFirst)
{
    fake->plug({});
    const int second = fake->plug({});
    GamepadTestDialog dialog;
    dialog.onGamepadsChanged(2);
    dialog.form()->btnGamepad2->click();
    EXPECT_EQ(dialog.selectedPad(), 1);
    platform::PadState state;
    state.buttons = platform::kPadB;
    fake->setState(second, state);
    ASSERT_TRUE(lmtest::waitUntil([&] { return picture(dialog.form()->lblBPressed) == "abxy_pressed"; }));

    // Unplugging alone changes nothing; the new count of 1 makes the dialog fall back to pad 0 and
    // clear the static last state.
    fake->unplug(second);
    dialog.onGamepadsChanged(1);
    EXPECT_EQ(dialog.selectedPad(), 0);
    EXPECT_TRUE(dialog.form()->btnGamepad1->isChecked());
    EXPECT_EQ(GamepadTestDialog::lastPadState().buttons, 0);
    // The picture keeps the unplugged pad's last input until slot 0 differs from all zero.
    QTest::qWait(50);
    EXPECT_EQ(picture(dialog.form()->lblBPressed), "abxy_pressed");
}

// A thread rewrites the pad state nonstop while 40 dialogs are built and destroyed, each living a
// few rounds of event processing; the test passes if no poll result lands in a destroyed dialog.
TEST_F(GamepadTest, ClosingWhileThePollerRunsNeverReachesADeadDialog)
{
    const int pad = fake->plug({});
    std::atomic<bool> stop{false};
    std::thread input([&] {
        platform::PadState state;
        // n is 16-bit and wraps at 65536; every round sets a different button mask and stick
        // value, so each poll sees a change.
        for (std::uint16_t n = 0; !stop; ++n) {
            state.buttons = n;
            // n * 7 is computed as int and the cast wraps it into the int16 range.
            state.thumbLX = static_cast<std::int16_t>(n * 7);
            fake->setState(pad, state);
            std::this_thread::yield();
        }
    });
    for (int run = 0; run < 40; ++run) {
        GamepadTestDialog dialog;
        dialog.onGamepadsChanged(1);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The input thread is joined before the test returns, because it reaches the fixture's fake by
    // reference and TearDown detaches that backend.
    stop = true;
    input.join();
    QCoreApplication::processEvents(); // queued repaints of destroyed dialogs are dropped
}
