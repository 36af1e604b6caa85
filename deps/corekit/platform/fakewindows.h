#pragma once

// An in-memory ForeignWindows for tests: windows are plain records the test adds, changes and
// removes; requests (activate, close, keys, owners) are recorded. Every member takes one lock,
// so a test thread may change windows while an adapter thread looks for them.

#include "corekit/platform/foreignwindows.h"

#include <functional>
#include <map>
#include <mutex>

namespace corekit::platform {

class FakeForeignWindows final : public ForeignWindows
{
public:
    struct Window
    {
        WindowId id = 0; // 0: the next free id is given
        int pid = 0;
        std::string title;
        std::string className;
        WindowRect rect;
        bool visible = true;
        bool minimized = false;
        WindowId owner = 0;
        bool fullScreen = false;
    };

    // Adds the window in front of the others (first in topLevelWindows) and gives its id.
    WindowId add(Window window);
    void remove(WindowId id);
    // Changes the window in place; false when there is no such window.
    bool update(WindowId id, const std::function<void(Window &)> &change);
    std::optional<Window> get(WindowId id) const;
    void setActive(WindowId id);

    // Called at the start of every topLevelWindows(), so a test can make windows appear while
    // an adapter is looking for them.
    void setOnEnumerate(std::function<void()> hook);

    std::vector<WindowId> activations() const;
    std::vector<WindowId> closeRequests() const;
    std::vector<WindowKey> keysSent() const;
    // The owner given to window through setOwner; 0 when none.
    WindowId ownerSetFor(WindowId window) const;

    bool available() const override { return true; }
    std::vector<WindowId> topLevelWindows() override;
    bool exists(WindowId window) override;
    int processId(WindowId window) override;
    bool isVisible(WindowId window) override;
    bool isMinimized(WindowId window) override;
    WindowId owner(WindowId window) override;
    std::string title(WindowId window) override;
    std::string className(WindowId window) override;
    std::optional<WindowRect> clientRect(WindowId window) override;
    WindowId activeWindow() override;
    bool activate(WindowId window) override;
    bool requestClose(WindowId window) override;
    bool setFullScreen(WindowId window, bool on) override;
    bool setOwner(WindowId window, WindowId owner) override;
    bool sendKey(WindowKey key) override;
    // A picture of the window's size filled with one colour.
    std::optional<WindowImage> capture(WindowId window) override;

private:
    const Window *find(WindowId id) const;

    mutable std::recursive_mutex m_mutex;
    std::vector<Window> m_windows; // front first
    WindowId m_nextId = 1000;
    WindowId m_active = 0;
    std::function<void()> m_onEnumerate;
    std::vector<WindowId> m_activations;
    std::vector<WindowId> m_closeRequests;
    std::vector<WindowKey> m_keys;
    std::map<WindowId, WindowId> m_ownersSet;
};

} // namespace corekit::platform
