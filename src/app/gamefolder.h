#pragma once
// The native roads' side of the game folder rule (db/gamefolder.h): while the stored folder
// cannot be used, the user is told why and asked for another.

#include "db/gamefolder.h"

namespace GameFolder {

// problem, and when the folder cannot be used its reason as an error toast and the settings
// dialog opened to ask for a folder (AppDialogs::openSettings). True when the road may go on.
// GUI thread. The dialog runs its own loop: a caller walking widgets takes them again afterwards.
bool readyOrAsk(const char *what, Access access = Access::Write);

} // namespace GameFolder
