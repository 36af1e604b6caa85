// AppBridge: properties, the worker pattern, answer texts, the update offer and the relay of the
// download manager's changes and of the library's removals.
#include "web/appbridge.h"

#include "app/dialogseams.h"
#include "app/signalmgr.h"
#include "download/downloadmgr.h"
#include "portal/portalurls.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <nlohmann/json.hpp>

AppBridge *appBridge = nullptr;

AppBridge::AppBridge(QObject *parent) : QObject(parent)
{
    appBridge = this;
    if (DownloadMgr *manager = DownloadMgr::instance()) {
        connect(manager, &DownloadMgr::taskStatusChanged, this, [this] { relayDownloadsChanged(); },
                Qt::QueuedConnection);
        connect(manager, &DownloadMgr::itemsChanged, this, [this] { relayDownloadsChanged(); },
                Qt::QueuedConnection);
        connect(manager, &DownloadMgr::itemAdded, this, [this] { relayDownloadsChanged(); },
                Qt::QueuedConnection);
    }
    // The page reads its installed sets again on downloadsChanged: a game removed anywhere (the
    // library tidy, a widget card) must stop showing as installed there too.
    if (signalMgr)
        connect(signalMgr, &SignalMgr::gameRemoved, this, &AppBridge::relayRemoval);
}

AppBridge::~AppBridge()
{
    if (appBridge == this)
        appBridge = nullptr;
}

QString AppBridge::imageBaseUrl() const
{
    return QString::fromStdString(portalUrls().imageHost);
}

QString AppBridge::theme() const
{
    return effectiveTheme();
}

int AppBridge::lang() const
{
    return appConfig ? appConfig->Lang : 1;
}

QString AppBridge::effectiveTheme()
{
    if (!appConfig)
        return QStringLiteral("dark");
    switch (appConfig->Theme) {
    case 1: return QStringLiteral("light");
    case 0: return LmUtil::systemLooksDark() ? QStringLiteral("dark") : QStringLiteral("light");
    default: return QStringLiteral("dark");
    }
}

void AppBridge::runWorker(std::function<Answer()> work)
{
    QPointer<AppBridge> self(this);
    QThreadPool *pool = programThreadPool ? programThreadPool : QThreadPool::globalInstance();
    pool->start(
        [self, work = std::move(work)] {
            Answer answer = work();
            // First guard, on the pool thread: a bridge already gone gets nothing queued.
            if (self.isNull() || !answer)
                return;
            // The call goes to the application object, which outlives the bridge; the second
            // guard runs on the GUI thread, where the bridge is destroyed.
            QMetaObject::invokeMethod(
                qApp,
                [self, answer = std::move(answer)] {
                    if (self)
                        answer(*self);
                },
                Qt::QueuedConnection);
        },
        0);
}

QString AppBridge::localizedText(const char *chinese, const char *english)
{
    const bool englishText = appConfig && appConfig->Lang == 2;
    return QString::fromUtf8(englishText ? english : chinese);
}

void AppBridge::relayDownloadsChanged()
{
    emit downloadsChanged();
}

void AppBridge::relayRemoval()
{
    if (removalRelayPending)
        return;
    removalRelayPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            removalRelayPending = false;
            relayDownloadsChanged();
        },
        Qt::QueuedConnection);
}

QString AppBridge::updateInfoJson(const dadezo::UpdateInfo &info, bool forced)
{
    nlohmann::json j;
    j["description"] = info.description;
    j["downloadurl"] = info.downloadurl;
    j["forced"] = forced;
    j["pubdate"] = info.pubdate ? nlohmann::json(*info.pubdate) : nlohmann::json(nullptr);
    j["version"] = info.version;
    return QString::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void AppBridge::offerUpdate(const dadezo::UpdateInfo &info, bool forced)
{
    lastUpdateInfo = info;
    emit updateAvailable(updateInfoJson(info, forced));
}

bool AppBridge::offerNewVersion(const dadezo::UpdateInfo &info, bool forced)
{
    if (appBridge) {
        appBridge->offerUpdate(info, forced);
        return true;
    }
    return AppDialogs::offerUpdate(info);
}

void AppBridge::registerUpdateOffer()
{
    LmUtil::setUpdateOffer(
        [](const dadezo::UpdateInfo &info, bool force, QObject *) { return offerNewVersion(info, force); });
}
