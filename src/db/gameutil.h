#pragma once
// GameUtil: the rules that tie a game's folder and file names to its platform — platform
// folder names, ROM extensions, the launchable files of a game, the file list of a folder, the
// download archive name, and the import of ROM files into the library.
//
// Threads: every function may run on any thread. importGame shows its toasts through AppUtil2
// (handed to the GUI thread) and takes the database lock through DbUtil; callers run imports on
// the GUI thread one after another. Paths are UTF-8 text with "/" joins. File names are matched
// without regard to case, as on the Windows systems the games come from.

#include "db/rows.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PlatformFolder {
    int64_t emuType;
    const char *name;
};

class GameUtil {
public:
    // The 19 platforms with their game-folder names, in table order (0 "ALLEMULATOR" first).
    static std::span<const PlatformFolder> platformFolderTable();
    // The folder name of a platform; empty when the id is not in the table.
    static std::string platformFolderName(int64_t emuType);

    // The platform's ROM extensions, upper case without the dot; {"ZIP"} for any other id.
    static std::vector<std::string> getRomExtensions(int64_t emuType);

    // True when the path is an existing file whose extension is one of the platform's.
    static bool isRomFile(const std::string &path, int64_t emuType);

    // Full paths of the game's launchable files: the listed names that match, else every
    // matching file directly in the folder. A listed name counts only when it stays inside the
    // folder. PC games with several files are ordered by pcLaunchScore, and reduced to the first
    // when its score is 0 or 1.
    static std::vector<std::string> getGameFiles(const db::Game &game);

    // Launch preference of a PC game file, lower first: 0 an .exe with "flash" in its name (a
    // Flash player), 1 run.bat/start.bat/launch.bat, 2 any other .bat, 3 anything else.
    static int pcLaunchScore(const std::string &path);

    // The file names (without folders) of the paths that match the platform, in input order.
    static std::vector<std::string> filterRomFileNames(std::vector<std::string> paths, int64_t emuType);

    // Fills an empty file list from the game's folder; false (nothing changed) when the list is
    // not empty, the id is 0, or the folder has no files.
    static bool fillGameNames(db::Game &game);

    // The archive name of the game's download: the portal's file name for platforms 123, 126 and
    // 146 when it is one plain file name, else "{id}.zip".
    static std::string getDownloadFileName(const db::Game &game);

    // Copies (or, below the local-game folder, moves) the files into the game's folder below the
    // local-game folder and writes its row (type 2, installed). gameId 0 takes the next local id.
    // False, with an error toast, when no file matches, two inputs share a name, no local id is
    // left, a copy fails or the row cannot be written.
    static bool importGame(const std::vector<std::string> &paths, int emuType, int64_t gameId);
};

// The local-game folder: the RomPath setting followed by "/LocalGame".
std::string getLocalGameDir();
// The same below the given game folder.
std::string getLocalGameDir(const std::string &romPath);
