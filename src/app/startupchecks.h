#pragma once
// The start-up checks that can end the program with exit code 1 before the main window exists.
// Each failure that the user must see is shown through the message-box seam (no parent) before
// the check answers false. GUI thread, during start-up.
//
// The required-file check is LmUtil::checkRequiredFiles (utils/lmutil.h), defined here.

#include <string>

namespace StartupChecks {

// The library database opened and brought in line, then an earlier installation taken over. A
// database that cannot be used: the message "无法打开游戏库" and false.
bool openLibrary();

// An empty device identity: the message "系统环境异常" and false.
bool checkDeviceId(const std::string &deviceId);

} // namespace StartupChecks
