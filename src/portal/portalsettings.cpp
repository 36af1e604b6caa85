/*
 * Reads the portal's settings from a snapshot of the global settings object, giving 0 or an empty
 * text when there is no such object, and clears the ticket through the object's update call.
 */
#include "portal/portalsettings.h"

#include <spdlog/spdlog.h>

#include "utils/appconfig.h"
#include "utils/computerutil.h"

namespace lmportal {

int settingsLang() { return appConfig ? appConfig->snapshot().Lang : 0; }

std::string settingsUid() { return appConfig ? appConfig->snapshot().Uid : std::string(); }

std::string settingsTicket() { return appConfig ? appConfig->snapshot().Ticket : std::string(); }

void clearStoredTicket()
{
    if (!appConfig)
        return;
    // A failed save is only logged; the caller gets no result.
    if (!appConfig->update([](AppSettings &s) { s.Ticket.clear(); }))
        SPDLOG_WARN("settings save failed after the ticket was cleared");
}

} // namespace lmportal

namespace lmportal {

std::string deviceIdentity()
{
    // With no settings object, the identity is built from default-constructed settings.
    const AppSettings settings = appConfig ? appConfig->snapshot() : AppSettings{};
    return ComputerUtil::getDeviceId3(settings.DiskDriveSN, settings.DiskCpuId);
}

} // namespace lmportal
