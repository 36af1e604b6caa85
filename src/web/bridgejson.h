#pragma once
// The JSON forms of what the bridge sends the page: portal records (game, ad, topic, banner,
// filter option, contact), the featured page and carousel, the platform filter list, the
// library list, the download list, a download's source and the gamepad state.
//
// Every object is a nlohmann::json object, whose keys the library keeps in ascending byte order;
// text() turns a value into the compact UTF-8 text the page receives (invalid UTF-8 from outside
// data is replaced, never thrown). An optional member that the portal did not send is null. Pure
// functions on copies: any thread.

#include "corekit/platform/gamepad.h"
#include "db/rows.h"
#include "download/downloadtypes.h"
#include "portal/records.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace BridgeJson {

using json = nlohmann::json;

// Compact text: no spaces or line breaks, keys ascending.
QString text(const json &value);

json game(const dadezo::Game &game);
json ad(const dadezo::AdItem &ad);
json topic(const dadezo::Topic &topic);
json banner(const dadezo::Banner &banner);
json filterOption(const dadezo::GroupItem &item);
json filterOptions(const std::vector<dadezo::GroupItem> &items);
json games(const std::vector<dadezo::Game> &games);

// The featured page: every list (and the top game) null when the answer lacked it.
json featured(const dadezo::FeaturedPage &page);
// {"code", "data": banners}.
json carousel(const dadezo::BannerList &banners);
// One {"id": decimal text, "name"} per platform of the library's platform table, in table order;
// the entry for all platforms is named allName.
json platformFilters(const QString &allName);
// {"email", "qq", "qq_group", "website"}.
json contact(const dadezo::ContactInfo &contact);

// One library row as the page sees it: {"emuName", "emuType", "icon", "id", "lang", "name",
// "size", "type"}.
json myGame(const db::Game &row);
// The installed rows, in the given order, each as myGame.
json myGames(const std::vector<db::Game> &rows);

// One object per task snapshot: {"downloaded", "id", "name", "progress", "reason", "status",
// "tid", "total", "type"}.
json downloads(const std::vector<DownloadInfo> &tasks);

// The source of a download the user is asked to confirm: {"address", "gameName", "icon",
// "shareName", "size"}.
json downloadSource(const db::Game &game, const dadezo::SourceData &source);

// The pads that answered (ascending), the chosen slot (-1 automatic), the reported slot (-1
// none) and, when one is reported, its buttons, triggers and sticks.
json gamepadState(const std::vector<int> &pads, int selected, int index,
                  const corekit::platform::PadState &state);

} // namespace BridgeJson
