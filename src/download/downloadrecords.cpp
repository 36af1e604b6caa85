// Making tasks and items, and the snapshot of a task.

#include "download/downloadmgr.h"

#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "download/moduleutil.h"
#include "emulator/emulatorutil.h"
#include "portal/records.h"
#include "utils/apppaths.h"

#include <algorithm>

namespace {

// Game platforms whose archive is extracted after download by default; a game of any other
// platform gets extract false.
bool extractsByDefault(int32_t emuType)
{
    switch (emuType) {
    case 119: case 129: case 133: case 138: case 140: case 142:
        return true;
    default:
        return false;
    }
}

// Platforms whose archive is named by the portal; the stored row does not keep that name.
bool portalNamesArchive(int32_t emuType) { return emuType == 123 || emuType == 126 || emuType == 146; }

// Sort rank for sortItems, lower first. ITEM_UPDATE and unknown types share rank 3, and the stable
// sort keeps their relative order.
int itemRank(int32_t type)
{
    switch (type) {
    case ITEM_EMULATOR: return 0;
    case ITEM_GAME: return 1;
    case ITEM_MODULE: return 2;
    default: return 3;
    }
}

} // namespace

// No addresses, volume flag or MD5 are set here, and the game id is narrowed to 32 bits for both
// id and typeId. extract starts equal to extractDefault, so a later setting of addresses can start
// again from it.
DownloadTaskItemPtr DownloadMgr::makeGameItem(const db::Game &game)
{
    auto item = std::make_shared<tagDownloadTaskItem>();
    item->id = item->typeId = static_cast<int32_t>(game.id);
    item->type = ITEM_GAME;
    item->saveMenu = game.save_menu;
    item->fileName = GameUtil::getDownloadFileName(game);
    item->extract = item->extractDefault = extractsByDefault(game.emu_type);
    return item;
}

DownloadTaskItemPtr DownloadMgr::makeEmulatorItem(const db::Emulator &emulator)
{
    auto item = std::make_shared<tagDownloadTaskItem>();
    // The platform offsets the id: emu_type 5 gives item id 1005, while typeId keeps the emulator
    // row's id.
    item->id = static_cast<int32_t>(emulator.emu_type + 1000);
    item->type = ITEM_EMULATOR;
    item->typeId = static_cast<int32_t>(emulator.id);
    item->urls.push_back({emulator.download_url});
    // getEmulatorDir refuses a name that is not one plain folder name: the item then has no
    // folder and no file, and the pipeline fails it instead of writing elsewhere.
    item->saveMenu = EmulatorUtil::getEmulatorDir(static_cast<int>(emulator.emu_type), emulator.name);
    // The file name is set only when the folder was accepted as well, so a refused name leaves
    // both fields empty rather than a file name without a folder.
    if (!item->saveMenu.empty() && isPlainName(emulator.name))
        item->fileName = emulator.name + ".zip";
    item->extract = item->extractDefault = true;
    return item;
}

DownloadTaskItemPtr DownloadMgr::makeModuleItem(const dadezo::ModuleInfo &module)
{
    auto item = std::make_shared<tagDownloadTaskItem>();
    // Component 7 gives item id 10007 and typeId 7; itemTypeId subtracts the offset again.
    item->id = static_cast<int32_t>(module.id + 10000);
    item->type = ITEM_MODULE;
    item->typeId = static_cast<int32_t>(module.id);
    item->urls.push_back({module.url});
    item->saveMenu = tmpFolderPath;
    // The address's last segment becomes the file name only when it passes isPlainName. Otherwise
    // fileName stays empty and no target path is built from the address.
    const std::string name = corekit::getFileName(module.url);
    if (isPlainName(name))
        item->fileName = name;
    item->extract = item->extractDefault = corekit::getExtension(module.url) == "zip";
    return item;
}

DownloadTaskPtr DownloadMgr::newTask(const std::string &name, DownloadTaskItemPtr item)
{
    auto task = std::make_shared<DownloadTask>();
    // lastTaskId is atomic, so callers on different threads each get a distinct id without taking
    // taskMutex.
    task->id = ++lastTaskId;
    task->name = name;
    task->items.push_back(std::move(item));
    return task;
}

DownloadTaskPtr DownloadMgr::createEmulatorTask(const db::Emulator &emulator)
{
    return newTask(emulator.name, makeEmulatorItem(emulator));
}

DownloadTaskPtr DownloadMgr::createModuleTask(const dadezo::ModuleInfo &module)
{
    return newTask(module.name, makeModuleItem(module));
}

