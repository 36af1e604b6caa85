// The page's emulator download and component installation reach the download roads only while
// the main window exists.
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "stubwindow.h"
#include "download/moduleutil.h"
#include "tempenv.h"
#include "utils/apppaths.h"
#include "web/appbridge.h"

#include <gtest/gtest.h>

#include <filesystem>

// Two rounds of the same requests: without a window control nothing reaches the manager, and with
// a stub window each request becomes one task.
TEST(AppBridge, EmulatorAndComponentRequestsQueueThroughTheWindowsRoads)
{
    const auto root = lmtest::makeTempDir("bridge");
    setDataFolderPaths((root / "data").string());
    std::filesystem::create_directories(tmpFolderPath);
    DbUtil::setDbPath((root / "lumora.db").string());
    ASSERT_TRUE(DbUtil::init());
    // The row id (9125) differs from its emu_type (125), so the typeId check below shows that the
    // task carries the row found by looking up type 125, not the type itself.
    db::Emulator emulator;
    emulator.id = 9125;
    emulator.name = "Emu";
    emulator.emu_type = 125;
    emulator.download_url = "http://files/emu.zip";
    ASSERT_TRUE(DbUtil::replace(emulator));
    dadezo::ModuleInfo module;
    module.id = 3;
    module.name = "Runtime";
    module.url = "http://files/runtime.exe";
    // moduleList is shared global state; it is cleared before the assertions so that a failing
    // assertion does not leave this module for later tests.
    moduleList = {module};

    // The manager must exist before the bridge calls, since the test reads its tasks directly.
    DownloadMgr mgr;
    AppBridge bridge;
    bridge.downloadEmulator(125);
    bridge.installModule(3);
    EXPECT_TRUE(mgr.tasks.empty()); // no main window: nothing

    StubWindow window;
    // The window control is reset to null right after the requests, so the global never points at
    // this stack object once the test's checks begin.
    setWindowControl(&window);
    bridge.downloadEmulator(125);
    bridge.installModule(3);
    setWindowControl(nullptr);
    moduleList.clear();
    // Tasks keep call order: the emulator request first, then the component.
    ASSERT_EQ(mgr.tasks.size(), 2u);
    EXPECT_EQ(mgr.tasks[0]->items.front()->type, ITEM_EMULATOR);
    EXPECT_EQ(mgr.tasks[0]->items.front()->typeId, 9125);
    EXPECT_EQ(mgr.tasks[1]->items.front()->type, ITEM_MODULE);
    EXPECT_EQ(mgr.tasks[1]->items.front()->typeId, 3);
}
