/*
 * Registers a single runner-prefix callback that logs each preparation's start and outcome, then
 * moves the overlay work to the GUI thread. There, a shared holder keeps the busy overlay up from
 * the preparing call until the next call that is not preparing.
 */
#include "app/runnernotice.h"

#include "app/windowcontrol.h"
#include "corekit/platform/runnerprefix.h"
#include "utils/handler.h"

#include <QCoreApplication>
#include <memory>
#include <spdlog/spdlog.h>

namespace RunnerNotice {

namespace {
// Assigning a new holder releases the earlier one, and reset releases the current one, which ends
// that overlay.
std::shared_ptr<void> g_overlay; // GUI thread only
} // namespace

void install()
{
    corekit::platform::setRunnerPrefixNotice([](bool preparing, const std::string &failure) {
        if (preparing)
            SPDLOG_INFO("preparing the Windows layer (wine prefix {})", corekit::platform::runnerPrefix());
        else if (failure.empty())
            SPDLOG_INFO("Windows layer prepared");
        else
            SPDLOG_WARN("Windows layer not prepared: {}", failure);
        // The callback may arrive on a worker, so the overlay is only touched inside runInMain.
        Handler::runInMain([preparing] {
            if (!preparing) {
                g_overlay.reset();
                return;
            }
            if (WindowControl *window = windowControl())
                g_overlay = window->showBusyOverlay(QCoreApplication::translate(
                    "RunnerNotice", "正在准备 Windows 运行环境（仅首次需要，约半分钟）…"));
        });
    });
}

} // namespace RunnerNotice
