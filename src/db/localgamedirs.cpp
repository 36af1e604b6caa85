// LmUtil::createLocalGameDirs: it reads the library's platform table, so it lives in lm_db.
#include "utils/lmutil.h"

#include "corekit/fileutil.h"
#include "db/gameutil.h"
#include "utils/appconfig.h"

#include <string_view>

bool LmUtil::createLocalGameDirs()
{
    // Without a configuration, RomPath is taken as empty.
    return createLocalGameDirs(appConfig ? appConfig->snapshot().RomPath : std::string());
}

bool LmUtil::createLocalGameDirs(const std::string &romPath)
{
    const std::string base = getLocalGameDir(romPath);
    for (const PlatformFolder &row : GameUtil::platformFolderTable()) {
        // The catch-all row gets no folder of its own.
        if (std::string_view(row.name) == "ALLEMULATOR")
            continue;
        // Stops at the first failure; folders already created stay in place.
        if (!corekit::createDirectories(base + "/" + row.name))
            return false;
    }
    return true;
}
