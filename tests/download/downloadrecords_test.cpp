/*
 * Checks the download manager's bookkeeping on hand-built values, with no transfer running: how a
 * task is summed up and which item names it, how game, emulator and component records become items
 * and where those are written, the order of items in a task, and how statuses are named and
 * counted as active.
 */
#include "db/rows.h"
#include "download/downloadmgr.h"
#include "portal/records.h"
#include "utils/apppaths.h"

#include <gtest/gtest.h>

namespace {

// Each size s becomes one address recorded as s bytes in total, s/2 downloaded and s/4 cached, so
// the sums expected below can be worked out by hand.
DownloadTaskItemPtr item(int32_t type, int32_t typeId, std::vector<int64_t> sizes = {})
{
    auto i = std::make_shared<tagDownloadTaskItem>();
    i->type = type;
    i->typeId = typeId;
    for (auto s : sizes)
        i->urls.push_back({"u", s, s / 2, s / 4});
    return i;
}

} // namespace

TEST(DownloadRecords, InfoSumsSizesAndNamesTheMainItem)
{
    // A game wins over components and emulators, the first of two emulators wins, an update wins
    // over a component, and no items give type and id 0.
    struct Case {
        std::vector<DownloadTaskItemPtr> items;
        int32_t itemType, typeId;
    } cases[] = {
        {{item(ITEM_MODULE, 5), item(ITEM_EMULATOR, 8), item(ITEM_GAME, 7)}, ITEM_GAME, 7},
        {{item(ITEM_MODULE, 5), item(ITEM_EMULATOR, 8), item(ITEM_EMULATOR, 9)}, ITEM_EMULATOR, 8},
        {{item(ITEM_UPDATE, 3), item(ITEM_MODULE, 5)}, ITEM_UPDATE, 3},
        {{}, 0, 0},
    };
    for (const auto &c : cases) {
        auto task = std::make_shared<DownloadTask>();
        task->items = c.items;
        const DownloadInfo info = DownloadMgr::makeInfo(task);
        EXPECT_EQ(info.itemType, c.itemType);
        EXPECT_EQ(info.typeId, c.typeId);
    }

    auto task = std::make_shared<DownloadTask>();
    task->name = "Game";
    task->items = {item(ITEM_GAME, 1, {400, 600}), item(ITEM_EMULATOR, 2, {1000})};
    task->items[0]->finished = true; // finished items still count
    DownloadInfo info = DownloadMgr::makeInfo(task);
    EXPECT_EQ(info.title, "Game"); // an empty title shows the name
    EXPECT_EQ(info.totalSize, 2000);
    EXPECT_EQ(info.downloadSize, 200 + 300 + 500);
    EXPECT_EQ(info.cacheSize, 100 + 150 + 250);
    // The expected 75 matches 1000 downloaded plus 500 cached out of 2000.
    EXPECT_EQ(info.progress(), 75);
    // Only the first item's addresses count: 400 + 600.
    EXPECT_EQ(DownloadMgr::sumItemSize(*task->items[0]), 1000);
    EXPECT_EQ(DownloadInfo{}.progress(), 0); // nothing known yet: no division by zero
}

