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

// The control mode of a run (getControlMode); a gamepad or keyboard decision is remembered in
// LastMappingMode for the next start. Logs "control mode: AUTO|GAMEPAD|KEYBOARD". Any thread.
int takeControlMode();

// The emulator started without a game, so that the user can change its own settings: the
// configuration copied in for the control mode, executable 0 started, onLaunchLater, a wait
// without time limit, and the configuration copied back out, so the user configuration takes
// over what was changed in the emulator. Ends silently at the first failing step (the adapter
// logs). True when the configuration was copied back.
//
// Blocks until the emulator has ended: call it on a worker of the program's thread pool, never
// on the GUI thread.
bool runEmulatorSettings(Emulator &adapter, int controlMode);

// The ROM path to use for a game: the ROM itself, or on the platforms whose emulators cannot open
// non-ASCII or blank-holding paths a plain-ASCII alias "lm_{id}.{ext}" beside it (a hard link, or
// a copy where no link can be made). An existing alias is used only when it is the same file;
// otherwise it is made anew. Empty when an alias was needed but could not be made (logged).
std::string romPathForLaunch(const db::Game &game, const std::string &romPath);
