/*
 * Helpers shared by the download engine: log names of status codes, a snapshot's whole percent,
 * the statuses counted as active, the plain-name check for names from the portal, and translation
 * of engine texts in the "DownloadMgr" context.
 */
#include "download/downloadtypes.h"

#include <QCoreApplication>

const char *statusName(int32_t status)
{
    static const char *const names[] = {"IDLE",  "READY",  "READY_OK", "DOWNLOADING", "PAUSE",
                                        "UNZIPING", "FAILED", "FINISHED", "INSTALLING", "REMOVED"};
    return status >= 0 && status <= 9 ? names[status] : "UNKNOWN";
}

int64_t DownloadInfo::progress() const
{
    // Integer division: 30 bytes downloaded plus 20 cached out of 200 gives 25.
    return totalSize == 0 ? 0 : (downloadSize + cacheSize) * 100 / totalSize;
}

bool isActiveStatus(int32_t status)
{
    return status != PAUSE && status != FAILED && status != FINISHED && status != REMOVED;
}

bool isPlainName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    return true;
}

std::string downloadText(const char *text)
{
    return QCoreApplication::translate("DownloadMgr", text).toStdString();
}
