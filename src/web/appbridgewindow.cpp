// Window, system and gamepad slots: what a title bar does for a frameless window, addresses,
// the clipboard and the page's log lines. The window slots act on the main window through
// WindowControl and only log while there is none. The gamepad state comes from the program's pad
// backend (corekit/platform/gamepad.h) at every tick of the polling timer.
#include "web/appbridge.h"

#include "app/weburl.h"
#include "app/windowcontrol.h"
#include "corekit/platform/gamepad.h"
#include "corekit/stringutil.h"
#include "web/bridgejson.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <spdlog/spdlog.h>

void AppBridge::openUrl(QString url)
{
    if (url.isEmpty())
        return;
    // Addresses reach this slot from portal data (banners, download sources): only web addresses
    // are handed to the system, never a file, a script or another program's scheme.
    const QUrl address = webUrl(url);
    if (!address.isValid()) {
        SPDLOG_WARN("[web] openUrl refused: {}", corekit::escapeControlCharacters(url.toStdString()));
        return;
    }
    QDesktopServices::openUrl(address);
}

void AppBridge::log(QString msg)
{
    // One line per call, whatever the text holds.
    SPDLOG_INFO("[web] {}", corekit::escapeControlCharacters(msg.toStdString()));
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

void AppBridge::startGamepadPolling()
{
    if (!gamepadTimer) {
        gamepadTimer = new QTimer(this);
        connect(gamepadTimer, &QTimer::timeout, this, &AppBridge::emitGamepadState);
    }
    gamepadTimer->start(50);
}

void AppBridge::stopGamepadPolling()
{
    if (gamepadTimer)
        gamepadTimer->stop();
}

void AppBridge::setGamepadIndex(int index)
{
    selectedPad = index >= 0 && index <= 3 ? index : -1;
}

void AppBridge::emitGamepadState()
{
    namespace pf = corekit::platform;
    const std::shared_ptr<pf::GamepadBackend> backend = pf::gamepads();
    std::vector<int> pads;
    pf::PadState state;
    for (int slot = 0; slot < pf::GamepadBackend::kSlots; ++slot)
        if (backend->getState(slot, state))
            pads.push_back(slot);
    // The reported state is read again, so it is this moment's and not the listing's.
    int index = -1;
    if (selectedPad >= 0) {
        if (backend->getState(selectedPad, state))
            index = selectedPad;
    } else {
        for (int slot = 0; slot < pf::GamepadBackend::kSlots && index < 0; ++slot)
            if (backend->getState(slot, state))
                index = slot;
    }
    emit gamepadState(BridgeJson::text(BridgeJson::gamepadState(pads, selectedPad, index, state)));
}
