/*
 * Simulates the foreign-window interface in memory for tests. It holds a list of windows, the
 * active window, and logs of activation, close, owner and key requests. Tests add, change and
 * remove windows and read the logs. The code under test calls the query and action methods, which
 * answer from the list and record what was asked. Every public method takes the one mutex, and
 * find() relies on the caller holding it.
 */
#include "corekit/platform/fakewindows.h"

#include <algorithm>

namespace corekit::platform {

WindowId FakeForeignWindows::add(Window window)
{
    std::lock_guard lock(m_mutex);
    // An id of 0 asks for a fresh one from m_nextId; a given id is kept as it is.
    if (window.id == 0)
        window.id = m_nextId++;
    // Inserted at the front, so topLevelWindows() lists the newest window first.
    m_windows.insert(m_windows.begin(), window);
    return window.id;
}

void FakeForeignWindows::remove(WindowId id)
{
    std::lock_guard lock(m_mutex);
    // Removes every window with that id, and clears the active window if it was this one.
    std::erase_if(m_windows, [id](const Window &w) { return w.id == id; });
    if (m_active == id)
        m_active = 0;
}

bool FakeForeignWindows::update(WindowId id, const std::function<void(Window &)> &change)
{
    std::lock_guard lock(m_mutex);
    for (Window &window : m_windows) {
        if (window.id == id) {
            // change runs with the mutex held, so it must not call other members of this object,
            // which lock the same non-recursive mutex.
            change(window);
            return true;
        }
    }
    return false;
}

// Takes no lock, because every caller already holds m_mutex. When an id is repeated, the first
// match is the most recently added window.
const FakeForeignWindows::Window *FakeForeignWindows::find(WindowId id) const
{
    for (const Window &window : m_windows) {
        if (window.id == id)
            return &window;
    }
    return nullptr;
}

std::optional<FakeForeignWindows::Window> FakeForeignWindows::get(WindowId id) const
{
    std::lock_guard lock(m_mutex);
    const Window *window = find(id);
    return window ? std::optional<Window>(*window) : std::nullopt;
}

void FakeForeignWindows::setActive(WindowId id)
{
    std::lock_guard lock(m_mutex);
    m_active = id;
}

void FakeForeignWindows::setOnEnumerate(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_onEnumerate = std::move(hook);
}

std::vector<WindowId> FakeForeignWindows::activations() const
{
    std::lock_guard lock(m_mutex);
    return m_activations;
}

std::vector<WindowId> FakeForeignWindows::closeRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_closeRequests;
}

std::vector<WindowKey> FakeForeignWindows::keysSent() const
{
    std::lock_guard lock(m_mutex);
    return m_keys;
}

WindowId FakeForeignWindows::ownerSetFor(WindowId window) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_ownersSet.find(window);
    return it == m_ownersSet.end() ? 0 : it->second;
}

std::vector<WindowId> FakeForeignWindows::topLevelWindows()
{
    std::lock_guard lock(m_mutex);
    // The hook runs under the mutex before the list is read. It may change outside state, but it
    // must not call members of this object that lock.
    if (m_onEnumerate)
        m_onEnumerate();
    std::vector<WindowId> ids;
    for (const Window &window : m_windows)
        ids.push_back(window.id);
    return ids;
}

bool FakeForeignWindows::exists(WindowId window)
{
    std::lock_guard lock(m_mutex);
    return find(window) != nullptr;
}

int FakeForeignWindows::processId(WindowId window)
{
    std::lock_guard lock(m_mutex);
    const Window *w = find(window);
    return w ? w->pid : 0;
}

bool FakeForeignWindows::isVisible(WindowId window)
{
    std::lock_guard lock(m_mutex);
    const Window *w = find(window);
    // A minimised window counts as visible even when its visible flag is false.
    return w && (w->visible || w->minimized);
}

bool FakeForeignWindows::isMinimized(WindowId window)
{
    std::lock_guard lock(m_mutex);
    const Window *w = find(window);
    return w && w->minimized;
}

WindowId FakeForeignWindows::owner(WindowId window)
{
    std::lock_guard lock(m_mutex);
    const Window *w = find(window);
    return w ? w->owner : 0;
}

std::string FakeForeignWindows::title(WindowId window)
{
    std::lock_guard lock(m_mutex);
    const Window *w = find(window);
    return w ? w->title : std::string();
}

std::string FakeForeignWindows::className(WindowId window)
{
    std::lock_guard lock(m_mutex);
    const Window *w = find(window);
    return w ? w->className : std::string();
}

std::optional<WindowRect> FakeForeignWindows::clientRect(WindowId window)
{
    std::lock_guard lock(m_mutex);
    const Window *w = find(window);
    return w ? std::optional<WindowRect>(w->rect) : std::nullopt;
}

WindowId FakeForeignWindows::activeWindow()
{
    std::lock_guard lock(m_mutex);
    return m_active;
}

bool FakeForeignWindows::activate(WindowId window)
{
    std::lock_guard lock(m_mutex);
    // Every attempt is logged, unknown ids included, but only a known window becomes active.
    m_activations.push_back(window);
    if (find(window) == nullptr)
        return false;
    m_active = window;
    return true;
}

bool FakeForeignWindows::requestClose(WindowId window)
{
    std::lock_guard lock(m_mutex);
    // The request is logged and answered, but the window stays in the list.
    m_closeRequests.push_back(window);
    return find(window) != nullptr;
}

bool FakeForeignWindows::setFullScreen(WindowId window, bool on)
{
    // Goes through update(), so it gives false for an unknown id.
    return update(window, [on](Window &w) { w.fullScreen = on; });
}

bool FakeForeignWindows::setOwner(WindowId window, WindowId owner)
{
    std::lock_guard lock(m_mutex);
    // Recorded for ownerSetFor() only. The window's own owner field, which owner() reports, does
    // not change.
    m_ownersSet[window] = owner;
    return true;
}

bool FakeForeignWindows::sendKey(WindowKey key)
{
    std::lock_guard lock(m_mutex);
    m_keys.push_back(key);
    return true;
}

std::optional<WindowImage> FakeForeignWindows::capture(WindowId window)
{
    std::lock_guard lock(m_mutex);
    const Window *w = find(window);
    // A window with zero or negative width or height gives no image.
    if (w == nullptr || w->rect.width <= 0 || w->rect.height <= 0)
        return std::nullopt;
    WindowImage image{w->rect.width, w->rect.height, {}};
    // One pixel per point of the client rectangle, all in one fixed colour: a 4×3 window gives 12
    // pixels. Width and height are widened to size_t before multiplying.
    image.pixels.assign(static_cast<std::size_t>(w->rect.width) * static_cast<std::size_t>(w->rect.height),
                        0xFF336699u);
    return image;
}

} // namespace corekit::platform
