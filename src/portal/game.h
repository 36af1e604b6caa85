#pragma once
// dadezo::Game: one catalogue game as the portal sends it. Fields are named after the portal's
// JSON keys and declared in key order; ids and flags travel as texts, needsize is the one number.
// A plain value: copied whole between threads, no behaviour beyond its reader.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace dadezo {

struct Game {
    std::optional<std::vector<std::string>> allscreens;
    std::optional<std::string> app_alias_name;
    std::optional<std::string> bad;
    std::optional<std::string> carfreestr;
    std::optional<std::string> categoryid;
    std::string categoryshortname;
    std::optional<std::string> description;
    std::optional<std::string> directx;
    std::optional<std::string> dotnet;
    std::optional<std::string> download_price;
    std::optional<std::string> downloads;
    std::optional<std::string> emucore;
    std::string emulatorid;
    std::string emulatorshortname;
    std::optional<std::string> fbnname;
    std::optional<std::string> fee;
    std::optional<std::string> fid;
    std::optional<std::string> filename;
    std::optional<std::string> filesize;
    std::string gameid;
    std::string gamename;
    std::optional<std::string> good;
    std::string icon;
    std::optional<std::string> is_comment;
    std::optional<std::string> is_control;
    std::optional<std::string> is_copyright;
    std::optional<std::string> is_download;
    std::optional<std::string> is_fight;
    std::optional<std::string> is_handle;
    std::optional<std::string> is_ol;
    std::optional<std::string> is_pk;
    std::optional<std::string> is_pthrough;
    std::optional<std::string> is_try;
    std::optional<std::string> isrootdir;
    std::optional<std::string> language;
    std::optional<std::string> max;
    std::optional<std::string> min;
    std::int64_t needsize = 0;
    std::optional<std::string> orgname;
    std::optional<std::string> package_name;
    std::optional<std::string> pcver;
    std::optional<std::string> playurl;
    std::optional<std::string> rating;
    std::optional<std::string> req_device_version;
    std::optional<std::string> req_system_version;
    std::optional<std::string> share_reason;
    std::string size;
    std::optional<std::string> start_sell_time;
    std::optional<std::string> storeurl;
    std::optional<std::string> topicon;
    std::optional<std::string> tv_icon;
    std::optional<std::string> uid;
    std::optional<std::string> updatedtime;
    std::optional<std::string> username;
    std::optional<std::string> vcver;
    std::optional<std::string> version;
    std::optional<std::string> versioncode;
    std::optional<std::string> video_thumbnail;
    std::optional<std::string> video_url;
    std::optional<std::string> vr;
};

// Reads a game from a JSON object; raises nlohmann::json's exception when a required member is
// missing or a member has the wrong JSON type.
void from_json(const nlohmann::json &j, Game &g);

} // namespace dadezo
