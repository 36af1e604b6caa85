#pragma once
// The game folder (the RomPath setting): which folders may hold the library, and making one ready.
// Every place where a game folder is chosen or set asks here: the settings dialog, the page's
// folder chooser and the window at start-up; the removal of a game asks isProtected before it
// deletes a game's folder whole; and every road that writes below the stored folder (a game
// download, an import, the folder scan) asks writeProblem first and writes nothing while it is
// not usable.
//
// A folder is refused when it is "/", the home folder, the program's data folder or a folder
// above one of them: the library lives two levels below the game folder and removing a game
// deletes its folder whole, so such a folder would expose the user's own files (or the program's)
// to that removal. A folder inside the data folder is refused too: the program empties "tmp" at
// every start and "cache" when the cache is cleared, and would take the library with them. Links
// and ".." are resolved before the comparison (corekit::isSameOrInside). Any thread.

#include <QString>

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

// "/", HOME, the data folder (once start-up fixed it), a folder inside the data folder or a folder
// that holds one of them; also "" and a path whose real form cannot be had.
bool isProtected(const std::string &folder);

// Looks without changing anything: NotAbsolute, Protected, Missing or Usable.
Verdict inspect(const std::string &folder);

// Makes the folder (with its parents) and the per-platform folders of imported games below it:
// Usable, or the first check that failed (nothing is made for a refused folder).
Verdict prepare(const std::string &folder);

// Whether a road may write below the stored game folder (the RomPath setting) now: the folder is
// made ready as prepare does, and the answer is empty when it is usable; otherwise one log line
// says `what` was refused and why, and the answer is the folder's reason (problemText), which the
// page shows as its failure. The stored value is never changed here. Any thread.
QString writeProblem(const char *what);

// For the native roads: writeProblem, and when the folder cannot be used its reason as an error
// toast and the settings dialog opened to ask for a folder (AppDialogs::openSettings). True when
// the road may write. GUI thread.
bool readyOrAsk(const char *what);

// The verdict's name for log lines ("usable", "protected", ...).
const char *name(Verdict verdict);

// What the user is told when a folder is refused, in the program's language: the settings dialog's
// toast and the page's answer alike. Empty for Usable.
QString problemText(Verdict verdict);

} // namespace GameFolder
