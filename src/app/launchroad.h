#pragma once
// The launch road: the one way to start a game of the library, whatever the interface (the
// page's launch request, a card's or the game-information dialog's button, the download list's
// run button). It makes sure the game's emulator and that emulator's runtime components are
// installed (queuing their download when not, see DownloadRoads::downloadEmulatorOfGame; when
// only components whose installers were refused this run are missing (not trusted, or the
// Windows-compatibility runner cannot start them), it says so in an error toast and queues
// nothing, as the same download would be refused again; when the emulator task it queued
// finishes still lacking a component, it says the same then, unless that task failed or was
// removed first), finds
// the game's files, lets the user choose a disc when there are several, shows the one-time hint
// before PC games, refuses a second game while one runs, and hands the launch to a worker on the
// program's thread pool. The worker waits for the game to end and then has the main window
// brought to the front on the GUI thread.
//
// Texts are in the translation context "MainWindow". GUI thread; the chooser and the hint are
// modal dialogs with nested event loops.

#include "app/taskbutton.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace db {
struct Game;
}

namespace LaunchRoad {

// Starts a library game as described above. Returns as soon as the worker is queued or the road
// stopped. button (may be null) only travels on to the emulator download.
void onLaunchGame(const db::Game &game, TaskButton *button = nullptr);

// The disc chooser's label of a file: "盘 " and the last "_"-separated part of its base name
// ("Game_Disc1" gives "盘 Disc1", "alpha" gives "盘 alpha", "x_" gives "盘 ").
QString discLabel(const std::string &path);
QStringList discLabels(const std::vector<std::string> &files);

} // namespace LaunchRoad
