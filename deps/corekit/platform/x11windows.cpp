// The X11 side of foreignwindows.h: windows found through the window manager's client list and
// _NET_WM_PID, changed through EWMH requests, keys typed through the XTest extension.

#include "corekit/platform/foreignwindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace corekit::platform {

namespace {

// Xlib's default error handler ends the process; a window that vanishes between two calls is an
// ordinary event here, so errors are only noted and checked after each request.
std::atomic<bool> g_xError{false};

int noteXError(Display *, XErrorEvent *)
{
    g_xError = true;
    return 0;
}

constexpr long kIconicState = 3;

class X11Windows final : public ForeignWindows
{
public:
    explicit X11Windows(Display *display) : m_display(display), m_root(DefaultRootWindow(display))
    {
        XSetErrorHandler(noteXError);
        auto atom = [display](const char *name) { return XInternAtom(display, name, False); };
        m_pid = atom("_NET_WM_PID");
        m_clientList = atom("_NET_CLIENT_LIST");
        m_clientListStacking = atom("_NET_CLIENT_LIST_STACKING");
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
        m_state = atom("_NET_WM_STATE");
        m_stateHidden = atom("_NET_WM_STATE_HIDDEN");
        m_stateFullScreen = atom("_NET_WM_STATE_FULLSCREEN");
        m_wmState = atom("WM_STATE");
        m_wmProtocols = atom("WM_PROTOCOLS");
        m_deleteWindow = atom("WM_DELETE_WINDOW");
        m_netName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        m_wmCheck = atom("_NET_SUPPORTING_WM_CHECK");
        int event = 0, error = 0, major = 0, minor = 0;
        m_haveXTest = XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    ~X11Windows() override { XCloseDisplay(m_display); }

    bool available() const override { return true; }

    std::vector<WindowId> topLevelWindows() override
    {
        std::lock_guard lock(m_mutex);
        // Front to back, as the window system stacks them.
        std::vector<unsigned long> list = longs(m_root, m_clientListStacking);
        if (list.empty())
            list = longs(m_root, m_clientList);
        if (list.empty())
            list = rootChildren();
        return {list.rbegin(), list.rend()};
    }

    bool exists(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        XWindowAttributes attributes;
        return attributesOf(window, attributes);
    }

    int processId(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        const std::vector<unsigned long> pid = longs(window, m_pid);
        return pid.empty() ? 0 : static_cast<int>(pid.front());
    }

    bool isVisible(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        XWindowAttributes attributes;
        if (!attributesOf(window, attributes))
            return false;
        return attributes.map_state == IsViewable || minimized(window);
    }

    bool isMinimized(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        return minimized(window);
    }

    WindowId owner(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        Window owner = 0;
        const Status ok = XGetTransientForHint(m_display, window, &owner);
        return settled() && ok ? owner : 0;
    }

    std::string title(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        std::string name = bytes(window, m_netName, m_utf8);
        if (name.empty()) {
            char *legacy = nullptr;
            if (XFetchName(m_display, window, &legacy) && legacy != nullptr) {
                name = legacy;
                XFree(legacy);
            }
            settled();
        }
        return name;
    }

    std::string className(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        XClassHint hint{nullptr, nullptr};
        std::string name;
        if (XGetClassHint(m_display, window, &hint)) {
            if (hint.res_class != nullptr)
                name = hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        settled();
        return name;
    }

    std::optional<WindowRect> clientRect(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        XWindowAttributes attributes;
        if (!attributesOf(window, attributes))
            return std::nullopt;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, window, m_root, 0, 0, &x, &y, &child);
        if (!settled())
            return std::nullopt;
        return WindowRect{x, y, attributes.width, attributes.height};
    }

    WindowId activeWindow() override
    {
        std::lock_guard lock(m_mutex);
        if (hasWindowManager()) {
            const std::vector<unsigned long> active = longs(m_root, m_activeWindow);
            return active.empty() ? 0 : active.front();
        }
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            return 0;
        return topLevelOf(focus);
    }

    bool activate(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        if (hasWindowManager()) {
            sendToRoot(window, m_activeWindow, {2, CurrentTime, 0, 0});
        } else {
            XRaiseWindow(m_display, window);
            XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        }
        return settled();
    }

    bool requestClose(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        Atom *protocols = nullptr;
        int count = 0;
        bool supported = false;
        if (XGetWMProtocols(m_display, window, &protocols, &count)) {
            supported = std::find(protocols, protocols + count, m_deleteWindow) != protocols + count;
            XFree(protocols);
        }
        if (!settled() || !supported)
            return false;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_wmProtocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(m_deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        return settled();
    }

    bool setFullScreen(WindowId window, bool on) override
    {
        std::lock_guard lock(m_mutex);
        if (!hasWindowManager())
            return false;
        sendToRoot(window, m_state, {on ? 1L : 0L, static_cast<long>(m_stateFullScreen), 0, 1});
        return settled();
    }

    bool setOwner(WindowId window, WindowId owner) override
    {
        std::lock_guard lock(m_mutex);
        XSetTransientForHint(m_display, window, owner);
        return settled();
    }

    bool sendKey(WindowKey key) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_haveXTest)
            return false;
        const KeySym symbol = key == WindowKey::Tab ? XK_Tab : NoSymbol;
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (code == 0)
            return false;
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        return settled();
    }

