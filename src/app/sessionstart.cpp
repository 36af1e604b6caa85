/*
 * Turns the autostart entry on or off. On writes kEntryFile naming this program's executable path
 * and logs success, or the path and reason on failure. Off removes the entry without checking the
 * result.
 */
#include "app/sessionstart.h"

#include "corekit/platform/autostart.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>
#include <string>

namespace SessionStart {

void apply(bool on)
{
    if (!on) {
        corekit::platform::removeAutostartEntry(kEntryFile);
        return;
    }
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::string error;
    if (corekit::platform::setAutostartEntry(kEntryFile, "Lumora", program, &error))
        SPDLOG_INFO("set startup success");
    else
        SPDLOG_WARN("set startup fail. {} ({})", program, error);
}

} // namespace SessionStart
