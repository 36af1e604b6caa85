#include "app/startuptask.h"

#include "download/moduleutil.h"
#include "emulator/emulatorutil.h"
#include "portal/lmhttp.h"
#include "utils/apputil2.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <spdlog/spdlog.h>

namespace {

// Publishes the component list on the GUI thread; the first list wins.
void publishModules(std::vector<dadezo::ModuleInfo> modules)
{
    QMetaObject::invokeMethod(
        qApp,
        [modules = std::move(modules)]() mutable {
            if (moduleList.empty())
                moduleList = std::move(modules);
        },
        Qt::QueuedConnection);
}

} // namespace

std::pair<int, QString> startupTask(const StartupStep &classifyInitData)
{
    auto msg = std::make_shared<std::string>();
    const auto failed = [&](int code) { return std::make_pair(code, QString::fromStdString(*msg)); };

    if (const int r = AppUtil2::registerUserIfNeed(msg); r != 1)
        return failed(r);
    if (const int r = EmulatorUtil::updateEmulators(msg); r != 1)
        return failed(r);
    // The filter lists serve only the classify page: an answer that fails or cannot be read is
    // logged (by the step) and leaves that page's filters empty; the program goes on without them.
    if (classifyInitData) {
        auto filterMsg = std::make_shared<std::string>();
        if (const int r = classifyInitData(filterMsg); r != 1)
            SPDLOG_WARN("start-up goes on without the filter lists: {} {}", r, *filterMsg);
    }
    ModuleUtil::loadInstalled();
    dadezo::ModuleList modules;
    if (const int r = LMHttp::getModules(modules, msg); r != 1)
        return failed(r);
    if (modules.data) {
        std::vector<dadezo::ModuleInfo> list = std::move(*modules.data);
        std::stable_sort(list.begin(), list.end(),
                         [](const dadezo::ModuleInfo &a, const dadezo::ModuleInfo &b) { return a.name < b.name; });
        publishModules(std::move(list));
    }
    return {200, QCoreApplication::translate("LMHttp", "成功")};
}
