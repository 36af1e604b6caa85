#pragma once

// Windows of other programs (the emulators): find a process's main window, read its state and
// place, bring it to the front, ask it to close, switch it to full screen, type a key into it and
// take a picture of it. Stands in for the Windows window functions (EnumWindows, FindWindowW,
// SetForegroundWindow, PostMessage WM_CLOSE, SendInput, ...).
//
// foreignWindows() gives the program-wide instance: the X11 one when an X display can be opened,
// otherwise an inert one whose available() is false and whose calls find and do nothing (Wayland
// without X, headless). Tests install a FakeForeignWindows with setForeignWindows().
//
// Threads: the instance may be used from any thread (the launch worker looks for windows while the
// GUI thread moves the MAME control bar); the X11 one serialises its calls on one lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corekit::platform {

// A top-level window; 0 is no window.
using WindowId = std::uint64_t;

// A rectangle in screen coordinates.
struct WindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect &) const = default;
};

// A picture of a window: width x height pixels, rows top to bottom, each 0xAARRGGBB.
struct WindowImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Keys that can be typed into a window.
enum class WindowKey { Tab };

class ForeignWindows
{
public:
    virtual ~ForeignWindows() = default;

    // False for the inert instance (no display): every call below finds or does nothing.
    virtual bool available() const = 0;

    // Top-level application windows in the window system's order.
    virtual std::vector<WindowId> topLevelWindows() = 0;
    virtual bool exists(WindowId window) = 0;
    // The process that owns the window; 0 when unknown.
    virtual int processId(WindowId window) = 0;
    // Shown on screen or minimised (a minimised window still counts as visible).
    virtual bool isVisible(WindowId window) = 0;
    virtual bool isMinimized(WindowId window) = 0;
    // The window this one belongs to (a dialog's or tool window's owner); 0 when none.
    virtual WindowId owner(WindowId window) = 0;
    virtual std::string title(WindowId window) = 0;
    // The window class (on X11 the class part of WM_CLASS).
    virtual std::string className(WindowId window) = 0;
    // The client area (the window without its frame) in screen coordinates.
    virtual std::optional<WindowRect> clientRect(WindowId window) = 0;

    // The window that has the keyboard focus; 0 when none.
    virtual WindowId activeWindow() = 0;
    // Brings the window to the front and gives it the focus.
    virtual bool activate(WindowId window) = 0;
    // Asks the window to close, as its close button would.
    virtual bool requestClose(WindowId window) = 0;
    // Switches the window to full screen on its monitor (true) or back to its earlier place.
    virtual bool setFullScreen(WindowId window, bool on) = 0;
    // Makes window belong to owner: it stays above it and goes with it.
    virtual bool setOwner(WindowId window, WindowId owner) = 0;
    // Types the key (press and release) into whatever has the focus.
    virtual bool sendKey(WindowKey key) = 0;
    // The window's current content; nothing when it cannot be read.
    virtual std::optional<WindowImage> capture(WindowId window) = 0;
};

// The first window of the process that is visible and has no owner; 0 when there is none.
WindowId findProcessWindow(ForeignWindows &windows, int pid);
// The first window of that class; 0 when there is none.
WindowId findWindowByClass(ForeignWindows &windows, std::string_view className);

// The program-wide instance, made at the first call. Never null.
std::shared_ptr<ForeignWindows> foreignWindows();
// Replaces the program-wide instance (tests); null brings back the default at the next call.
void setForeignWindows(std::shared_ptr<ForeignWindows> windows);

// The X11 instance; null when no display can be opened.
std::shared_ptr<ForeignWindows> openX11Windows();

} // namespace corekit::platform
