// AppUtil2::gameButtonState reads the library, so it is defined here, above the core services.
#include "db/dbutil.h"
#include "utils/apputil2.h"

int AppUtil2::gameButtonState(std::uint64_t id)
{
    constexpr int kGet = 1;
    constexpr int kLaunch = 5;
    if (id == 0)
        return kLaunch;
    db::Game game;
    // An installed game, or an imported one (its files are the user's own), can be started.
    if (DbUtil::getById(static_cast<std::int64_t>(id), game) && (game.installed || game.type == 2))
        return kLaunch;
    return kGet;
}
