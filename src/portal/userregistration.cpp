// AppUtil2::registerUserIfNeed: the anonymous portal user of this installation.
#include "utils/apputil2.h"

#include "portal/lmhttp.h"
#include "utils/appconfig.h"

#include <spdlog/spdlog.h>

int AppUtil2::registerUserIfNeed(const std::shared_ptr<std::string> &msg)
{
    if (!appConfig)
        return 0;
    const AppSettings current = appConfig->snapshot();
    if (!current.Ticket.empty() && !current.Uid.empty()) {
        SPDLOG_INFO("user already registered. uid: {}", current.Uid);
        return 1;
    }
    dadezo::UserInfo user;
    const int result = LMHttp::registerUser(user, msg);
    if (result != 1) {
        SPDLOG_ERROR("user register fail");
        return result;
    }
    SPDLOG_INFO("user register success. uid: {}", user.uid);
    bool complete = false;
    // Set and saved as one unit: a reload on the GUI thread cannot drop the new values.
    appConfig->update([&](AppSettings &s) {
        s.Uid = user.uid;
        s.Ticket = user.ticket;
        complete = !s.Uid.empty() && !s.Ticket.empty();
    });
    return complete ? 1 : 0;
}
