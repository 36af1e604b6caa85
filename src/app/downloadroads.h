#pragma once
// The download roads: how a press in the interface becomes a task of the download manager. A
// game from a card or the game-information dialog (downloadGame, after the user confirmed its
// source), a game the page confirmed (startWebDownload), the emulator a game lacks
// (downloadEmulatorOfGame), an emulator or a runtime component from the page's settings
// (webDownloadEmulator, webInstallModule). They decide what is written to the library, the new
// task's id, name, icon and items, when nothing is queued (a live task exists, the thing is
// installed), and which toasts the user sees; the transfer itself is the engine's.
//
// Every road needs the program's download manager (DownloadMgr::instance()) and does nothing
// without it. Toasts go over the main window; their texts are in the translation context
// "MainWindow". GUI thread only; downloadGame waits for the portal and the source dialog in
// nested event loops, so callers must tolerate other events meanwhile.

#include "app/taskbutton.h"

#include <string>

namespace db {
struct Game;
}
namespace dadezo {
struct DownloadUrl;
}

namespace DownloadRoads {

// The icon of a game's task: a resource path (":/...") as it is, anything else appended to the
// image host's address ("" gives the address alone).
std::string gameTaskIcon(const std::string &icon);

// The press on a card's or the game-information dialog's button: with no task bound and the
// button showing "获取", the game is downloaded; showing "启动", it is launched. Other states are
// the button's own business. The library row of the game wins over the record passed.
void onGameButtonClicked(const db::Game &game, TaskButton *button);

// Writes the game's row, asks the portal for its addresses under the busy overlay, shows the
// source dialog and, when the user confirms, hands a new task to the button (or straight to the
// manager when the button is gone). An imported game cannot be downloaded (error toast); while
// the stored game folder cannot be used nothing is written and the settings ask for a folder
// (GameFolder::readyOrAsk). A task that was not started is dropped; its id stays used.
void downloadGame(const db::Game &game, TaskButton *button);

// The page's road after the user confirmed the source: the row written, a new task with the
// addresses queued. True when the manager took the task. Shows nothing; failures are logged.
bool startWebDownload(const db::Game &game, const dadezo::DownloadUrl &urls);

// Queues the emulator of the game's platform and its missing runtime components, unless a live
// task (neither failed, finished nor removed) already brings that emulator ("已存在模拟器下载任务").
// An installed emulator's item starts finished, so only its components are fetched. A platform
// without an emulator in the library queues nothing (error toast). The task queued, or null.
DownloadTaskPtr downloadEmulatorOfGame(const db::Game &game, TaskButton *button = nullptr);

// The page's emulator download of a platform: queued unless it is in the list already (log
// only) or installed with every component ("已安装").
void webDownloadEmulator(int emuType);

// The page's runtime-component installation: queued unless installed ("已安装") or in the list
// already (log only); an unknown id does nothing.
void webInstallModule(int moduleId);

} // namespace DownloadRoads
