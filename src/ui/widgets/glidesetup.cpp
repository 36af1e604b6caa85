// The program's set-up of the picture cache, declared with the other start-up steps in
// utils/lmutil.h and defined here, beside the cache it sets up.

#include "download/transfer.h"
#include "ui/widgets/downloaditemmgr.h"
#include "utils/lmutil.h"

#include <spdlog/spdlog.h>

void LmUtil::initGlide()
{
    SPDLOG_DEBUG("initGlide");
    DownloadItemMgr::init();
    GlideOptions options = DownloadItemMgr::options();
    options.headers = {refererHeader()};
    options.errorCallback = [](DownloadItem *item, const std::string &reason) {
        SPDLOG_WARN("glide http request error. url: {}, reason: {}", item->url(), reason);
    };
    DownloadItemMgr::setOptions(options);
}
