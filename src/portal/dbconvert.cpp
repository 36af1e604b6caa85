// DbUtil::toDbGame and DbUtil::toDbEmulator: portal records into library rows. They read the
// portal's records, so they live in lm_portal, above the library they fill.
#include "db/dbutil.h"

#include "corekit/fileutil.h"
#include "db/gameutil.h"
#include "db/numbertext.h"
#include "portal/emulatorbase.h"
#include "portal/game.h"
#include "utils/appconfig.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

constexpr int32_t kPcPlatform = 138;

AppSettings currentSettings()
{
    return appConfig ? appConfig->snapshot() : AppSettings{};
}

// The compact JSON array of configuration-copy items ("[]" when empty, UTF-8 kept as it is).
// Raises the JSON library's error for text that is not UTF-8.
std::string itemsJson(const std::vector<ConfigCopyItem> &items)
{
    return nlohmann::json(items).dump();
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

void DbUtil::toDbEmulator(const dadezo::EmulatorBase &emulator, db::Emulator &row)
{
    row.id = emulator.emulatorid;
    row.name = emulator.name;
    row.version = emulator.version;
    row.download_url = emulator.downloadurl;
    row.update_time = emulator.updatetime;
    row.desc = emulator.description;
    row.emu_type = emulator.emulatortype;
    row.bit = db::readInt32(emulator.system);
    row.executes = emulator.execute;
    row.execute_param = emulator.executeparam;
    row.config_type = emulator.configtype;
    row.key_configs = itemsJson(emulator.keyconfig);
    row.set_configs = itemsJson(emulator.setconfig);
    if (emulator.dependencies)
        row.dependencies = *emulator.dependencies;
}
