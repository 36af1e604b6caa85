/*
 * Shows the live input of one gamepad slot. A dedicated thread polls the selected slot every 10
 * ms, stores changed input in a program-wide last state and emits buttonPress, which Qt queues to
 * onButtonPressed on the dialog's GUI thread. That slot redraws buttons, triggers and sticks and,
 * while the vibration test is checked, drives the motors from the triggers. The thread and the
 * dialog share a Poll record; the destructor sets stop under emitMutex, joins the thread and stops
 * every motor.
 */
#include "ui/dialogs/gamepadtestdialog.h"

#include "app/weburl.h"
#include "portal/portalurls.h"
#include "ui_gamepadtestdialog.h"
#include "utils/lmtasks.h"

#include <QButtonGroup>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform = corekit::platform;

namespace {

std::mutex lastStateMutex;
// Shared by the poll thread and the GUI, and read or written only under lastStateMutex.
platform::PadState lastState; // the program-wide last pad state

bool sameInput(const platform::PadState &a, const platform::PadState &b)
{
    // Only these fields decide whether the input changed.
    return a.buttons == b.buttons && a.leftTrigger == b.leftTrigger && a.rightTrigger == b.rightTrigger
           && a.thumbLX == b.thumbLX && a.thumbLY == b.thumbLY && a.thumbRX == b.thumbRX && a.thumbRY == b.thumbRY;
}

QPixmap padPicture(const char *name)
{
    return QPixmap(QStringLiteral(":/gamepad/%1.png").arg(QLatin1String(name)));
}

// A trigger above this value shows as pressed.
constexpr int kTriggerPressed = 100;

} // namespace

// What the poll job and the dialog share. The job holds it by a shared pointer, so it outlives
// the dialog if need be; the dialog pointer is used only under emitMutex while stop is false.
struct GamepadTestDialog::Poll {
    // stop ends the poll loop; selected is the slot polled, written by the GUI and read by the
    // thread.
    std::atomic<bool> stop{false};
    std::atomic<int> selected{0};
    // Held while emitting and while setting stop, so the destructor cannot finish between the
    // thread's check of stop and its emit.
    std::mutex emitMutex;
    GamepadTestDialog *dialog = nullptr;
};

GamepadTestDialog::GamepadTestDialog(QWidget *parent) : BaseDialog(parent), ui(new Ui::GamepadTestDialog)
{
    // The Poll record is made before any handler runs, since selectedPad and the slots read it.
    m_poll = std::make_shared<Poll>();
    m_poll->dialog = this;
    ui->setupUi(this);
    setWindowTitle(tr("手柄测试"));
    initTitleBar(ui->wigTitleBar);

    m_pads = new QButtonGroup(this);
    m_pads->setExclusive(true);
    m_pads->addButton(ui->btnGamepad1, 0);
    m_pads->addButton(ui->btnGamepad2, 1);
    m_pads->addButton(ui->btnGamepad3, 2);
    m_pads->addButton(ui->btnGamepad4, 3);

    // Rest positions of the stick pictures, taken from the form before any move; thumbPosition
    // offsets from them.
    m_leftOrigin = ui->lblThumbLPressed->pos();
    m_rightOrigin = ui->lblThumbRPressed->pos();

    // Motors are stopped first, then the pad buttons and pictures are set from the current count
    // and last state before the thread starts.
    stopMotors();
    onGamepadsChanged(lmTasksInstance ? lmTasksInstance->padCount() : 0);
    onButtonPressed();

    connect(this, &GamepadTestDialog::buttonPress, this, &GamepadTestDialog::onButtonPressed);
    connect(m_pads, &QButtonGroup::idClicked, this, &GamepadTestDialog::onIdClicked);
    if (lmTasksInstance)
        connect(lmTasksInstance, &LmTasks::gamepadsChanged, this, &GamepadTestDialog::onGamepadsChanged);
    startThread();
}