    std::optional<WindowImage> capture(WindowId window) override
    {
        std::lock_guard lock(m_mutex);
        XWindowAttributes attributes;
        if (!attributesOf(window, attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        XImage *image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!settled() || image == nullptr) {
            if (image != nullptr)
                XDestroyImage(image);
            return std::nullopt;
        }
        WindowImage out{image->width, image->height, {}};
        out.pixels.reserve(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                out.pixels.push_back(0xFF000000u | channel(pixel, image->red_mask) << 16 |
                                     channel(pixel, image->green_mask) << 8 | channel(pixel, image->blue_mask));
            }
        }
        XDestroyImage(image);
        return out;
    }

private:
    // The 8-bit value of one colour channel of a true-colour pixel.
    static std::uint32_t channel(unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const unsigned long top = mask >> shift;
        return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / top);
    }

    // True when no X error happened since the last check (waits for the server's answers).
    bool settled()
    {
        XSync(m_display, False);
        return !g_xError.exchange(false);
    }

    bool attributesOf(WindowId window, XWindowAttributes &attributes)
    {
        if (window == 0)
            return false;
        const Status ok = XGetWindowAttributes(m_display, window, &attributes);
        return settled() && ok;
    }

    bool hasWindowManager() { return !longs(m_root, m_wmCheck).empty(); }

    bool minimized(WindowId window)
    {
        const std::vector<unsigned long> state = longs(window, m_wmState);
        if (!state.empty() && static_cast<long>(state.front()) == kIconicState)
            return true;
        const std::vector<unsigned long> netState = longs(window, m_state);
        return std::find(netState.begin(), netState.end(), m_stateHidden) != netState.end();
    }

    // A 32-bit property as Xlib hands it out (one long per item).
    std::vector<unsigned long> longs(WindowId window, Atom property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::vector<unsigned long> out;
        const int status = XGetWindowProperty(m_display, window, property, 0, 4096, False, AnyPropertyType, &type,
                                              &format, &count, &after, &data);
        if (settled() && status == Success && data != nullptr && format == 32) {
            const auto *items = reinterpret_cast<const unsigned long *>(data);
            out.assign(items, items + count);
        }
        if (data != nullptr)
            XFree(data);
        return out;
    }

    std::string bytes(WindowId window, Atom property, Atom type)
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::string out;
        const int status = XGetWindowProperty(m_display, window, property, 0, 1024, False, type, &actual, &format,
                                              &count, &after, &data);
        if (settled() && status == Success && data != nullptr && format == 8)
            out.assign(reinterpret_cast<const char *>(data), count);
        if (data != nullptr)
            XFree(data);
        return out;
    }

    std::vector<unsigned long> rootChildren()
    {
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        std::vector<unsigned long> out;
        if (XQueryTree(m_display, m_root, &root, &parent, &children, &count) && settled()) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (attributesOf(children[i], attributes) && !attributes.override_redirect &&
                    attributes.c_class == InputOutput)
                    out.push_back(children[i]);
            }
        }
        if (children != nullptr)
            XFree(children);
        return out;
    }

    // The child of the root window that holds window.
    WindowId topLevelOf(Window window)
    {
        for (;;) {
            Window root = 0, parent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            const Status ok = XQueryTree(m_display, window, &root, &parent, &children, &count);
            if (children != nullptr)
                XFree(children);
            if (!settled() || !ok)
                return 0;
            if (parent == root || parent == 0)
                return window;
            window = parent;
        }
    }

    void sendToRoot(WindowId window, Atom message, std::initializer_list<long> data)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = message;
        event.xclient.format = 32;
        int i = 0;
        for (long value : data)
            event.xclient.data.l[i++] = value;
        XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    std::mutex m_mutex;
    Display *m_display;
    Window m_root;
    Atom m_pid, m_clientList, m_clientListStacking, m_activeWindow, m_state, m_stateHidden, m_stateFullScreen;
    Atom m_wmState, m_wmProtocols, m_deleteWindow, m_netName, m_utf8, m_wmCheck;
    bool m_haveXTest = false;
};

} // namespace

std::shared_ptr<ForeignWindows> openX11Windows()
{
    const char *name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return nullptr;
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    return std::make_shared<X11Windows>(display);
}

} // namespace corekit::platform
