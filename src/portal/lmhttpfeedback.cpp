// The feedback request: the description, the uploaded pictures' addresses, contact data, the
// device identity and a report of the system, sent as one multipart form.
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <fmt/format.h>

#include "corekit/platform/hardware.h"
#include "corekit/platform/sysinfo.h"
#include "portal/blockingcall.h"
#include "portal/lmhttp.h"
#include "portal/portalsettings.h"
#include "portal/portalurls.h"
#include "utils/buildinfo.h"

using json = nlohmann::json;

namespace {

// A plain text part: name and content, with no file name and no content type.
httplib::MultipartFormData field(const char *name, const std::string &value) { return {name, value, {}, {}}; }

// Members in ascending name order (nlohmann's object keeps them sorted), four-space indentation.
std::string systemReport()
{
    json info;
    // 64 when the architecture name contains "64" (e.g. x86_64 or arm64), otherwise 32.
    info["bit"] = QSysInfo::currentCpuArchitecture().contains("64") ? 64 : 32;
    const std::string cpu = corekit::platform::HardwareInfo().processorName();
    // An unknown processor leaves the key out rather than sending an empty text.
    if (!cpu.empty())
        info["cpu"] = cpu;
    // These defaults are sent when there is no GUI application or no primary screen.
    double dpi = 1.0;
    std::string size = "0*0";
    // qobject_cast gives null for a non-GUI application, so primaryScreen is asked only of a GUI
    // one.
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (const QScreen *screen = app ? QGuiApplication::primaryScreen() : nullptr) {
        dpi = screen->devicePixelRatio();
        const double ratio = app->devicePixelRatio();
        // Logical size times the application's ratio, cut to whole pixels: 1280×720 at 1.5 gives
        // "1920*1080".
        size = fmt::format("{}*{}", static_cast<int>(screen->size().width() * ratio),
                           static_cast<int>(screen->size().height() * ratio));
    }
    info["dpi"] = dpi;
    info["gpu"] = corekit::platform::graphicsAdapterNames();
    info["kernelVersion"] = QSysInfo::kernelVersion().toStdString();
    info["machineHostName"] = QSysInfo::machineHostName().toStdString();
    info["prettyProductName"] = QSysInfo::prettyProductName().toStdString();
    info["size"] = size;
    info["v"] = fmt::format("{}-{}", appVersion, interiorVersion);
    // The replace handler substitutes invalid UTF-8 (e.g. in a host name) instead of throwing.
    return info.dump(4, ' ', false, json::error_handler_t::replace);
}

} // namespace

int LMHttp::feedback(const std::string &description, const std::vector<dadezo::UploadResp> &pictures,
                     const std::string &attachment, const std::string &qq, const std::string &mobile,
                     MsgHolder msg)
{
    // The description is always the first part. The optional fields below are left out when empty.
    httplib::MultipartFormDataItems items{field("desc", description)};
    // Only answers of stored pictures carry an address; the callers pass no others.
    for (const auto &picture : pictures)
        if (picture.data)
            items.push_back(field("img_url[]", picture.data->fullurl));
    if (!qq.empty())
        items.push_back(field("qq", qq));
    if (!mobile.empty())
        items.push_back(field("mobile", mobile));
    if (!attachment.empty())
        items.push_back(field("attach", attachment));
    // The device identity and the system report are sent with every feedback.
    items.push_back(field("macid", lmportal::deviceIdentity()));
    items.push_back(field("info", systemReport()));

    json answer;
    const std::string baseUrl = portalUrls().generalApi;
    // Captured by copy, so the job refers to none of this frame's locals. There is no cache key,
    // so the default empty key is passed.
    int result = lmportal::loopCall(answer, msg, [baseUrl, items](json &out, const MsgHolder &jobMsg) {
        return post(out, baseUrl, "/index/index/feedback/", items, jobMsg);
    });
    // parseRes already turned a "code" other than 1 into the result, so this point is reached with
    // code 1, an absent code, or a "status" of 1.
    if (result != 1)
        return result;
    try {
        if (!answer.is_object())
            throw json::type_error::create(306, std::string("cannot use value() with ") + answer.type_name(),
                                           &answer);
        // An absent code gives 0: an answer {"msg":"thanks"} passes the pipeline as 1 but returns
        // 0 here.
        const int code = codeOf(answer.value("code", json(0)));
        const std::string text = answer.value("msg", std::string("success"));
        result = code;
        // Unlike the other operations, the message is written on success too.
        if (msg)
            *msg = text;
    } catch (const std::exception &e) {
        // A non-numeric code or a non-string msg lands here with result 1, which becomes 900
        // unless the caller's holder already had text.
        printException(e.what(), result, msg, answer);
    }
    return result;
}
