/*
 * Checks the game folder and, when it has a problem, explains why and opens the settings.
 */
#include "app/gamefolder.h"

#include "app/dialogseams.h"
#include "utils/apputil2.h"

namespace GameFolder {

bool readyOrAsk(const char *what, Access access)
{
    // An empty reason means the folder is usable, and no dialog appears.
    const QString reason = problem(what, access);
    if (reason.isEmpty())
        return true;
    AppUtil2::error(reason);
    AppDialogs::openSettings();
    return false;
}

} // namespace GameFolder
