#pragma once
// The game folder (the RomPath setting): which folders may hold the library, and making one ready.
// Every place where a game folder is chosen or set asks here: the settings dialog, the page's
// folder chooser and the window at start-up; the removal of a game asks isProtected before it
// deletes a game's folder whole; every road that writes below the stored folder (a game download,
// an import) or reads it as the whole library (the folder scan) asks problem first and does
// nothing while it is not usable; and the download pipeline asks madeInRefusedFolder before it
// writes a game's files into the folder the game's task was made with.
//
// A folder is refused when it is "/", the home folder, the program's data folder or a folder
// above one of them: the library lives two levels below the game folder and removing a game
// deletes its folder whole, so such a folder would expose the user's own files (or the program's)
// to that removal. A folder inside the data folder is refused too: the program empties "tmp" at
// every start and "cache" when the cache is cleared, and would take the library with them. Links
// and ".." are resolved before the comparison (corekit::isSameOrInside). Any thread.

#include <QString>

#include <cstdint>
#include <string>

namespace GameFolder {

enum class Verdict {
    Usable,
    NotAbsolute,  // empty or relative
    Protected,    // "/", HOME, the data folder, a folder inside it or above one of them
    Missing,      // (inspect only) not an existing folder
    CannotCreate, // the folder could not be made, or is not a folder
    NotWritable,  // the per-platform folders below it could not be made
};

// What a road does with the stored folder: writes below it (a missing folder is made, as the
// per-platform folders are), or reads it as the whole library (nothing is made: a missing folder,
// a share not mounted, would read as an empty library).
enum class Access { Write, Read };

// "/", HOME, the data folder (once start-up fixed it), a folder inside the data folder or a folder
// that holds one of them; also "" and a path whose real form cannot be had.
bool isProtected(const std::string &folder);

// Whether a game's own folder lies in a refused place: the folder itself is refused (isProtected),
// or it is named after the game as the program makes it ("<game folder>/<platform>/<id>") and the
// game folder it was made in is refused. A task made while such a game folder was stored (by an
// earlier version, or before the user chose another) still names it. False for "".
bool madeInRefusedFolder(const std::string &gameFolder, int64_t gameId);

// Empties a folder of the data folder ("tmp", "cache") unless the library keeps files inside it:
// the stored game folder (one an earlier version accepted, or written into the settings file),
// the folder of a game in the library or of a game whose download task is stored (left there when
// the user chose another game folder). Then the folder is kept whole, with one log line saying
// why; so it is when the library cannot be read. True when it was emptied (or had nothing in it).
bool clearUnlessHoldingGames(const std::string &folder);

// Looks without changing anything: NotAbsolute, Protected, Missing or Usable.
Verdict inspect(const std::string &folder);

// Makes the folder (with its parents) and the per-platform folders of imported games below it:
// Usable, or the first check that failed (nothing is made for a refused folder).
Verdict prepare(const std::string &folder);

// Whether a road may use the stored game folder (the RomPath setting) now: for Write it is made
// ready as prepare does, for Read it is only looked at (inspect). The answer is empty when it is
// usable; otherwise one log line says `what` was refused and why, and the answer is the folder's
// reason (problemText), which the page shows as its failure. The stored value is never changed
// here. Any thread.
QString problem(const char *what, Access access);

// The verdict's name for log lines ("usable", "protected", ...).
const char *name(Verdict verdict);

// What the user is told when a folder is refused, in the program's language: the settings dialog's
// toast and the page's answer alike. Empty for Usable.
QString problemText(Verdict verdict);

} // namespace GameFolder
