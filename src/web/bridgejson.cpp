/*
 * Builds the JSON values the bridge sends to the page. Each portal record, library row, download
 * task and pad reading has a writer that copies its fields into a json object, and the list
 * writers call the single-record writers once per element, in input order. Two local helpers turn
 * a missing optional into null: one for a single value and one for a whole list. No function here
 * keeps state between calls.
 */
#include "web/bridgejson.h"

#include "db/gameutil.h"

#include <optional>
#include <string>

namespace BridgeJson {

namespace {

// An engaged optional is converted by json's own constructor, so T must be a type json can hold.
// An empty one becomes null rather than a default such as 0 or an empty string.
template <class T> json orNull(const std::optional<T> &value)
{
    return value ? json(*value) : json(nullptr);
}

// An absent list becomes null, while a present but empty list becomes [], so the page can tell a
// section the answer lacked from one that had no entries. Writer turns one element into json and
// is called once per element, in order.
template <class T, class Writer> json listOrNull(const std::optional<std::vector<T>> &list, Writer writer)
{
    if (!list)
        return nullptr;
    json out = json::array();
    for (const T &element : *list)
        out.push_back(writer(element));
    return out;
}

} // namespace

QString text(const json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Eight fields are assigned directly and so are never null: categoryshortname, emulatorid,
// emulatorshortname, gameid, gamename, icon, needsize and size. Every other field goes through
// orNull.
json game(const dadezo::Game &g)
{
    json j = json::object();
    j["allscreens"] = orNull(g.allscreens);
    j["app_alias_name"] = orNull(g.app_alias_name);
    j["bad"] = orNull(g.bad);
    j["carfreestr"] = orNull(g.carfreestr);
    j["categoryid"] = orNull(g.categoryid);
    j["categoryshortname"] = g.categoryshortname;
    j["description"] = orNull(g.description);
    j["directx"] = orNull(g.directx);
    j["dotnet"] = orNull(g.dotnet);
    j["download_price"] = orNull(g.download_price);
    j["downloads"] = orNull(g.downloads);
    j["emucore"] = orNull(g.emucore);
    j["emulatorid"] = g.emulatorid;
    j["emulatorshortname"] = g.emulatorshortname;
    j["fbnname"] = orNull(g.fbnname);
    j["fee"] = orNull(g.fee);
    j["fid"] = orNull(g.fid);
    j["filename"] = orNull(g.filename);
    j["filesize"] = orNull(g.filesize);
    j["gameid"] = g.gameid;
    j["gamename"] = g.gamename;
    j["good"] = orNull(g.good);
    j["icon"] = g.icon;
    j["is_comment"] = orNull(g.is_comment);
    j["is_control"] = orNull(g.is_control);
    j["is_copyright"] = orNull(g.is_copyright);
    j["is_download"] = orNull(g.is_download);
    j["is_fight"] = orNull(g.is_fight);
    j["is_handle"] = orNull(g.is_handle);
    j["is_ol"] = orNull(g.is_ol);
    j["is_pk"] = orNull(g.is_pk);
    j["is_pthrough"] = orNull(g.is_pthrough);
    j["is_try"] = orNull(g.is_try);
    j["isrootdir"] = orNull(g.isrootdir);
    j["language"] = orNull(g.language);
    j["max"] = orNull(g.max);
    j["min"] = orNull(g.min);
    j["needsize"] = g.needsize;
    j["orgname"] = orNull(g.orgname);
    j["package_name"] = orNull(g.package_name);
    j["pcver"] = orNull(g.pcver);
    j["playurl"] = orNull(g.playurl);
    j["rating"] = orNull(g.rating);
    j["req_device_version"] = orNull(g.req_device_version);
    j["req_system_version"] = orNull(g.req_system_version);
    j["share_reason"] = orNull(g.share_reason);
    j["size"] = g.size;
    j["start_sell_time"] = orNull(g.start_sell_time);
    j["storeurl"] = orNull(g.storeurl);
    j["topicon"] = orNull(g.topicon);
    j["tv_icon"] = orNull(g.tv_icon);
    j["uid"] = orNull(g.uid);
    j["updatedtime"] = orNull(g.updatedtime);
    j["username"] = orNull(g.username);
    j["vcver"] = orNull(g.vcver);
    j["version"] = orNull(g.version);
    j["versioncode"] = orNull(g.versioncode);
    j["video_thumbnail"] = orNull(g.video_thumbnail);
    j["video_url"] = orNull(g.video_url);
    j["vr"] = orNull(g.vr);
    return j;
}

// Every ad field goes through orNull, so any of them can come out null.
json ad(const dadezo::AdItem &a)
{
    json j = json::object();
    j["action"] = orNull(a.action);
    j["ad_id"] = orNull(a.ad_id);
    j["attach_id"] = orNull(a.attach_id);
    j["desc"] = orNull(a.desc);
    j["device"] = orNull(a.device);
    j["group_id"] = orNull(a.group_id);
    j["icon"] = orNull(a.icon);
    j["id"] = orNull(a.id);
    j["needlogin"] = orNull(a.needlogin);
    j["order_num"] = orNull(a.order_num);
    j["target"] = orNull(a.target);
    j["title"] = orNull(a.title);
    j["version"] = orNull(a.version);
    return j;
}

// Only commentcount is written as is; every other topic field may be null.
json topic(const dadezo::Topic &t)
{
    json j = json::object();
    j["banner"] = orNull(t.banner);
    j["commentcount"] = t.commentcount;
    j["count"] = orNull(t.count);
    j["desc"] = orNull(t.desc);
    j["icon"] = orNull(t.icon);
    j["id"] = orNull(t.id);
    j["name"] = orNull(t.name);
    return j;
}

// img_url and turn_type are always written; game_id and turn_url may be null.
json banner(const dadezo::Banner &b)
{
    json j = json::object();
    j["game_id"] = orNull(b.game_id);
    j["img_url"] = b.img_url;
    j["turn_type"] = b.turn_type;
    j["turn_url"] = orNull(b.turn_url);
    return j;
}

json filterOption(const dadezo::GroupItem &item)
{
    return json{{"count", item.count}, {"id", item.id}, {"name", item.name}};
}

// An empty vector gives [] rather than null.
json filterOptions(const std::vector<dadezo::GroupItem> &items)
{
    json out = json::array();
    for (const auto &item : items)
        out.push_back(filterOption(item));
    return out;
}

// An empty vector gives []; each element goes through game, so its optional fields may still be
// null.
json games(const std::vector<dadezo::Game> &list)
{
    json out = json::array();
    for (const auto &g : list)
        out.push_back(game(g));
    return out;
}

// Ads use ad, topics use topic and every game list uses game. game_top is a single optional record
// rather than a list, so it is tested directly instead of going through listOrNull.
json featured(const dadezo::FeaturedPage &page)
{
    json j = json::object();
    j["ads_index_gamedetail"] = listOrNull(page.ads_index_gamedetail, ad);
    j["ads_index_left"] = listOrNull(page.ads_index_left, ad);
    j["game_list_action"] = listOrNull(page.game_list_action, game);
    j["game_list_fight"] = listOrNull(page.game_list_fight, game);
    j["game_list_hot"] = listOrNull(page.game_list_hot, game);
    j["game_list_new"] = listOrNull(page.game_list_new, game);
    j["game_list_racing"] = listOrNull(page.game_list_racing, game);
    j["game_list_recommend"] = listOrNull(page.game_list_recommend, game);
    j["game_list_shoot"] = listOrNull(page.game_list_shoot, game);
    j["game_list_totalhot"] = listOrNull(page.game_list_totalhot, game);
    j["game_top"] = page.game_top ? game(*page.game_top) : json(nullptr);
    j["special_list"] = listOrNull(page.special_list, topic);
    return j;
}

// The banner vector itself is not optional, so an empty data member gives [] and never null. code
// is passed through unchanged.
json carousel(const dadezo::BannerList &banners)
{
    json data = json::array();
    for (const auto &b : banners.data)
        data.push_back(banner(b));
    return json{{"code", banners.code}, {"data", std::move(data)}};
}

json platformFilters(const QString &allName)
{
    json out = json::array();
    for (const PlatformFolder &row : GameUtil::platformFolderTable()) {
        // The all-platforms row is recognized by emuType 0 and takes the caller's name in place of
        // the table's. For example, a row with emuType 3 gets the id "3" and keeps its table name.
        const std::string name = row.emuType == 0 ? allName.toStdString() : std::string(row.name);
        out.push_back(json{{"id", std::to_string(row.emuType)}, {"name", name}});
    }
    return out;
}

json contact(const dadezo::ContactInfo &c)
{
    return json{{"email", c.email}, {"qq", c.qq}, {"qq_group", c.qq_group}, {"website", c.website}};
}

// emuName is looked up from emu_type in the platform table at call time, so it follows that table
// rather than anything stored in the row.
json myGame(const db::Game &row)
{
    return json{{"emuName", GameUtil::platformFolderName(row.emu_type)},
                {"emuType", row.emu_type},
                {"icon", row.icon},
                {"id", row.id},
                {"lang", row.lang},
                {"name", row.name},
                {"size", row.size},
                {"type", row.type}};
}

json myGames(const std::vector<db::Game> &rows)
{
    json out = json::array();
    for (const db::Game &row : rows)
        out.push_back(myGame(row));
    return out;
}

json downloads(const std::vector<DownloadInfo> &tasks)
{
    json out = json::array();
    for (const DownloadInfo &task : tasks) {
        // The bytes held count both the downloaded part and the cached part.
        const int64_t downloaded = task.downloadSize + task.cacheSize;
        // progress is a whole percent rounded down, and 0 when totalSize is 0, which avoids a
        // division by zero. For example, 300 downloaded plus 200 cached of 2000 gives 500 * 100 /
        // 2000 = 25. The task's name stands in when its title is empty.
        out.push_back(json{{"downloaded", downloaded},
                           {"id", task.id},
                           {"name", task.title.empty() ? task.name : task.title},
                           {"progress", task.totalSize == 0 ? 0 : downloaded * 100 / task.totalSize},
                           {"reason", task.statusText},
                           {"status", task.status},
                           {"tid", task.typeId},
                           {"total", task.totalSize},
                           {"type", task.itemType}});
    }
    return out;
}

// The game name, icon and size come from the library row; the address and share name come from the
// portal's source record.
json downloadSource(const db::Game &g, const dadezo::SourceData &source)
{
    return json{{"address", source.address},
                {"gameName", g.name},
                {"icon", g.icon},
                {"shareName", source.share_name},
                {"size", g.size}};
}

json gamepadState(const std::vector<int> &pads, int selected, int index, const corekit::platform::PadState &s)
{
    using namespace corekit::platform;
    json j = json::object();
    j["connected"] = index >= 0;
    j["index"] = index;
    j["pads"] = pads;
    j["selected"] = selected;
    // With no reported pad, only connected, index, pads and selected are written; the button,
    // trigger and stick keys are left out entirely rather than sent as false or zero.
    if (index < 0)
        return j;
    // Each button is one bit of the buttons mask, and it counts as pressed when that bit is set.
    const auto pressed = [&s](std::uint16_t bit) { return (s.buttons & bit) != 0; };
    j["a"] = pressed(kPadA);
    j["b"] = pressed(kPadB);
    j["x"] = pressed(kPadX);
    j["y"] = pressed(kPadY);
    j["lb"] = pressed(kPadLeftShoulder);
    j["rb"] = pressed(kPadRightShoulder);
    j["back"] = pressed(kPadBack);
    j["start"] = pressed(kPadStart);
    j["ls"] = pressed(kPadLeftThumb);
    j["rs"] = pressed(kPadRightThumb);
    j["up"] = pressed(kPadDpadUp);
    j["down"] = pressed(kPadDpadDown);
    j["left"] = pressed(kPadDpadLeft);
    j["right"] = pressed(kPadDpadRight);
    // Triggers are divided by 255, so 255 gives 1.0 and 128 about 0.502. The raw values follow for
    // callers that want the exact reading.
    j["lt"] = s.leftTrigger / 255.0;
    j["rt"] = s.rightTrigger / 255.0;
    j["ltRaw"] = s.leftTrigger;
    j["rtRaw"] = s.rightTrigger;
    // Stick axes are divided by 32767, so 32767 gives 1.0 and -32768 gives slightly below -1.0
    // (about -1.00003).
    j["lx"] = s.thumbLX / 32767.0;
    j["ly"] = s.thumbLY / 32767.0;
    j["rx"] = s.thumbRX / 32767.0;
    j["ry"] = s.thumbRY / 32767.0;
    return j;
}

} // namespace BridgeJson
