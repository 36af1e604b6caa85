#pragma once
// "手柄测试": how many pads are connected, a choice of slot 0 to 3, and a picture of a pad whose
// buttons, triggers and sticks follow the chosen pad's input live; with "震动测试" ticked the
// triggers drive the chosen pad's motors (the other slots are stopped).
//
// Threads: a job on a thread of its own polls the chosen slot every 10 ms and writes the
// program-wide last pad state; when it changed, the job emits buttonPress, which reaches
// onButtonPressed on the GUI thread queued. The job and the dialog share the stop flag and the
// chosen slot as atomics; the job emits only under a mutex, after checking the stop flag, and
// the destructor sets the flag under that mutex and then joins the job, so no
// emission ever reaches a dialog being destroyed. Vibration commands are sent on the GUI thread
// only; every motor is stopped when the dialog opens and when it closes. Run modally.

#include "corekit/platform/gamepad.h"
#include "ui/dialogs/basedialog.h"

#include <QPoint>

#include <memory>
#include <thread>

namespace Ui {
class GamepadTestDialog;
}
class QButtonGroup;

class GamepadTestDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit GamepadTestDialog(QWidget *parent = nullptr);
    ~GamepadTestDialog() override;

    // The program-wide last pad state (kept between runs of the dialog); any thread.
    static corekit::platform::PadState lastPadState();
    static void setLastPadState(const corekit::platform::PadState &state);

    // Where a stick moves its thumb picture: origin + (x * 10 / 32768, -y * 10 / 32768), whole
    // pixels toward zero.
    static QPoint thumbPosition(QPoint origin, int x, int y);

    int selectedPad() const;

    void retranslateUi() override;
    Ui::GamepadTestDialog *form() const { return ui; }

signals:
    void buttonPress();

public slots:
    void onButtonPressed();
    void onGamepadsChanged(int num);
    void onIdClicked(int id);
    void on_btnTutorial_clicked();

private:
    struct Poll;
    void startThread();
    void stopMotors();

    Ui::GamepadTestDialog *ui;
    std::shared_ptr<Poll> m_poll;
    QButtonGroup *m_pads = nullptr;
    QPoint m_leftOrigin;
    QPoint m_rightOrigin;
    std::thread m_thread; // the poll job
};
