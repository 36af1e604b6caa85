#pragma once
// Taking a game out of the library, for every interface that offers it (the page, the game cards
// of the widget pages): its files, its row, and the signal hub's gameRemoved.
//
// A row may name any folder (rows taken over from an earlier installation point wherever that
// installation kept its games), so a folder is removed whole only when it lies inside the game
// folder (the RomPath setting) below the level of the platform folders, its real path decided
// after links are resolved: RomPath/<platform>/<game> or RomPath/LocalGame/<platform>/<game> and
// deeper. Any other folder keeps everything but the files the row lists, and goes only when that
// leaves it empty. GUI thread (the hub's receivers run inside the call).

#include <string>

namespace db {
struct Game;
}

namespace GameRemoval {

// Removes the game's files as above, deletes its row and emits signalMgr->gameRemoved with its
// id. The row goes and the signal is sent even when files cannot be removed.
void removeGame(const db::Game &row);

// The files part alone; true when nothing the row names is left on disk.
bool removeGameFiles(const db::Game &row, const std::string &romPath);

// Whether the folder may be removed whole: an existing folder whose real path lies inside the
// real path of romPath, at least two levels down (three below "LocalGame").
bool isRemovableGameFolder(const std::string &folder, const std::string &romPath);

} // namespace GameRemoval
