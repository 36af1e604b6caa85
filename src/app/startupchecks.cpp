/*
 * Start-up gates that each answer true to go on, or show a critical, parentless message and answer
 * false. They cover the library database with its takeover of an earlier installation, the device
 * identity and the required files. Texts are translated at run time, with the literals marked by
 * QT_TRANSLATE_NOOP.
 */
#include "app/startupchecks.h"

#include "app/dialogseams.h"
#include "corekit/fileutil.h"
#include "db/compatibility.h"
#include "db/dbutil.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <spdlog/spdlog.h>

namespace {
QString lm(const char *text)
{
    return QCoreApplication::translate("LM", text);
}
} // namespace

namespace StartupChecks {

bool openLibrary()
{
    if (!DbUtil::init()) {
        AppDialogs::message(lm(QT_TRANSLATE_NOOP("LM", "错误")),
                            lm(QT_TRANSLATE_NOOP("LM", "无法打开游戏库")), MessageIcon::Critical,
                            MessageButton::Ok);
        return false;
    }
    // Runs only once the database opened, since the takeover writes game rows into it.
    compatibility();
    return true;
}

bool checkDeviceId(const std::string &deviceId)
{
    if (!deviceId.empty())
        return true;
    SPDLOG_ERROR("device id is empty");
    AppDialogs::message(lm(QT_TRANSLATE_NOOP("LM", "错误")), lm(QT_TRANSLATE_NOOP("LM", "系统环境异常")),
                        MessageIcon::Critical, MessageButton::Ok);
    return false;
}

} // namespace StartupChecks

std::vector<std::string> &LmUtil::requiredFiles()
{
    // The archive library is linked at build time here, so no file has to lie beside the program.
    static std::vector<std::string> files;
    return files;
}

bool LmUtil::checkRequiredFiles()
{
    // With the list empty the loop never runs, and the check answers true.
    for (const std::string &file : requiredFiles()) {
        if (corekit::pathExists(file))
            continue;
        SPDLOG_ERROR("required file missing. {}", file);
        const QString text = QCoreApplication::translate("LmUtil", "缺少必要文件:%1").arg(QString::fromStdString(file));
        AppDialogs::message(QCoreApplication::translate("LmUtil", "错误"), text, MessageIcon::Critical,
                            MessageButton::Ok);
        // Unlike the StartupChecks functions, this also asks the event loop to end with code 1,
        // and it stops at the first missing file.
        QCoreApplication::exit(1);
        return false;
    }
    return true;
}
