#pragma once

#include "corekit/platform/process.h"

#include <QString>
#include <memory>
#include <string>

namespace db {
struct Game;
}

// Emulator install folders and the launch of library games. Static functions only.
//
// Threads: the folder functions may be called from any thread. launchGame, launchEmuGame and
// launchPcGame block until the game has ended and run on a worker of programThreadPool, never on
// the GUI thread. One game runs at a time (see runninggame.h).
class EmulatorUtil {
public:
    // Short type name of a platform ("PS", "MAMEPLUS", ...; 0 is the translated "全部机种",
    // translated once at the first lookup). Empty for a platform id that is not known.
    static std::string getTypeName(int emuType);

    // Install folder of an emulator: {data folder}/Emulator/{type name}/{name}. Empty when the
    // platform is not known or the name is not one plain folder name (uninstall deletes this
    // folder, so it must never point elsewhere). Does not touch the disk.
    static std::string getEmulatorDir(int emuType, const std::string &name);

    // Seeds the per-user configuration folders of an install folder from the package's defaults
    // when they are missing: UserKeyBoardCfg from KeyBoardCfg, then UserGamePadCfg from
    // GamePadCfg. An existing per-user folder is never overwritten.
    static void createUserConfigIfNeed(const std::string &installDir);

    // Starts one library game and returns when it has ended, or when the launch was refused
    // (another game is starting or running: warning toast) or failed. path is the ROM of an
    // emulator game or the chosen file of a PC game.
    static void launchGame(const db::Game &game, const std::string &path);

    // The emulator road: adapter, control mode, ASCII alias, stray copies, configuration copy
    // in, preparation, start, wait, configuration copy out, clean-up. True when the emulator
    // ran and the adapter's clean-up succeeded.
    static bool launchEmuGame(const db::Game &game, const std::string &romPath);

    // The PC road: starts the game's program (or its batch file or Flash player) in the game
    // folder and waits for it. True when the program was started.
    static bool launchPcGame(const db::Game &game, const std::string &filePath);

    // What the user is told when a Windows program could not start because of the
    // Windows-compatibility runner (none, its prefix could not be prepared: with wine's reason,
    // no 32-bit part); empty for any other failure.
    static QString runnerProblemText(corekit::platform::StartFailure failure);
    // The same text as a clause inside the brackets of another text ("…（%1）"): without its
    // closing full stop.
    static QString runnerProblemClause(corekit::platform::StartFailure failure);

    // Brings the emulator table in line with the portal's emulator list. Fetches the list on the
    // calling thread (a worker of programThreadPool; it blocks for the request) and hands the
    // table update to the GUI thread. Each emulator's row takes every field from the portal;
    // installed stays unless the portal's version or update time differs from the stored one.
    // Result: the request's result code (1: the update follows on the GUI thread), with the
    // failure text in msg; on failure nothing is written. Defined in lm_portal
    // (portal/emulatorrefresh.cpp), beside the client it calls.
    static int updateEmulators(const std::shared_ptr<std::string> &msg);
};
