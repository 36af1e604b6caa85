#pragma once

#include <string>

namespace db {
struct Game;
}
class Emulator;

// The emulator road of one launch with a given adapter, in this order: control mode, ASCII ROM
// alias, stray copies ended, configuration copied in, onLaunchBefore, onLaunch (executable 0),
// onLaunchLater, a wait without time limit (runningGameProcess set meanwhile), configuration
// copied out, onLaunchEnd with the exit code. Failures are logged and, where the user must act,
// shown as toasts. True when the emulator ran, its configuration came back and the adapter's
// clean-up succeeded.
//
// Runs on the launch worker inside EmulatorUtil::launchEmuGame, which holds the one-game-at-a-time
// flag and catches what escapes; blocks for the whole game.
bool runEmulatorLaunch(Emulator &adapter, const db::Game &game, const std::string &romPath);

// The ROM path to use for a game: the ROM itself, or on the platforms whose emulators cannot open
// non-ASCII or blank-holding paths a plain-ASCII alias "lm_{id}.{ext}" beside it (a hard link, or
// a copy where no link can be made). An existing alias is used only when it is the same file;
// otherwise it is made anew. Empty when an alias was needed but could not be made (logged).
std::string romPathForLaunch(const db::Game &game, const std::string &romPath);
