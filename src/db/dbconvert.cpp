// DbUtil::toDbGame and DbUtil::toDbEmulator: portal records into library rows.
#include "db/dbutil.h"

#include "db/gameutil.h"
#include "corekit/fileutil.h"
#include "db/numbertext.h"
#include "portal/game.h"
#include "utils/appconfig.h"

#include <string>

namespace {

constexpr int32_t kPcPlatform = 138;

AppSettings currentSettings()
{
    return appConfig ? appConfig->snapshot() : AppSettings{};
}

} // namespace

void DbUtil::toDbGame(const dadezo::Game &game, db::Game &row)
{
    const AppSettings settings = currentSettings();
    row.id = db::readInt32(game.gameid);
    row.icon = game.icon;
    row.size = game.size;
    row.name = game.gamename;
    row.type = 1;
    row.lang = settings.Lang;
    row.emu_type = db::readInt32(game.emulatorid);
    // A platform missing from the folder table leaves its name empty ("{RomPath}//{id}").
    row.save_menu = settings.RomPath + "/" + GameUtil::platformFolderName(row.emu_type) + "/" + std::to_string(row.id);
    if (row.emu_type == kPcPlatform && game.playurl && !game.playurl->empty())
        row.filenames = {corekit::toBackslashes(*game.playurl)}; // a Windows-style relative path
    row.filename = game.filename.value_or(std::string());
}
