#pragma once
// WebPage: the widget that shows the program's web page. It holds a browser view, publishes one
// object to the page on a web channel under a name, injects the channel's script library before
// any page script runs, and loads the page at a start route ("#/" + route).
//
// The page is the compiled-in "qrc:/web/index.html" unless a development copy is named: LM_WEB_URL
// (an http(s) address on this machine, such as a development server) or LM_WEB_DIST (a folder
// holding index.html). The view stays on its start document: a main-frame navigation to any
// other document is refused (routes after "#" are free); external addresses go through the
// bridge's openUrl. The page's tool tips (its elements' titles) show as the native ones do:
// as written, their lines broken to stay within the screen (ui/widgets/plaintext.h). GUI thread
// only.

#include <QString>
#include <QUrl>
#include <QWidget>

class QObject;
class QWebChannel;
class QWebEngineView;

class WebPage : public QWidget
{
    Q_OBJECT
public:
    // Makes the view and the channel, takes object as its child and registers it under name
    // (nothing is registered for a null object), then loads the page at route.
    WebPage(const QString &name, QObject *object, const QString &route, QWidget *parent = nullptr);
    ~WebPage() override;

    // The page's address without the route: LM_WEB_URL when it is an http(s) address of this
    // machine, else LM_WEB_DIST's index.html when that file exists, else "qrc:/web/index.html".
    static QString resolveBaseUrl();
    // The address loaded for a route: the base, then "#/" and the route when it is not empty.
    static QString startUrl(const QString &route);

    QWebEngineView *view = nullptr;
    QWebChannel *channel = nullptr;
    QObject *object = nullptr;
    QString route;

private:
    void injectWebChannelJs();
};