DownloadTaskPtr DownloadMgr::taskFromRow(const db::DownloadTask &row)
{
    auto task = std::make_shared<DownloadTask>();
    task->id = row.id;
    task->name = row.name;
    task->status = row.status;
    task->icon = row.ico;
    // A finished task keeps saying what it still lacks (a component its installer left missing).
    if (row.status == FINISHED)
        task->statusText = task->finishNote = row.status_text;
    if (row.item_type == ITEM_GAME) {
        db::Game game;
        // A row whose game is gone leaves the task without items; the emulator and component
        // branches behave the same way.
        if (DbUtil::getById(static_cast<int64_t>(row.tid), game)) {
            auto item = makeGameItem(game);
            // An installed game marks the item finished, so its folder is skipped when cache bytes
            // are counted below.
            item->finished = game.installed;
            // The portal's archive name is not stored: the pipeline recovers it before any
            // transfer (recoverGameFileName), never writing to a made-up or empty name.
            if (portalNamesArchive(game.emu_type))
                item->fileName.clear();
            task->items.push_back(item);
        }
    } else if (row.item_type == ITEM_EMULATOR) {
        db::Emulator emulator;
        if (DbUtil::getById(static_cast<int64_t>(row.tid), emulator)) {
            auto item = makeEmulatorItem(emulator);
            item->finished = emulator.installed;
            task->items.push_back(item);
        }
    } else if (row.item_type == ITEM_MODULE) {
        if (const auto *module = ModuleUtil::findModule(row.tid))
            task->items.push_back(makeModuleItem(*module));
    }
    // What is there, until a run probes the files: the stored total, and for an unfinished task
    // the ".cache" files its next run resumes from (the row's count may be older than the disk).
    task->restoredTotal = std::max<int64_t>(row.total_size, 0);
    // A finished task takes the row's downloaded count. An unfinished one starts at 0 and adds the
    // size of every ".cache" file in each unfinished item's folder, whichever item that file
    // belongs to.
    int64_t done = row.status == FINISHED ? row.downloaded_size : 0;
    if (row.status != FINISHED)
        for (const auto &item : task->items)
            if (!item->finished)
                for (const auto &file : corekit::listFiles(item->saveMenu))
                    if (corekit::getExtension(file) == "cache")
                        done += static_cast<int64_t>(corekit::getFileSize(file));
    // The done count is clamped to the total: a total of 100 with 130 cache bytes gives 100. A
    // total of 0, including a negative stored one turned to 0 by max, shows 0 done.
    task->restoredDone = task->restoredTotal > 0 ? std::clamp<int64_t>(done, 0, task->restoredTotal) : 0;
    return task;
}

DownloadInfo DownloadMgr::makeInfo(const DownloadTaskPtr &task)
{
    DownloadInfo info;
    // The revision is drawn first. Because the caller holds taskMutex, later snapshots of a task
    // carry larger revisions.
    info.revision = nextRevision();
    info.id = task->id;
    info.icon = task->icon;
    info.title = task->title.empty() ? task->name : task->title;
    info.name = task->name;
    info.status = task->status;
    info.statusText = task->statusText;
    info.startTime = task->startTime;
    info.curFilePath = task->curFilePath;
    for (const auto &item : task->items) {
        for (const auto &u : item->urls) {
            info.totalSize += u.totalSize;
            info.downloadSize += u.downloadSize;
            info.cacheSize += u.cacheSize;
        }
    }
    // The restored figures stand in only while every entry's sizes are still 0, that is, before a
    // run probes them. Once any size is probed, the snapshot switches to the live sums.
    if (info.totalSize == 0 && info.downloadSize == 0 && info.cacheSize == 0) {
        info.totalSize = task->restoredTotal;
        info.cacheSize = task->restoredDone;
    }
    DownloadTaskItemPtr main;
    // The main item is the first game, else the first emulator, else the first item of any type. A
    // task holding only a component therefore reports that component's type and id.
    for (int32_t wanted : {ITEM_GAME, ITEM_EMULATOR}) {
        auto it = std::find_if(task->items.begin(), task->items.end(),
                               [wanted](const DownloadTaskItemPtr &i) { return i->type == wanted; });
        if (it != task->items.end()) {
            main = *it;
            break;
        }
    }
    if (!main && !task->items.empty())
        main = task->items.front();
    if (main) {
        info.itemType = main->type;
        info.typeId = main->typeId;
    }
    return info;
}

// Sum of the expected sizes; entries not yet probed add 0.
int64_t DownloadMgr::sumItemSize(const tagDownloadTaskItem &item)
{
    int64_t sum = 0;
    for (const auto &u : item.urls)
        sum += u.totalSize;
    return sum;
}

int32_t DownloadMgr::itemTypeId(int32_t type, int32_t id)
{
    // Emulator item 1005 gives 5, and component item 10007 gives 7. Game and update ids pass
    // through unchanged.
    if (type == ITEM_EMULATOR)
        return id - 1000;
    if (type == ITEM_MODULE)
        return id - 10000;
    return id;
}

void DownloadMgr::sortItems(DownloadTask &task)
{
    std::stable_sort(task.items.begin(), task.items.end(),
                     [](const DownloadTaskItemPtr &a, const DownloadTaskItemPtr &b) {
                         return itemRank(a->type) < itemRank(b->type);
                     });
}
