/*
 * Keeps the program-wide ForeignWindows instance behind one mutex and provides the two window
 * searches built on the interface. foreignWindows() creates it at the first call: the X11 instance
 * when openX11Windows() gives one, else the inert class, so callers never get null.
 * setForeignWindows() swaps it, and null makes the next foreignWindows() call build the default
 * again. Both searches walk topLevelWindows() in the order the instance returns and stop at the
 * first match.
 */
#include "corekit/platform/foreignwindows.h"

#include <mutex>

namespace corekit::platform {

namespace {

// Used when there is no X display: finds no window and changes nothing.
class InertWindows final : public ForeignWindows
{
public:
    bool available() const override { return false; }
    std::vector<WindowId> topLevelWindows() override { return {}; }
    bool exists(WindowId) override { return false; }
    int processId(WindowId) override { return 0; }
    bool isVisible(WindowId) override { return false; }
    bool isMinimized(WindowId) override { return false; }
    WindowId owner(WindowId) override { return 0; }
    std::string title(WindowId) override { return {}; }
    std::string className(WindowId) override { return {}; }
    std::optional<WindowRect> clientRect(WindowId) override { return std::nullopt; }
    WindowId activeWindow() override { return 0; }
    bool activate(WindowId) override { return false; }
    bool requestClose(WindowId) override { return false; }
    bool setFullScreen(WindowId, bool) override { return false; }
    bool setOwner(WindowId, WindowId) override { return false; }
    bool sendKey(WindowKey) override { return false; }
    std::optional<WindowImage> capture(WindowId) override { return std::nullopt; }
};

std::mutex g_mutex;
std::shared_ptr<ForeignWindows> g_windows;

} // namespace

WindowId findProcessWindow(ForeignWindows &windows, int pid)
{
    // processId() gives 0 for an unknown owner (the inert instance always does), so without this
    // check a pid of 0 would match such windows.
    if (pid <= 0)
        return 0;
    for (WindowId window : windows.topLevelWindows()) {
        // Requiring no owner skips dialogs and tool windows, so the main window is found even when
        // a dialog comes earlier in the order.
        if (windows.processId(window) == pid && windows.isVisible(window) && windows.owner(window) == 0)
            return window;
    }
    return 0;
}

WindowId findWindowByClass(ForeignWindows &windows, std::string_view className)
{
    for (WindowId window : windows.topLevelWindows()) {
        if (windows.className(window) == className)
            return window;
    }
    return 0;
}

std::shared_ptr<ForeignWindows> foreignWindows()
{
    std::lock_guard lock(g_mutex);
    if (!g_windows) {
        g_windows = openX11Windows();
        if (!g_windows)
            g_windows = std::make_shared<InertWindows>();
    }
    // The shared_ptr is returned by value, so a caller keeps its instance alive even if
    // setForeignWindows() replaces it meanwhile.
    return g_windows;
}

void setForeignWindows(std::shared_ptr<ForeignWindows> windows)
{
    std::lock_guard lock(g_mutex);
    g_windows = std::move(windows);
}

} // namespace corekit::platform