GamepadTestDialog::~GamepadTestDialog()
{
    {
        // Setting stop under the lock waits out an emit in progress; after it the thread never
        // touches the dialog again.
        std::lock_guard lock(m_poll->emitMutex);
        m_poll->stop = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    // Stopped after the join, so no pad is left vibrating once the dialog is gone.
    stopMotors();
    delete ui;
}

platform::PadState GamepadTestDialog::lastPadState()
{
    std::lock_guard lock(lastStateMutex);
    return lastState;
}

void GamepadTestDialog::setLastPadState(const platform::PadState &state)
{
    std::lock_guard lock(lastStateMutex);
    lastState = state;
}

QPoint GamepadTestDialog::thumbPosition(QPoint origin, int x, int y)
{
    // Full deflection moves the picture about 10 pixels, and y is inverted because screen y grows
    // downward: x 32767 and y -32768 give an offset of (+9, +10).
    return QPoint(origin.x() + x * 10 / 32768, origin.y() - y * 10 / 32768);
}

int GamepadTestDialog::selectedPad() const
{
    return m_poll->selected;
}

void GamepadTestDialog::startThread()
{
    // A thread of its own rather than one of the program's pool: the destructor joins it, and a
    // busy pool could otherwise hold the dialog's close until a worker frees up.
    m_thread = std::thread([poll = m_poll] {
        using clock = std::chrono::steady_clock;
        while (!poll->stop) {
            platform::PadState state;
            bool changed = false;
            // A failed read, as with no pad in the slot, leaves the last state and sends nothing.
            if (platform::gamepads()->getState(poll->selected, state)) {
                std::lock_guard lock(lastStateMutex);
                // Only a change is stored and signalled, so a pad at rest causes no redraws.
                if (!sameInput(state, lastState)) {
                    lastState = state;
                    changed = true;
                }
            }
            if (changed) {
                std::lock_guard lock(poll->emitMutex);
                // Checked again under the lock, because the destructor may have set stop since the
                // loop test.
                if (!poll->stop)
                    emit poll->dialog->buttonPress();
            }
            // About 100 polls a second.
            std::this_thread::sleep_until(clock::now() + std::chrono::milliseconds(10));
        }
    });
}

void GamepadTestDialog::stopMotors()
{
    // Every slot, with a pad or not, gets zero on both motors.
    for (int slot = 0; slot < platform::GamepadBackend::kSlots; ++slot)
        platform::gamepads()->setVibration(slot, 0, 0);
}

void GamepadTestDialog::onButtonPressed()
{
    const platform::PadState state = lastPadState();
    struct ButtonPicture {
        QLabel *label;
        std::uint16_t bit;
        const char *released; // nullptr: hidden while released
        const char *pressed;
    };
    const ButtonPicture buttons[] = {
        {ui->lblLeftPressed, platform::kPadDpadLeft, nullptr, "left_pressed"},
        {ui->lblUpPressed, platform::kPadDpadUp, nullptr, "up_pressed"},
        {ui->lblRightPressed, platform::kPadDpadRight, nullptr, "right_pressed"},
        {ui->lblDownPressed, platform::kPadDpadDown, nullptr, "down_pressed"},
        {ui->lblAPressed, platform::kPadA, "abxy", "abxy_pressed"},
        {ui->lblBPressed, platform::kPadB, "abxy", "abxy_pressed"},
        {ui->lblXPressed, platform::kPadX, "abxy", "abxy_pressed"},
        {ui->lblYPressed, platform::kPadY, "abxy", "abxy_pressed"},
        {ui->lblStartPressed, platform::kPadStart, "sb", "sb_pressed"},
        {ui->lblBackPressed, platform::kPadBack, "sb", "sb_pressed"},
        {ui->lblLBPressed, platform::kPadLeftShoulder, "lb", "lb_pressed"},
        {ui->lblRBPressed, platform::kPadRightShoulder, "rb", "rb_pressed"},
        {ui->lblThumbLPressed, platform::kPadLeftThumb, "thumb", "thumb_press"},
        {ui->lblThumbRPressed, platform::kPadRightThumb, "thumb", "thumb_press"},
    };
    for (const ButtonPicture &b : buttons) {
        // A released button with no released picture is hidden, so the d-pad shows only the
        // pressed directions.
        const char *name = (state.buttons & b.bit) ? b.pressed : b.released;
        if (!name) {
            b.label->hide();
            continue;
        }
        b.label->setPixmap(padPicture(name));
        // The picture name is also kept in the label's "picture" property, which can be read back
        // without comparing pixmaps.
        b.label->setProperty("picture", QString::fromLatin1(name));
        b.label->show();
    }
    // Triggers have no button bit: a value above 100 counts as pressed, so 101 shows pressed and
    // 100 does not.
    const char *lt = state.leftTrigger > kTriggerPressed ? "ls_pressed" : "ls";
    const char *rt = state.rightTrigger > kTriggerPressed ? "rs_pressed" : "rs";
    ui->lblLTPressed->setPixmap(padPicture(lt));
    ui->lblLTPressed->setProperty("picture", QString::fromLatin1(lt));
    ui->lblRTPressed->setPixmap(padPicture(rt));
    ui->lblRTPressed->setProperty("picture", QString::fromLatin1(rt));

    ui->lblThumbLPressed->move(thumbPosition(m_leftOrigin, state.thumbLX, state.thumbLY));
    ui->lblThumbRPressed->move(thumbPosition(m_rightOrigin, state.thumbRX, state.thumbRY));

    // Only the selected slot vibrates, each motor set to its trigger value times 256, so 255 gives
    // 65280; every other slot is set to zero.
    if (ui->chkVibrationTest->isChecked()) {
        const int selected = m_poll->selected;
        for (int slot = 0; slot < platform::GamepadBackend::kSlots; ++slot) {
            if (slot == selected)
                platform::gamepads()->setVibration(slot, static_cast<std::uint16_t>(state.leftTrigger * 256),
                                                   static_cast<std::uint16_t>(state.rightTrigger * 256));
            else
                platform::gamepads()->setVibration(slot, 0, 0);
        }
    }
}

void GamepadTestDialog::onGamepadsChanged(int num)
{
    ui->lblGamepadNumber->setText(QString::number(num));
    for (int slot = 0; slot < platform::GamepadBackend::kSlots; ++slot) {
        platform::PadState state;
        // A slot's button is enabled only if the slot can be read now.
        m_pads->button(slot)->setEnabled(platform::gamepads()->getState(slot, state));
    }
    // When the selected slot is gone, the selection falls back to slot 0 and the stored state is
    // reset, dropping the old pad's input.
    if (!m_pads->button(m_poll->selected)->isEnabled()) {
        m_poll->selected = 0;
        setLastPadState(platform::PadState());
    }
    // Slot 0 is checked even when it is disabled.
    m_pads->button(m_poll->selected)->setChecked(true);
}

void GamepadTestDialog::onIdClicked(int id)
{
    // Ids outside 0 to kSlots - 1 are ignored.
    if (id >= 0 && id < platform::GamepadBackend::kSlots)
        m_poll->selected = id;
}

void GamepadTestDialog::on_btnTutorial_clicked()
{
    openWebUrl(QString::fromStdString(gamepadHelpUrl()));
}

void GamepadTestDialog::retranslateUi()
{
    ui->retranslateUi(this);
    // The title is set again from tr after the form's texts, so it follows the new language.
    setWindowTitle(tr("手柄测试"));
}
