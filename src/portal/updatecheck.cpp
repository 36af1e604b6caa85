// LmUtil::needUpdate: the portal's newest version against this build's.
#include "utils/lmutil.h"

#include "portal/lmhttp.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/buildinfo.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>

namespace {

// GUI thread only.
LmUtil::UpdateOffer &updateOffer()
{
    static LmUtil::UpdateOffer offer;
    return offer;
}

} // namespace

void LmUtil::setUpdateOffer(UpdateOffer offer)
{
    updateOffer() = std::move(offer);
}

bool LmUtil::needUpdate(bool force, QObject *parent)
{
    if (appConfig && !appConfig->path().empty())
        appConfig->load();
    // Each call keeps its own record and message: a second check may run inside this one's wait.
    dadezo::UpdateInfo info;
    auto msg = std::make_shared<std::string>();
    const int result = LMHttp::checkUpdate(info, msg);
    if (result != 1) {
        SPDLOG_WARN("check update failed. {}", *msg);
        if (force)
            AppUtil2::error(msg->empty() ? QCoreApplication::translate("LmUtil", "检查更新失败")
                                         : QString::fromStdString(*msg),
                            parent);
        return false;
    }
    const std::string local = appVersion;
    switch (compareVersions(local, info.version)) {
    case VersionOrder::Invalid:
        SPDLOG_WARN("invalid version. local={} inet={}", local, info.version);
        if (force)
            AppUtil2::error(QCoreApplication::translate("LmUtil", "版本号格式错误"), parent);
        return false;
    case VersionOrder::NotNewer:
        SPDLOG_INFO("no update. local {}, inet {}", local, info.version);
        if (force)
            AppUtil2::info(QCoreApplication::translate("LmUtil", "已是最新版本"), parent);
        return false;
    case VersionOrder::Newer:
        break;
    }
    if (!force && appConfig && appConfig->SkipVersion == info.version) {
        SPDLOG_INFO("skip check update. version {}", info.version);
        return false;
    }
    // Copied: the offer may run a dialog whose nested loop lets the offer be replaced.
    const UpdateOffer offer = updateOffer();
    if (!offer) {
        SPDLOG_INFO("update available. version {}", info.version);
        return false;
    }
    return offer(info, force, parent);
}
