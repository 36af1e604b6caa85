/*
 * A gtest base fixture, built on PortalTest, that points the program's global hooks at its own
 * members in SetUp: the handler, the thread pool, the toast presenter and the window control.
 * TearDown detaches those hooks again. Toasts are recorded into a vector that takeToasts drains
 * after delivering the GUI queue. Download tasks are read straight from the fixture's manager
 * under its mutex. FakeButton and FakeWindow record what the roads hand them, so tests can count
 * started tasks, window activations and busy overlays. emulatorRow and gameRow build library rows
 * whose folders lie under the fixture's temporary root.
 */
#pragma once
// The launch and download roads over a private library, a local portal and a download manager
// whose scheduler is off (tasks stay where the roads put them), with the toasts, dialogs, window
// and card button they use replaced by recorders.

#include "app/dialogseams.h"
#include "app/taskbutton.h"
#include "app/windowcontrol.h"
#include "downloadenv.h"
#include "eventwait.h"
#include "download/downloadmgr.h"
#include "logcapture.h"
#include "portaltest.h"
#include "utils/apputil2.h"
#include "utils/handler.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <functional>
#include <thread>

// One captured toast: the kind passed to the presenter and its text; the defaulted equality lets
// tests compare whole vectors of toasts.
struct Toast {
    int type;
    QString text;
    bool operator==(const Toast &) const = default;
};

// A card's progress button: records what the roads hand it; accepts like the widget does.
class FakeButton : public QObject, public TaskButton
{
public:
    explicit FakeButton(int state = kStateGet) : state(state) {}
    QObject *taskButtonObject() override { return this; }
    std::int64_t boundTaskId() const override { return taskId; }
    int buttonState() const override { return state; }
    // Every task handed over is recorded, even a refused one, so tests can count attempts; the
    // button refuses when refuse is set or a task is already bound; otherwise the task goes into
    // DownloadMgr::instance() as idle and its id becomes the bound id.
    bool start(const DownloadTaskPtr &task) override
    {
        started.push_back(task);
        if (refuse || taskId != 0)
            return false;
        task->status = IDLE;
        if (!DownloadMgr::instance()->insertTask(task))
            return false;
        taskId = task->id;
        return true;
    }
    int state;
    std::int64_t taskId = 0;
    bool refuse = false;
    std::vector<DownloadTaskPtr> started;
};

class FakeWindow : public WindowControl
{
public:
    void minimizeWindow() override {}
    void setWindowMaximized(bool) override {}
    void closeWindow() override {}
    void startWindowDrag() override {}
    bool isWindowMaximized() const override { return false; }
    void wakeWindow() override {}
    QObject *windowObject() override { return nullptr; }
    void activateMainWindow() override { ++activations; }
    // The returned handle holds a null pointer whose deleter only counts a removal, so
    // overlaysRemoved rises once the last copy of the handle is released.
    std::shared_ptr<void> showBusyOverlay(const QString &text = {}) override
    {
        ++overlays;
        overlayTexts.push_back(text);
        return std::shared_ptr<void>(nullptr, [this](void *) { ++overlaysRemoved; });
    }
    int activations = 0, overlays = 0, overlaysRemoved = 0;
    QStringList overlayTexts;
};

class RoadFixture : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // An empty root means the download environment could not be made, and the ASSERT then ends
        // SetUp.
        root = lmtest::makeDownloadEnv();
        ASSERT_FALSE(root.empty());
        // The rom folder lies under the temporary root, so every file a test writes stays inside
        // it.
        settings->update([this](AppSettings &s) {
            s.RomPath = (root / "roms").string();
            s.ControlMode = 2;
        });
        // The global handler, pool and window control point at this fixture's members until
        // TearDown clears them.
        handlerInstance = &handler;
        programThreadPool = &pool;
        AppUtil2::setToastPresenter(
            [this](int type, QObject *, const QString &text, int) { toasts.push_back({type, text}); });
        setWindowControl(&window);
        // Modules from an earlier test are dropped before the installed ones are loaded afresh.
        moduleList.clear();
        ModuleUtil::loadInstalled();
    }
    void TearDown() override
    {
        // The pool is drained before the hooks are detached, so a worker still running finds the
        // recorders in place; the wait's result is ignored.
        waitFor([this] { return pool.activeThreadCount() == 0; });
        setWindowControl(nullptr);
        // Choosers and tips a test installed are reset, so they cannot answer dialogs in the next
        // test.
        dialogSeams() = DialogSeams{};
        AppUtil2::setToastPresenter({});
        programThreadPool = nullptr;
        handlerInstance = nullptr;
        moduleList.clear();
        PortalTest::TearDown();
    }
    // Delivers the GUI thread's queue until done() holds; false after a generous limit.
    static bool waitFor(const std::function<bool()> &done) { return lmtest::waitUntil(done); }
    // The toasts shown so far (delivered first), then forgotten.
    std::vector<Toast> takeToasts()
    {
        // Toasts posted from worker threads arrive through the GUI queue, so the queue is
        // delivered before the vector is taken.
        QCoreApplication::processEvents();
        return std::exchange(toasts, {});
    }
    std::vector<DownloadTaskPtr> tasks()
    {
        // A copy is taken under the manager's mutex, so tests iterate it without holding the lock.
        std::lock_guard lock(mgr.taskMutex);
        return mgr.tasks;
    }
    static db::Emulator emulatorRow(int emuType, bool installed, std::vector<std::string> dependencies = {})
    {
        db::Emulator e;
        e.id = 9000 + emuType;
        e.name = "Emu" + std::to_string(emuType);
        e.emu_type = emuType;
        e.download_url = "http://files/emu" + std::to_string(emuType) + ".zip";
        // One executable name, the same name the launch tests copy the demo emulator to.
        e.executes = {"DemoEmu.exe"};
        e.installed = installed;
        e.dependencies = std::move(dependencies);
        return e;
    }
    db::Game gameRow(int64_t id, int emuType)
    {
        db::Game g;
        g.id = id;
        g.name = "Game " + std::to_string(id);
        g.emu_type = emuType;
        g.type = 1;
        g.icon = "/icons/" + std::to_string(id) + ".png";
        // Each game's folder is root/Games/roms/<id>, e.g. id 1000020 gives
        // root/Games/roms/1000020.
        g.save_menu = (root / "Games/roms" / std::to_string(id)).string();
        return g;
    }

    std::filesystem::path root;
    Handler handler;
    QThreadPool pool;
    DownloadMgr mgr; // no scheduler: nothing runs
    FakeWindow window;
    std::vector<Toast> toasts;
};
