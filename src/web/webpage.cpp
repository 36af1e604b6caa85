#include "web/webpage.h"

#include "app/dialogseams.h"
#include "corekit/stringutil.h"
#include "ui/widgets/plaintext.h"
#include "web/appbridge.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <spdlog/spdlog.h>

namespace {

const QColor kBackground(20, 18, 27);

// The view's page: it stays on its start document.
class HostPage : public QWebEnginePage
{
public:
    HostPage(const QUrl &start, QObject *parent) : QWebEnginePage(parent), m_start(start.adjusted(QUrl::RemoveFragment)) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || url.adjusted(QUrl::RemoveFragment) == m_start)
            return true;
        SPDLOG_WARN("[WebPage] navigation refused: {}", url.toString().toStdString());
        return false;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        if (level == ErrorMessageLevel)
            SPDLOG_WARN("[web] {} ({}:{})", corekit::escapeControlCharacters(message.toStdString()),
                        corekit::escapeControlCharacters(source.toStdString()), line);
    }

    // The page's confirmation box (window.confirm) is the program's own message box, titled in
    // the user's language, with OK as the default answer as in the browser's box; closing it
    // answers no.
    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        const int pressed = AppDialogs::message(AppBridge::localizedText("提示", "Notice"), message,
                                                MessageIcon::Warning, MessageButton::Ok | MessageButton::Cancel,
                                                MessageButton::Ok);
        return pressed == MessageButton::Ok;
    }

private:
    QUrl m_start;
};

bool isLoopbackHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString WebPage::resolveBaseUrl()
{
    const QString devUrl = qEnvironmentVariable("LM_WEB_URL");
    if (!devUrl.isEmpty()) {
        if (isLoopbackHttp(QUrl(devUrl)))
            return devUrl;
        SPDLOG_WARN("[WebPage] LM_WEB_URL ignored: not an http(s) address on this machine: {}", devUrl.toStdString());
    }
    const QString dist = qEnvironmentVariable("LM_WEB_DIST");
    if (!dist.isEmpty()) {
        const QString index = QDir(dist).filePath(QStringLiteral("index.html"));
        if (QFileInfo(dist).isDir() && QFileInfo(index).isFile())
            return QUrl::fromLocalFile(QFileInfo(index).absoluteFilePath()).toString();
        SPDLOG_WARN("[WebPage] LM_WEB_DIST set but index.html not found: {}", index.toStdString());
    }
    return QStringLiteral("qrc:/web/index.html");
}

QString WebPage::startUrl(const QString &route)
{
    QString url = resolveBaseUrl();
    if (!route.isEmpty())
        url += QStringLiteral("#/") + route;
    return url;
}

WebPage::WebPage(const QString &name, QObject *object, const QString &route, QWidget *parent)
    : QWidget(parent), object(object), route(route)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const QString url = startUrl(route);
    view = new QWebEngineView(this);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // The engine sets the view's tool tip to the title under the mouse as the page wrote it
    // (portal text among them): shown as written and within the screen, as every native tip.
    showToolTipAsPlainText(view);
    view->setPage(new HostPage(QUrl(url), view));
    // The permissive settings the page relies on, for this page only (not the whole profile).
    QWebEngineSettings *settings = view->page()->settings();
    for (const auto attribute : {QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                 QWebEngineSettings::LocalContentCanAccessFileUrls,
                                 QWebEngineSettings::AllowRunningInsecureContent,
                                 QWebEngineSettings::JavascriptEnabled, QWebEngineSettings::AutoLoadImages})
        settings->setAttribute(attribute, true);
    layout->addWidget(view);
    // Only the view itself: the engine's own boxes are its children and keep the theme's
    // colours, or their text would be unreadable on this background.
    view->setStyleSheet(QStringLiteral("QWebEngineView { background:#14121b }"));
    view->page()->setBackgroundColor(kBackground);

    if (object)
        object->setParent(this);
    injectWebChannelJs();
    channel = new QWebChannel(this);
    if (object)
        channel->registerObject(name, object);
    view->page()->setWebChannel(channel, QWebEngineScript::MainWorld);

    SPDLOG_INFO("[WebPage] load url: {}", url.toStdString());
    view->load(QUrl(url));
}

WebPage::~WebPage() = default;

void WebPage::injectWebChannelJs()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        SPDLOG_WARN("[WebPage] qwebchannel.js resource not found, web bridge will be unavailable");
        return;
    }
    const QString source = QString::fromUtf8(file.readAll());
    file.close();
    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel.js"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    view->page()->scripts().insert(script);
}
