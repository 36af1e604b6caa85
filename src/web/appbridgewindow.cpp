// Window, system and gamepad slots: what a title bar does for a frameless window, addresses,
// the clipboard and the page's log lines. The window slots act on the main window through
// WindowControl and only log while there is none.
#include "web/appbridge.h"

#include "app/windowcontrol.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <spdlog/spdlog.h>

void AppBridge::openUrl(QString url)
{
    if (url.isEmpty())
        return;
    const QUrl address(url, QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    // Addresses reach this slot from portal data (banners, download sources): only web addresses
    // are handed to the system, never a file, a script or another program's scheme.
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty()) {
        SPDLOG_WARN("[web] openUrl refused: {}", url.toStdString());
        return;
    }
    QDesktopServices::openUrl(address);
}

void AppBridge::log(QString msg)
{
    SPDLOG_INFO("[web] {}", msg.toStdString());
}

void AppBridge::copyText(QString text)
{
    if (text.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void AppBridge::minimizeWindow()
{
    SPDLOG_INFO("[web] minimizeWindow");
    if (WindowControl *window = windowControl())
        window->minimizeWindow();
}

void AppBridge::toggleMaximizeWindow()
{
    SPDLOG_INFO("[web] toggleMaximizeWindow");
    WindowControl *window = windowControl();
    if (!window)
        return;
    const bool wasMaximized = window->isWindowMaximized();
    window->setWindowMaximized(!wasMaximized);
    emit maximizedChanged(!wasMaximized);
}

void AppBridge::closeWindow()
{
    SPDLOG_INFO("[web] closeWindow");
    if (WindowControl *window = windowControl())
        window->closeWindow();
}

void AppBridge::startWindowDrag()
{
    if (WindowControl *window = windowControl())
        window->startWindowDrag();
}

bool AppBridge::isMaximized()
{
    WindowControl *window = windowControl();
    return window && window->isWindowMaximized();
}

// The gamepad state for the page's gamepad view: its bodies come with the gamepad handlers;
// until then polling sends nothing.
void AppBridge::startGamepadPolling() {}
void AppBridge::stopGamepadPolling() {}
void AppBridge::setGamepadIndex(int) {}
