#pragma once

// Records of the download engine: a task (one entry of the download list), its items (one thing
// to fetch and install each), their URL entries (one file each), and the flat snapshot
// DownloadInfo that the engine's signals carry.
//
// Tasks and items are shared between the manager's list, the worker running the task and the
// snapshots taken from it: every field is read and written under DownloadMgr::taskMutex.
// DownloadInfo is a plain value, free to copy across threads.
//
// Texts are UTF-8; paths use "/".

#include <QMetaType>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Task status codes; the names are those written in log lines (statusName).
enum DownloadStatus : int32_t {
    IDLE = 0,        // waiting for the scheduler
    READY = 1,       // taken by the scheduler; addresses and sizes are being prepared
    READY_OK = 2,    // preparation done (reported once, right before DOWNLOADING)
    DOWNLOADING = 3, // files are transferred; also while a runtime component installs
    PAUSE = 4,       // paused by the user; every unfinished task after a restart
    UNZIPING = 5,    // an archive of the task is extracted
    FAILED = 6,      // stopped by an error; statusText says why
    FINISHED = 7,    // every item is finished
    INSTALLING = 8,  // never set; treated like UNZIPING where a status is tested
    REMOVED = 9,     // removed by the user; leaves the list once no worker holds it
};

// The name of a status code for log lines ("IDLE" ... "REMOVED"; "UNKNOWN" outside 0..9).
const char *statusName(int32_t status);

// Item types. Item ids: game id; emulator platform id + 1000; 1 for the update; component id + 10000.
enum DownloadItemType : int32_t {
    ITEM_GAME = 1,
    ITEM_EMULATOR = 2,
    ITEM_UPDATE = 3,
    ITEM_MODULE = 4,
};

struct tagDownloadTaskItemUrl {
    std::string url;
    int64_t totalSize = 0;    // expected size; 0 until probed; the size on disk wins when they differ
    int64_t downloadSize = 0; // bytes received by the current transfer of this file
    int64_t cacheSize = 0;    // bytes in the file's ".cache" when probed, read again by its transfer
    // DownloadMgr::targetCompletions of the file when its size was probed: another task that
    // completed the file later shows by a larger count.
    uint64_t completionsSeen = 0;
};

struct tagDownloadTaskItem {
    int32_t id = 0;
    bool isVolume = false; // the URLs are the volumes of one archive, each under its own name
    std::vector<tagDownloadTaskItemUrl> urls;
    std::string saveMenu; // folder receiving the download and the extracted contents
    bool finished = false;
    std::string fileName; // name of a single-file item inside saveMenu
    bool extract = false; // the file is a ZIP archive to extract into saveMenu and delete
    std::string md5;      // expected lower-case hex MD5 of the whole file; empty when none
    int32_t type = 0;
    int32_t typeId = 0; // id of the game, emulator row or component
    // What extract is for first-choice addresses (the platform's default); second-choice
    // addresses are never extracted. Each setting of a game's addresses starts again from it.
    bool extractDefault = false;
    // MD5 mismatches of the item's file in a row; a match, a new MD5 or the user's resume starts
    // the count again. At kMaxMd5Failures the task fails for good (no automatic retry).
    int32_t md5Failures = 0;
};

// Checksum failures of the same file in a row before its task stops retrying by itself.
inline constexpr int32_t kMaxMd5Failures = 3;
using DownloadTaskItemPtr = std::shared_ptr<tagDownloadTaskItem>;

struct DownloadTask {
    int64_t id = 0;
    std::string name;
    std::string title; // set to name on insertion and before each file
    int32_t status = IDLE;
    std::string icon;
    std::vector<DownloadTaskItemPtr> items;
    std::string statusText;    // failure reason, retry countdown or step text
    int64_t nextRetryTime = 0; // epoch second of a pending retry; 0 = none
    // The run's failure is final: the same run would fail the same way until the user changes
    // something (a game folder that cannot be used), so it is not retried. Cleared when the task
    // is taken again.
    bool noRetry = false;
    std::string retryBaseText; // the reason without the countdown while a retry is pending
    int64_t lastProgressTime = 0;
    int64_t startTime = 0;
    std::string curFilePath; // file being transferred
    // What a task that finished still lacks (components its installers left missing, each named
    // with the reason, gathered over its runs); its status text once FINISHED.
    std::string finishNote;
    // A task restored at start: its stored total and the bytes its caches hold on disk, shown
    // until its files are probed again (its items have no sizes before that).
    int64_t restoredTotal = 0;
    int64_t restoredDone = 0;
};
using DownloadTaskPtr = std::shared_ptr<DownloadTask>;

struct DownloadInfo {
    int64_t id = 0;
    std::string icon;
    std::string title; // the task's name when its title is empty
    std::string name;
    int64_t totalSize = 0;
    int64_t downloadSize = 0;
    int32_t status = IDLE;
    std::string statusText;
    int64_t startTime = 0;
    int64_t cacheSize = 0;
    std::string curFilePath;
    int32_t itemType = 0; // type and type id of the main item; 0 without items
    int32_t typeId = 0;
    // Order of the snapshot among all the engine takes (each under taskMutex, so a later state of
    // a task has a larger one); 0 for a snapshot made by hand.
    uint64_t revision = 0;

    // (downloadSize + cacheSize) * 100 / totalSize in whole percent; 0 while totalSize is 0.
    int64_t progress() const;
};
Q_DECLARE_METATYPE(DownloadInfo)

// The engine's text in the translation context "DownloadMgr", as UTF-8. Callers pass a literal
// marked QT_TRANSLATE_NOOP("DownloadMgr", ...), so the translation tools find it.
std::string downloadText(const char *text);

// "Active" tasks count in itemsChanged: status neither PAUSE, FAILED, FINISHED nor REMOVED.
bool isActiveStatus(int32_t status);

// A single plain file or folder name: not empty, not "." or "..", no "/", "\", NUL or control
// character. Names from the portal must pass before they become paths.
bool isPlainName(const std::string &name);
