#include "utils/lmtasks.h"

#include "corekit/platform/gamepad.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"

#include <spdlog/spdlog.h>
#include <thread>

LmTasks *lmTasksInstance = nullptr;

namespace {

// Which slots answered at the last poll that reported a change; outlives a loop, so a loop
// started again compares with the previous run.
std::atomic<std::uint32_t> g_lastPadMask{0};

bool slotAnswers(corekit::platform::GamepadBackend &pads, int slot)
{
    corekit::platform::PadState state;
    return pads.getState(slot, state);
}

} // namespace

LmTasks::LmTasks(QObject *parent, std::chrono::milliseconds tick) : QObject(parent), m_tick(tick) {}

LmTasks::~LmTasks()
{
    m_stop = true;
}

void LmTasks::doWork()
{
    SPDLOG_DEBUG("doWork begin");
    // The stop flag is not reset here: a stop asked for before the worker got to run still counts.
    const auto pads = corekit::platform::gamepads();
    for (unsigned k = 0; !m_stop; ++k) {
        if (k % 10 == 0) {
            std::uint32_t mask = 0;
            int n = 0;
            for (int slot = 0; slot < corekit::platform::GamepadBackend::kSlots && !m_stop; ++slot) {
                if (slotAnswers(*pads, slot)) {
                    mask |= 1u << slot;
                    ++n;
                }
            }
            if (!m_stop && mask != g_lastPadMask) {
                g_lastPadMask = mask;
                m_padCount = n;
                emit gamepadsChanged(n);
            }
        }
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + m_tick);
    }
    SPDLOG_DEBUG("doWork end");
}

void LmTasks::start()
{
    QThreadPool *pool = programThreadPool ? programThreadPool : QThreadPool::globalInstance();
    pool->start([this] { doWork(); });
}

int getControlMode()
{
    const AppSettings settings = appConfig ? appConfig->snapshot() : AppSettings{};
    if (settings.ControlMode != 0)
        return settings.ControlMode;
    if (settings.LastMappingMode == 1 || settings.LastMappingMode == 2)
        return settings.LastMappingMode;
    const auto pads = corekit::platform::gamepads();
    for (int slot = 0; slot < corekit::platform::GamepadBackend::kSlots; ++slot)
        if (slotAnswers(*pads, slot))
            return 1;
    return 2;
}