TEST(DownloadRecords, ItemsOfGamesEmulatorsAndComponents)
{
    setDataFolderPaths("/data");
    for (int32_t platform : {119, 120, 121, 122, 123, 129, 133, 138, 140, 142, 146}) {
        db::Game game;
        game.id = 1000123;
        game.emu_type = platform;
        game.save_menu = "/roms/x/1000123";
        const auto i = DownloadMgr::makeGameItem(game);
        // Only these six platforms expect the archive unpacked; the other five keep it as is.
        const bool extracts = platform == 119 || platform == 129 || platform == 133 || platform == 138 ||
                              platform == 140 || platform == 142;
        EXPECT_EQ(i->extract, extracts) << platform;
        EXPECT_EQ(i->id, 1000123);
        EXPECT_EQ(i->saveMenu, "/roms/x/1000123");
        // A game item starts with no addresses; setGameDownloadUrl fills them in later.
        EXPECT_TRUE(i->urls.empty());
    }

    db::Emulator emulator;
    emulator.id = 77;
    emulator.emu_type = 129;
    emulator.name = "PPSSPP";
    emulator.download_url = "http://e/ppsspp.zip";
    auto e = DownloadMgr::makeEmulatorItem(emulator);
    // The item id is 1000 plus the platform type, 1000 + 129 = 1129, while typeId keeps the
    // emulator's own id.
    EXPECT_EQ(e->id, 1129);
    EXPECT_EQ(e->typeId, 77);
    EXPECT_EQ(e->fileName, "PPSSPP.zip");
    EXPECT_EQ(e->saveMenu, "/data/Emulator/PSP/PPSSPP");
    ASSERT_EQ(e->urls.size(), 1u);
    EXPECT_EQ(e->urls[0].url, "http://e/ppsspp.zip");
    // Mapping back from an emulator item id gives the platform, 129, not the emulator id 77.
    EXPECT_EQ(DownloadMgr::itemTypeId(ITEM_EMULATOR, e->id), 129);
    emulator.name = "../evil"; // a portal name that is no plain folder name gives no place to write
    e = DownloadMgr::makeEmulatorItem(emulator);
    EXPECT_TRUE(e->saveMenu.empty());
    EXPECT_TRUE(e->fileName.empty());

    // A component keeps the last address segment as its file name and is unpacked only when that
    // name ends in lowercase .zip; backslashes with .. give no name.
    struct ModuleCase {
        const char *url, *fileName;
        bool extract;
    } modules[] = {
        {"http://m/dx9.zip", "dx9.zip", true},
        {"http://m/DX9.ZIP", "DX9.ZIP", false},
        {"http://m/vc_redist.x64.exe", "vc_redist.x64.exe", false},
        {"http://m/a\\..\\b.exe", "", false},
    };
    for (const auto &c : modules) {
        dadezo::ModuleInfo m;
        m.id = 42;
        m.url = c.url;
        const auto i = DownloadMgr::makeModuleItem(m);
        // Component ids are offset by 10000, and itemTypeId takes the offset off again; game and
        // update ids pass through unchanged.
        EXPECT_EQ(i->id, 10042);
        EXPECT_EQ(DownloadMgr::itemTypeId(i->type, i->id), 42);
        EXPECT_EQ(i->saveMenu, "/data/tmp");
        EXPECT_EQ(i->fileName, c.fileName) << c.url;
        EXPECT_EQ(i->extract, c.extract) << c.url;
    }
    EXPECT_EQ(DownloadMgr::itemTypeId(ITEM_GAME, 1000123), 1000123);
    EXPECT_EQ(DownloadMgr::itemTypeId(ITEM_UPDATE, 1), 1);
}

TEST(DownloadRecords, ItemOrderIsEmulatorGameComponentOther)
{
    DownloadTask task;
    task.items = {item(ITEM_MODULE, 1), item(ITEM_UPDATE, 2), item(ITEM_GAME, 3), item(ITEM_MODULE, 4),
                  item(ITEM_EMULATOR, 5)};
    // Emulators come first, then games, then components in their original order (1 before 4), then
    // everything else.
    DownloadMgr::sortItems(task);
    std::vector<int32_t> ids;
    for (const auto &i : task.items)
        ids.push_back(i->typeId);
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 3, 1, 4, 2}));
}

TEST(DownloadRecords, StatusNamesAndActiveStates)
{
    EXPECT_STREQ(statusName(UNZIPING), "UNZIPING");
    EXPECT_STREQ(statusName(REMOVED), "REMOVED");
    EXPECT_STREQ(statusName(10), "UNKNOWN");
    // Among statuses 0 to 9, only 4, 6, 7 and 9 count as inactive.
    for (int32_t s = 0; s <= 9; ++s)
        EXPECT_EQ(isActiveStatus(s), s != 4 && s != 6 && s != 7 && s != 9) << s;
}
