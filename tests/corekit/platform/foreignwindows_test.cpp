/*
 * Checks the window lookup helpers against an in-memory window list, then the default backend with
 * no display set. Last, a smoke test starts a throwaway X server and the demo emulator and drives
 * the emulator's real window. findProcessWindow and findWindowByClass work on any ForeignWindows,
 * fake or real. foreignWindows and setForeignWindows manage the process-wide instance. The X11
 * test sets DISPLAY before openX11Windows, because that call connects to the server.
 */
#include "corekit/platform/fakewindows.h"
#include "corekit/platform/foreignwindows.h"
#include "corekit/platform/process.h"

#include "tempenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corekit::platform;

namespace {

// Builds a fake window entry from the few fields the lookups read.
FakeForeignWindows::Window fakeWindow(int pid, std::string className, bool visible, bool minimized, WindowId owner)
{
    FakeForeignWindows::Window window;
    window.pid = pid;
    window.className = std::move(className);
    window.visible = visible;
    window.minimized = minimized;
    window.owner = owner;
    return window;
}

TEST(ForeignWindows, ProcessWindowIsTheFirstVisibleUnownedOne)
{
    FakeForeignWindows windows;
    // Added last = first in the window order.
    const WindowId other = windows.add(fakeWindow(7, "Other", true, false, 0));
    const WindowId hidden = windows.add(fakeWindow(42, "", false, false, 0));
    const WindowId minimised = windows.add(fakeWindow(42, "MAME", false, true, 0));
    const WindowId owned = windows.add(fakeWindow(42, "", true, false, minimised));
    ASSERT_NE(hidden, 0u);
    ASSERT_NE(owned, 0u);
    // Windows are searched newest first: owned has an owner and is skipped, then minimised is
    // taken even though it is not visible. A minimized window therefore counts, and hidden is
    // never reached.
    EXPECT_EQ(findProcessWindow(windows, 42), minimised);
    EXPECT_EQ(findProcessWindow(windows, 7), other);
    EXPECT_EQ(findProcessWindow(windows, 8), 0u);
    // Process id 0 never matches, not even the fake entries.
    EXPECT_EQ(findProcessWindow(windows, 0), 0u);
    EXPECT_EQ(findWindowByClass(windows, "MAME"), minimised);
    // Class names are compared case-sensitively.
    EXPECT_EQ(findWindowByClass(windows, "mame"), 0u);
}

TEST(ForeignWindows, WithoutDisplayNothingIsFound)
{
    unsetenv("DISPLAY");
    setForeignWindows(nullptr);
    const std::shared_ptr<ForeignWindows> windows = foreignWindows();
    // With no DISPLAY a backend object is still returned, so callers need no null check; every
    // call on it simply fails.
    EXPECT_FALSE(windows->available());
    EXPECT_EQ(findProcessWindow(*windows, getpid()), 0u);
    EXPECT_FALSE(windows->activate(1));
    EXPECT_FALSE(windows->sendKey(WindowKey::Tab));
    setForeignWindows(nullptr);
}

// Polls until the condition holds or the limit passes.
template <typename Condition>
bool eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20))
{
    // The condition is always tried at least once, then again every 50 ms until it holds or the
    // deadline has passed.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A real X server (Xvfb, no window manager) with the demo emulator's window on it.
TEST(ForeignWindows, X11SmokeWithDemoEmulator)
{
    const fs::path demo = fs::path(LM_BINARY_DIR) / "bin" / "demo-emulator";
    if (!fs::exists(demo) || !fs::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "needs Xvfb and the demo emulator";
    // The display number starts in 300..899, taken from the process id, and moves up past any
    // display whose socket already exists.
    int number = 300 + getpid() % 600;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    const std::string display = ":" + std::to_string(number);
    StartInfo xvfb;
    xvfb.program = "/usr/bin/Xvfb";
    xvfb.arguments = {display, "-nolisten", "tcp", "-screen", "0", "800x600x24"};
    std::shared_ptr<Process> server = Process::start(xvfb);
    ASSERT_TRUE(server);
    const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
    // The server is only usable once its socket file appears, so the test waits for that before
    // connecting.
    ASSERT_TRUE(eventually([&] { return fs::exists(socket); }));
    setenv("DISPLAY", display.c_str(), 1);
    std::shared_ptr<ForeignWindows> windows = openX11Windows();
    ASSERT_TRUE(windows);

    const fs::path dir = lmtest::makeTempDir();
    StartInfo start;
    start.program = demo;
    start.arguments = {"game.zip"};
    start.workingDir = dir;
    start.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display},
                         {"LM_DEMO_EMU_RECORD", (dir / "record.json").string()}};
    std::shared_ptr<Process> emulator = Process::start(start);
    ASSERT_TRUE(emulator);
    WindowId window = 0;
    // The emulator maps its window some time after starting, so the lookup is polled; the lambda
    // stores the id it found.
    ASSERT_TRUE(eventually([&] { return (window = findProcessWindow(*windows, emulator->pid())) != 0; }));
    EXPECT_EQ(windows->processId(window), emulator->pid());
    EXPECT_FALSE(windows->isMinimized(window));
    const std::optional<WindowRect> rect = windows->clientRect(window);
    ASSERT_TRUE(rect);
    EXPECT_GT(rect->width, 0);
    const std::optional<WindowImage> image = windows->capture(window);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, rect->width);
    EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width * image->height));
    EXPECT_TRUE(windows->activate(window));
    // Activation takes effect asynchronously, so the active window is polled rather than checked
    // once.
    EXPECT_TRUE(eventually([&] { return windows->activeWindow() == window; }));
    EXPECT_TRUE(windows->sendKey(WindowKey::Tab));
    EXPECT_TRUE(windows->requestClose(window));
    EXPECT_TRUE(emulator->wait(20000));
    EXPECT_FALSE(windows->exists(window) && windows->isVisible(window));
    // The window connection is dropped before the server is killed.
    windows.reset();
    server->kill();
    server->wait();
}

} // namespace
